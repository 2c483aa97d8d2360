// The request registry, in process.

#include "frontend/dispatchreq.h"
#include "tests/frontend/registry_handlers.h"
#include "tests/support/proc_root.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds count rows named "/first" up to "/first+count-1", each handled by handler_a, so
// make_rows(3, 1000) gives "/1000", "/1001" and "/1002". The vector value-initializes each row,
// which leaves the other fields zero, and snprintf is bounded by the name field's size.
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

// A dispatch reaches a row only by its whole name: case, a trailing space, a prefix or a longer
// name all miss. A null table or a zero count is refused with -1.
TEST(Registry, DispatchesExactNamesOnly)
{
    proc_root();
    const WebReqRow rows[] = {{"/json", handler_a}, {"/vb.htm", handler_b}};
    ASSERT_EQ(WebResRegister(rows, 2), 0);
    EXPECT_EQ(dispatched("/vb.htm", "x"), "b:x");
    EXPECT_EQ(g_called, "b:x");
    g_called.clear();
    for (const char *miss : {"/JSON", "/json ", "/jso", "", "/vb.htmx"})
        EXPECT_EQ(dispatched(miss, "x"), "") << miss;
    // A null name reaches no handler; g_called stays empty because dispatched cleared it before
    // the call.
    EXPECT_EQ(dispatched(nullptr, "x"), "");
    EXPECT_EQ(g_called, "");
    ASSERT_NE(FindWebRes("/json"), nullptr);
    EXPECT_EQ(FindWebRes("/json")->handler, handler_a);

    // Unregistering with the first row alone takes out "/json" only, so the count drops from 2 to
    // 1 and "/vb.htm" stays.
    EXPECT_EQ(WebResUnregister(rows, 1), 0);
    EXPECT_EQ(dispatched("/json", "x"), "");
    EXPECT_EQ(web_registered_count(), 1);
    EXPECT_EQ(WebResUnregister(rows + 1, 1), 0);
    EXPECT_EQ(WebResRegister(nullptr, 1), -1);
    EXPECT_EQ(WebResRegister(rows, 0), -1);
    EXPECT_EQ(WebResUnregister(nullptr, 1), -1);
}

// 500 rows fit and 500 + 12 = 512 is refused as a whole, so none of the twelve is reachable and
// the count stays 500. Then 500 + 11 = 511 is taken.
TEST(Registry, HoldsAtMost511RowsAndRefusesAWholeTable)
{
    const nvrtest::DeviceRoot &dev = proc_root();
    std::vector<WebReqRow> big = make_rows(500, 1000);
    ASSERT_EQ(WebResRegister(big.data(), 500), 0);
    std::vector<WebReqRow> twelve = make_rows(12, 5000);
    EXPECT_EQ(WebResRegister(twelve.data(), 12), -1); // would reach 512
    EXPECT_EQ(web_registered_count(), 500);
    EXPECT_EQ(dispatched("/5000", ""), "");
    std::string log = dev.read_file("/mnt/nand/cgi_log.txt");
    // The trace line carries the source file and line of the refusal, after a prefix that this
    // search leaves out.
    EXPECT_NE(log.find("  dispatchreq.c:62 in : [zorp debug] WEBREQ exceeded maximum value(MAX_WEBREQ_COUNT)\n"),
              std::string::npos)
        << log;
    std::vector<WebReqRow> eleven = make_rows(11, 6000);
    EXPECT_EQ(WebResRegister(eleven.data(), 11), 0); // reaches 511
    EXPECT_EQ(dispatched("/6010", "p"), "a:p");

    // Freed slots are reused lowest first.
    ASSERT_EQ(WebResUnregister(big.data(), 2), 0);
    const WebReqRow again[] = {{"/7000", handler_b}};
    ASSERT_EQ(WebResRegister(again, 1), 0);
    ASSERT_NE(web_registered_row(0), nullptr);
    EXPECT_STREQ(web_registered_row(0)->name, "/7000");
    EXPECT_STREQ(web_registered_row(1)->name, "/1002");
    EXPECT_EQ(dispatched("/7000", "p"), "b:p");
    // Every row is removed so that later tests in this process start from an empty registry, which
    // the count of 0 and the null row 0 confirm.
    WebResUnregister(big.data(), 500);
    WebResUnregister(eleven.data(), 11);
    WebResUnregister(again, 1);
    EXPECT_EQ(web_registered_count(), 0);
    EXPECT_EQ(web_registered_row(0), nullptr);
}

TEST(Registry, ANameRegisteredTwiceRefusesTheWholeTable)
{
    const nvrtest::DeviceRoot &dev = proc_root();
    const WebReqRow first[] = {{"/2000", handler_a}, {"/json", handler_a}};
    ASSERT_EQ(WebResRegister(first, 2), 0);
    // Eight characters keep only seven: the same name as "/123456".
    WebReqRow long_name{};
    memcpy(long_name.name, "/1234567", 8);
    long_name.handler = handler_b;

    struct Case {
        std::vector<WebReqRow> rows;
        const char *reported;
    };
    // Each table is refused whole with one trace line naming its first clashing row in table
    // order. That row clashes with the registered table ("/2000"), within its own table ("/3000"),
    // or, as in the third case, with the registered table before its own repeat comes up
    // ("/json"). The last case clashes with the name cut to seven characters.
    const Case cases[] = {
        {{{"/3000", handler_b}, {"/2000", handler_b}}, "/2000"},
        {{{"/3000", handler_b}, {"/3001", handler_b}, {"/3000", handler_b}}, "/3000"},
        {{{"/3000", handler_b}, {"/json", handler_b}, {"/3000", handler_b}}, "/json"},
        {{{"/123456", handler_b}, long_name}, "/123456"},
    };
    for (const Case &c : cases) {
        std::string before = dev.read_file("/mnt/nand/cgi_log.txt");
        EXPECT_EQ(WebResRegister(c.rows.data(), static_cast<int>(c.rows.size())), -1) << c.reported;
        // Only what this refusal appended is checked, by cutting off the log's earlier length.
        std::string added = dev.read_file("/mnt/nand/cgi_log.txt").substr(before.size());
        std::string tail = std::string(" in : [zorp debug] WEBREQ duplicate name(") + c.reported + ")\n";
        EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 1) << added;
        EXPECT_NE(added.find("  dispatchreq.c:"), std::string::npos) << added;
        // The line's start varies, so only the file marker and the fixed ending are compared.
        EXPECT_TRUE(added.size() >= tail.size() && added.compare(added.size() - tail.size(), tail.size(), tail) == 0)
            << added;
        // The first table's two rows remain, and no row of the refused table was left behind.
        EXPECT_EQ(web_registered_count(), 2);
        EXPECT_EQ(dispatched("/3000", "x"), "");
        EXPECT_EQ(dispatched("/123456", "x"), "");
        EXPECT_EQ(dispatched("/2000", "x"), "a:x"); // the first table keeps its name
    }

    // Names that only look alike are different names.
    const WebReqRow alike[] = {{"/JSON", handler_b}, {"/json ", handler_b}, {"/20000", handler_b}, {"/200", handler_b}};
    EXPECT_EQ(WebResRegister(alike, 4), 0);
    EXPECT_EQ(dispatched("/JSON", "x"), "b:x");
    EXPECT_EQ(dispatched("/json", "x"), "a:x");
    WebResUnregister(alike, 4);
    WebResUnregister(first, 2);
    EXPECT_EQ(web_registered_count(), 0);
}

TEST(Registry, NamesStayFoundAfterOthersAreRemoved)
{
    proc_root();
    // Removing every other name must leave the rest reachable and the
    // removed ones free again.
    std::vector<WebReqRow> rows = make_rows(500, 1000);
    ASSERT_EQ(WebResRegister(rows.data(), 500), 0);
    // Removes the rows at even indexes, "/1000", "/1002" and so on, one call each.
    for (size_t i = 0; i < rows.size(); i += 2)
        ASSERT_EQ(WebResUnregister(&rows[i], 1), 0);
    EXPECT_EQ(web_registered_count(), 250);
    for (size_t i = 0; i < rows.size(); i++)
        EXPECT_EQ(dispatched(rows[i].name, ""), i % 2 ? "a:" : "") << rows[i].name;
    std::vector<WebReqRow> odd;
    for (size_t i = 1; i < rows.size(); i += 2)
        odd.push_back(rows[i]);
    // Only the first odd row, "/1001", is offered, and it is refused because it is still
    // registered.
    EXPECT_EQ(WebResRegister(odd.data(), 1), -1); // still registered
    std::vector<WebReqRow> even;
    for (size_t i = 0; i < rows.size(); i += 2)
        even.push_back(rows[i]);
    // The 250 even rows fill the freed slots again, bringing the count back to 500.
    EXPECT_EQ(WebResRegister(even.data(), static_cast<int>(even.size())), 0);
    EXPECT_EQ(web_registered_count(), 500);
    WebResUnregister(rows.data(), 500);
    EXPECT_EQ(web_registered_count(), 0);
}
