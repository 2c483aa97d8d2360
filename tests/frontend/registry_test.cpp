// The request registry, in process.

#include "frontend/dispatchreq.h"
#include "tests/frontend/proc_root.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string g_called;

int handler_a(const char *p)
{
    g_called = std::string("a:") + p;
    return 7;
}
int handler_b(const char *p)
{
    g_called = std::string("b:") + p;
    return 8;
}

std::vector<WebReqRow> make_rows(int count, int first)
{
    std::vector<WebReqRow> rows(static_cast<size_t>(count));
    for (int i = 0; i < count; i++) {
        snprintf(rows[static_cast<size_t>(i)].name, sizeof rows[0].name, "/%d", first + i);
        rows[static_cast<size_t>(i)].handler = handler_a;
    }
    return rows;
}

} // namespace

TEST(Registry, DispatchesExactNamesOnly)
{
    proc_root();
    const WebReqRow rows[] = {{"/json", handler_a}, {"/vb.htm", handler_b}};
    ASSERT_EQ(WebResRegister(rows, 2), 0);
    EXPECT_EQ(DispatchWebReq("/vb.htm", "x"), 8);
    EXPECT_EQ(g_called, "b:x");
    g_called.clear();
    for (const char *miss : {"/JSON", "/json ", "/jso", "", "/vb.htmx"})
        EXPECT_EQ(DispatchWebReq(miss, "x"), 0) << miss;
    EXPECT_EQ(DispatchWebReq(nullptr, "x"), 0);
    EXPECT_EQ(g_called, "");
    ASSERT_NE(FindWebRes("/json"), nullptr);
    EXPECT_EQ(FindWebRes("/json")->handler, handler_a);

    EXPECT_EQ(WebResUnregister(rows, 1), 0);
    EXPECT_EQ(DispatchWebReq("/json", "x"), 0);
    EXPECT_EQ(web_registered_count(), 1);
    EXPECT_EQ(WebResUnregister(rows + 1, 1), 0);
    EXPECT_EQ(WebResRegister(nullptr, 1), -1);
    EXPECT_EQ(WebResRegister(rows, 0), -1);
    EXPECT_EQ(WebResUnregister(nullptr, 1), -1);
}

TEST(Registry, HoldsAtMost511RowsAndRefusesAWholeTable)
{
    const nvrtest::DeviceRoot &dev = proc_root();
    std::vector<WebReqRow> big = make_rows(500, 1000);
    ASSERT_EQ(WebResRegister(big.data(), 500), 0);
    std::vector<WebReqRow> twelve = make_rows(12, 5000);
    EXPECT_EQ(WebResRegister(twelve.data(), 12), -1); // would reach 512
    EXPECT_EQ(web_registered_count(), 500);
    EXPECT_EQ(DispatchWebReq("/5000", ""), 0);
    std::string log = dev.read_file("/mnt/nand/cgi_log.txt");
    EXPECT_NE(log.find("  dispatchreq.c:62 in : [zorp debug] WEBREQ exceeded maximum value(MAX_WEBREQ_COUNT)\n"),
              std::string::npos)
        << log;
    std::vector<WebReqRow> eleven = make_rows(11, 6000);
    EXPECT_EQ(WebResRegister(eleven.data(), 11), 0); // reaches 511
    EXPECT_EQ(DispatchWebReq("/6010", "p"), 7);

    // Freed slots are reused lowest first; the first match wins.
    ASSERT_EQ(WebResUnregister(big.data(), 2), 0);
    const WebReqRow again[] = {{"/6010", handler_b}};
    ASSERT_EQ(WebResRegister(again, 1), 0);
    EXPECT_EQ(DispatchWebReq("/6010", "p"), 8);
    WebResUnregister(big.data(), 500);
    WebResUnregister(eleven.data(), 11);
    EXPECT_EQ(web_registered_count(), 0);
}
