#include "tests/support/device.h"
