#include "frontend/web_utils.h"
