// The store tool as engineers run it: under NVR_ROOT, on the device path.

#include "store_root.h"
#include "tests/support/emulator.h"

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

struct ToolRun {
    int status;
    std::string out;
};

// Runs the tool with fixed arguments (no client text here) in the test root.
ToolRun nvrstore(const std::string &args)
{
    store_test_root();
    std::string cmd = nvrtest::emulated_command(std::string(NVR_BIN_DIR) + "/nvrstore") + " " + args + " 2>&1";
    FILE *p = popen(cmd.c_str(), "r");
    ToolRun r{-1, ""};
    if (!p)
        return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

TEST(StoreTool, InitGetSetAddDump)
{
    std::string db = fresh_db();
    std::string opt = "--db " + db + " ";
    EXPECT_EQ(nvrstore(opt + "init").status, 0);
    ToolRun r = nvrstore(opt + "get permission_update");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "0\n");
    EXPECT_EQ(nvrstore(opt + "set permission_update 5").status, 0);
    EXPECT_EQ(nvrstore(opt + "get permission_update").out, "5\n");

    r = nvrstore(opt + "set no_such_key 1");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("no parameter no_such_key"), std::string::npos) << r.out;
    EXPECT_EQ(nvrstore(opt + "add no_such_key 1").status, 0);
    EXPECT_EQ(nvrstore(opt + "get no_such_key").out, "1\n");

    r = nvrstore(opt + "dump");
    ASSERT_EQ(r.status, 0);
    json_object *d = json_tokener_parse(r.out.c_str());
    ASSERT_NE(d, nullptr) << r.out;
    json_object *rows = nullptr, *users = nullptr, *params = nullptr;
    ASSERT_TRUE(json_object_object_get_ex(d, "rows", &rows));
    ASSERT_TRUE(json_object_object_get_ex(rows, "user", &users));
    EXPECT_GE(json_object_array_length(users), 1u);
    ASSERT_TRUE(json_object_object_get_ex(d, "params", &params));
    EXPECT_STREQ(json_object_get_string(json_object_object_get(params, "permission_update")), "5");
    json_object_put(d);
}

TEST(StoreTool, UsageOnBadCommand)
{
    ToolRun r = nvrstore("frobnicate");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("usage: nvrstore"), std::string::npos);
    EXPECT_EQ(nvrstore("--help").status, 0);
}

} // namespace
