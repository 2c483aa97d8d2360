// webcgi opens the store only when a handler uses it, so requests that do
// not need it pay nothing for it.

#include "tests/support/device.h"

#include <gtest/gtest.h>

namespace {

TEST(StoreInWebcgi, RequestWithoutStoreUseCreatesNoStore)
{
    nvrtest::DeviceRoot dev;
    nvrtest::CgiResult r = nvrtest::cgi_get(dev, "/no-such-request");
    EXPECT_EQ(r.status, 0) << r.stderr_text;
    EXPECT_FALSE(dev.exists("/mnt/nand/app/qxdb.db"));
    EXPECT_FALSE(dev.exists("/mnt/nand/app/qxdb.db-wal"));
}

} // namespace
