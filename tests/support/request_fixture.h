#pragma once
// The request tests' fixture: a fresh device root, the fake core daemon on
// the device's socket, and the store as the test process reaches it.

#include "store/store.h"
#include "tests/support/device.h"
#include "tests/support/fake_daemon.h"

#include <gtest/gtest.h>

#include <string>

namespace nvrtest {

class RequestTest : public ::testing::Test {
protected:
    DeviceRoot dev;
    FakeDaemon daemon{dev.path(QX_SOCKET_PATH)};

    // The test's own connection to the store goes before the root does.
    void TearDown() override { store_close(db().c_str()); }

    // The store as the test process reaches it (outside the device root).
    std::string db() const { return dev.path(QXDB_PATH); }
};

} // namespace nvrtest
