#pragma once
// Request tests of the system module, on the shared request-test kit, with
// the user table and the store's parameters at hand for seeding and checking.

#include "store/store.h"
#include "tests/support/answers.h"
#include "tests/support/json_text.h"
#include "tests/support/request_fixture.h"
#include "tests/support/wire_bytes.h"

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cstdio>
#include <string>

namespace systest {

using namespace nvrtest;

class SystemTest : public nvrtest::RequestTest {
protected:
    // A user stored directly, bypassing the requests.
    int seed_user(const std::string &name, const std::string &digest, int type)
    {
        user_info u{};
        u.enable = 1;
        snprintf(u.name, sizeof u.name, "%s", name.c_str());
        snprintf(u.password, sizeof u.password, "%s", digest.c_str());
        u.type = type;
        u.permission = -1;
        u.remotePermission = -1;
        snprintf(u.localliveview, sizeof u.localliveview, "1100");
        snprintf(u.localplayback, sizeof u.localplayback, "0100");
        snprintf(u.remoteliveview, sizeof u.remoteliveview, "0010");
        snprintf(u.remoteplayback, sizeof u.remoteplayback, "0001");
        u.localPlayback = 1;
        u.remoteShutdown = 1;
        EXPECT_EQ(add_user(db().c_str(), &u), u.id) << store_last_error();
        return u.id;
    }

    user_info user_row(int id)
    {
        user_info u{};
        EXPECT_EQ(read_user(db().c_str(), &u, id), 0) << store_last_error();
        return u;
    }
};

} // namespace systest
