#pragma once
// A device root with the fake daemon on its socket, and direct access to
// its store for seeding and checking rows.

#include "store/store.h"
#include "tests/support/device.h"
#include "tests/support/fake_daemon.h"
#include "tests/support/json_text.h"
#include "tests/support/request_fixture.h"

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <string>
#include <vector>

namespace systest {

class SystemTest : public nvrtest::RequestTest {
protected:
    nvrtest::CgiResult post(const std::string &path_info, const std::string &body,
                            std::map<std::string, std::string> env = {})
    {
        if (!env.count("HTTP_COOKIE"))
            env["HTTP_COOKIE"] = "lang=en; userName=admin; sessionId=5";
        return nvrtest::cgi_post_json(dev, path_info, body, env);
    }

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

using nvrtest::member_names;

inline const char *const JSON_HEADER = "Content-type: application/json\r\n\r\n";
inline const char *const TEXT_HEADER = "Content-type: text/plain\r\n\r\n";

} // namespace systest
