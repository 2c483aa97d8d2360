#include "frontend/cgi.h"
