// The recorder's clock: time zone, NTP and daylight saving, and the manual
// time handed to the daemon, which sets the clock.

#include "modules/network/network.h"

#include "frontend/web_utils.h"
#include "json/fields.h"
#include "json/kit.h"
#include "modules/network/wire.h"
#include "store/records/network.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace network {

using namespace webjson;

namespace {

enum { FAILOVER_NO_MANUAL = 2 };

void add_two_digits(json_object *out, const char *key, int value)
{
    char text[16];
    snprintf(text, sizeof text, "%02d", value);
    add_text(out, key, text);
}

constexpr MemberRule kTimeRules[] = {
    int_rule("ntpEnable", 0, 1), int_rule("dstEnable", 0, 1), present("timeZone"), present("timeZoneName"),
    present("syncEnable"),       present("syncInterval"),     present("syncPc"),
};

// The stored settings, answered and taken back member for member.
#define TIME_I(m) WIRE_MEMBER(time_info, m, #m, #m)
#define TIME_T(m) WIRE_MEMBER_NULL(time_info, m, #m, #m)
constexpr WireField kTime[] = {
    TIME_I(ntpEnable), TIME_I(dstEnable),  TIME_T(timeZone),     TIME_T(timeZoneName),
    TIME_T(ntpServer), TIME_I(syncEnable), TIME_I(syncInterval), TIME_I(syncPc),
};
#undef TIME_I
#undef TIME_T
constexpr WireTable kTimeTable = WIRE_TABLE(kTime, sizeof(time_info));
static_assert(wire_fields_fit(kTimeTable));

} // namespace

Answer on_get_time_info(const char *)
{
    time_info rec;
    read_time(QXDB_PATH, &rec);
    time_t now = time(nullptr);
    struct tm lt;
    localtime_r(&now, &lt);

    JsonPtr out(json_object_new_object());
    json_object *o = out.get();
    char text[32];
    snprintf(text, sizeof text, "%04d", lt.tm_year + 1900);
    add_text(o, "dateYear", text);
    add_two_digits(o, "dateMon", lt.tm_mon + 1);
    add_two_digits(o, "dateDay", lt.tm_mday);
    add_two_digits(o, "dateHour", lt.tm_hour);
    add_two_digits(o, "dateMin", lt.tm_min);
    add_two_digits(o, "dateSec", lt.tm_sec);
    strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &lt);
    add_text(o, "serverTime", text);
    fields_to_json(o, &rec, sizeof rec, kTimeTable);
    return Answer::json(o);
}

Answer on_set_time_info(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!members_ok(body.get(), kTimeRules))
        return {};
    json_object *o = body.get();

    time_info rec;
    memset(&rec, 0, sizeof rec);
    fields_from_json(o, &rec, kTimeTable);
    if (write_time(QXDB_PATH, &rec) != 0)
        return {};

    TimeSet set;
    memset(&set, 0, sizeof set);
    if (rec.ntpEnable == 0 && get_int(o, "failoverMode") != FAILOVER_NO_MANUAL) {
        char manual[128], quoted[sizeof manual + 2];
        copy_member_text(manual, o, "manualTime", NULL_TEXT);
        snprintf(quoted, sizeof quoted, "\"%s\"", manual);
        copy_text(set.text, quoted); // the payload holds 31 characters of it
    }

    // The settings are stored, so "OK" goes out at once: the daemon sets the
    // clock with or without a reply, and the browser does not wait for it.
    // The exchange answers nothing after the "OK".
    return Answer::text("OK").then([set] {
        exchange(1701, &set, sizeof set, -1);
        cgi_log_operation(LOG_SUB_TIME, LOG_PARAM_NONE, 0, on_network_ipc_callback);
        cgi_stop_ipc();
    });
}

int on_set_systime_cb(int, const void *, uint32_t)
{
    // The clock is set: the daemon is told to take it over everywhere.
    ipc_notice(1711);
    return IPC_ANSWERED;
}

} // namespace network
