#pragma once
// Request tests of the camera module: a device root with the fake daemon on
// its socket, direct store access for seeding and checking rows, and
// helpers for reading answers and payloads.

#include "store/records/cameras.h"
#include "store/records/osd.h"
#include "store/store.h"
#include "tests/support/device.h"
#include "tests/support/fake_daemon.h"
#include "tests/support/json_text.h"
#include "tests/support/request_fixture.h"

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cstring>
#include <string>
#include <vector>

namespace camtest {

using nvrtest::Bytes;

inline const char *const JSON_ERROR = "{status:\"CGI ERROR\"}";
inline const char *const TEXT_ERROR = "CGI ERROR";

class CameraTest : public nvrtest::RequestTest {
protected:
    nvrtest::CgiResult post(const std::string &path_info, const std::string &body)
    {
        auto r = nvrtest::cgi_post_json(dev, path_info, body,
                                        {{"HTTP_COOKIE", "userName=admin"}, {"REMOTE_ADDR", "10.1.2.3"}});
        // A sanitizer report or a crash in the program fails the request.
        EXPECT_EQ(r.status, 0) << path_info << " " << r.stderr_text;
        return r;
    }

    camera camera_row(int channel)
    {
        camera rec;
        read_camera(db().c_str(), &rec, channel);
        return rec;
    }
    osd osd_row(int channel)
    {
        osd rec;
        read_osd(db().c_str(), &rec, channel);
        return rec;
    }
};

// The payload as a record; fails the test when the size differs.
template <class T>
T as(const Bytes &payload)
{
    T out;
    memset(&out, 0, sizeof out);
    EXPECT_EQ(payload.size(), sizeof(T));
    memcpy(&out, payload.data(), payload.size() < sizeof(T) ? payload.size() : sizeof(T));
    return out;
}

inline int32_t i32_at(const Bytes &b, size_t offset)
{
    int32_t v = 0;
    if (offset + 4 <= b.size())
        memcpy(&v, b.data() + offset, 4);
    return v;
}
inline void put_i32(Bytes &b, size_t offset, int32_t v) { memcpy(b.data() + offset, &v, 4); }
// Fills a text field whole, without a terminator when text is as wide.
inline void put_text(Bytes &b, size_t offset, const std::string &text)
{
    memcpy(b.data() + offset, text.data(), text.size());
}
inline std::string text_at(const Bytes &b, size_t offset, size_t width)
{
    const char *p = reinterpret_cast<const char *>(b.data()) + offset;
    return std::string(p, strnlen(p, width));
}

// A parsed JSON answer; null when the text is not JSON.
struct Json {
    json_object *obj = nullptr;
    explicit Json(const std::string &text) : obj(json_tokener_parse(text.c_str())) {}
    ~Json() { json_object_put(obj); }
    Json(const Json &) = delete;
    Json &operator=(const Json &) = delete;
    json_object *get(const char *key) const
    {
        json_object *v = nullptr;
        return json_object_object_get_ex(obj, key, &v) ? v : nullptr;
    }
    int i(const char *key) const { return json_object_get_int(get(key)); }
    std::string s(const char *key) const
    {
        json_object *v = get(key);
        return v ? json_object_get_string(v) : "<absent>";
    }
};

using nvrtest::member_names;

} // namespace camtest
