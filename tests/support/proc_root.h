#pragma once
// One device root for in-process tests, set before anything asks for it.

#include "tests/support/device.h"

#include <cstdlib>

inline const nvrtest::DeviceRoot &proc_root()
{
    static nvrtest::DeviceRoot dev;
    static const bool rooted = setenv("NVR_ROOT", dev.root().c_str(), 1) == 0;
    (void)rooted;
    return dev;
}
