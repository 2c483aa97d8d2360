#include "frontend/dispatchreq.h"
