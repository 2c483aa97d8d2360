// Handler modules' tables as the registry takes them: declared with
// WEBREQ_MODULE out of module order and with one table that clashes, in a
// program of their own, as webcgi links its modules.

#include "frontend/dispatchreq.h"
#include "tests/frontend/registry_handlers.h"
#include "tests/support/proc_root.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const WebReqRow third[] = {{"/3000", handler_b, WEBREQ_UPLOAD_PART}, {"/3001", handler_a}};
// Registers after the first table and names one of its requests again.
const WebReqRow clash[] = {{"/4000", handler_b}, {"/2000", handler_b}};
const WebReqRow first[] = {{"/2000", handler_a}, {"/none", nullptr}};
const WebReqRow second[] = {{"/1000", handler_b}};

} // namespace

WEBREQ_MODULE(3, third)
WEBREQ_MODULE(4, clash)
WEBREQ_MODULE(1, first)
WEBREQ_MODULE(2, second)

namespace {

std::vector<std::string> registered_names()
{
    std::vector<std::string> names;
    for (int i = 0; const WebReqRow *row = web_registered_row(i); i++)
        names.push_back(row->name);
    return names;
}

TEST(ModuleTables, OneNameIsFoundWithoutFillingTheRegistry)
{
    const nvrtest::DeviceRoot &dev = proc_root();
    EXPECT_EQ(dispatched("/3001", "x"), "a:x");
    EXPECT_EQ(g_called, "a:x");
    ASSERT_NE(web_request_row("/3000"), nullptr);
    EXPECT_EQ(web_request_row("/3000")->upload, WEBREQ_UPLOAD_PART);
    EXPECT_EQ(web_request_row("/1000")->handler, handler_b);
    for (const char *miss : {"/none", "/30000", "/300", "", "/2000000", "/300\n"})
        EXPECT_EQ(web_request_row(miss), nullptr) << miss;
    // Taking the tables would have refused the clashing one with a trace
    // line; a request that looks up its name must not pay for that.
    EXPECT_EQ(dev.read_file("/mnt/nand/cgi_log.txt").find("WEBREQ"), std::string::npos);
}

TEST(ModuleTables, RegisteredByModuleNumberAndAClashingTableRefusedWhole)
{
    const nvrtest::DeviceRoot &dev = proc_root();
    EXPECT_EQ(registered_names(), (std::vector<std::string>{"/2000", "/none", "/1000", "/3000", "/3001"}));
    EXPECT_EQ(web_registered_count(), 5);
    const std::string log = dev.read_file("/mnt/nand/cgi_log.txt");
    EXPECT_NE(log.find(" in : [zorp debug] WEBREQ duplicate name(/2000)\n"), std::string::npos) << log;
    EXPECT_EQ(dispatched("/2000", "y"), "a:y");
    EXPECT_EQ(dispatched("/4000", "y"), "");
    EXPECT_EQ(web_request_row("/none"), nullptr);
    EXPECT_EQ(web_request_row("/3000")->upload, WEBREQ_UPLOAD_PART);

    // Module rows leave like any others, and their slots are taken again.
    ASSERT_EQ(WebResUnregister(first, 2), 0);
    EXPECT_EQ(dispatched("/2000", "y"), "");
    const WebReqRow later[] = {{"/5000", handler_a}};
    ASSERT_EQ(WebResRegister(later, 1), 0);
    EXPECT_EQ(registered_names(), (std::vector<std::string>{"/5000", "/1000", "/3000", "/3001"}));
}

} // namespace
