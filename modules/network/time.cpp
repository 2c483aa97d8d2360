// The recorder's clock: time zone, NTP and daylight saving, and the manual
// time handed to the daemon, which sets the clock.

#include "modules/network/network.h"

#include "frontend/web_utils.h"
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

bool flag_member(json_object *body, const char *key)
{
    if (!has(body, key))
        return false;
    int32_t v = get_int(body, key);
    return v == 0 || v == 1;
}

bool check_time_info(json_object *body)
{
    if (!flag_member(body, "ntpEnable") || !flag_member(body, "dstEnable"))
        return false;
    for (const char *key : {"timeZone", "timeZoneName", "syncEnable", "syncInterval", "syncPc"})
        if (!has(body, key))
            return false;
    return true;
}

} // namespace

int on_get_time_info(const char *)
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
    add_int(o, "ntpEnable", rec.ntpEnable);
    add_int(o, "dstEnable", rec.dstEnable);
    add_text_field(o, "timeZone", rec.timeZone);
    add_text_field(o, "timeZoneName", rec.timeZoneName);
    add_text_field(o, "ntpServer", rec.ntpServer);
    add_int(o, "syncEnable", rec.syncEnable);
    add_int(o, "syncInterval", rec.syncInterval);
    add_int(o, "syncPc", rec.syncPc);
    cgi_answer_json(o);
    return 0;
}

int on_set_time_info(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body || !check_time_info(body.get()))
        return -1;
    json_object *o = body.get();

    time_info rec;
    memset(&rec, 0, sizeof rec);
    rec.ntpEnable = get_int(o, "ntpEnable");
    rec.dstEnable = get_int(o, "dstEnable");
    rec.syncEnable = get_int(o, "syncEnable");
    rec.syncInterval = get_int(o, "syncInterval");
    rec.syncPc = get_int(o, "syncPc");
    copy_member_text(rec.timeZone, o, "timeZone", NULL_TEXT);
    copy_member_text(rec.timeZoneName, o, "timeZoneName", NULL_TEXT);
    copy_member_text(rec.ntpServer, o, "ntpServer", NULL_TEXT);
    if (write_time(QXDB_PATH, &rec) != 0)
        return -1;

    TimeSet set;
    memset(&set, 0, sizeof set);
    if (rec.ntpEnable == 0 && get_int(o, "failoverMode") != FAILOVER_NO_MANUAL) {
        char manual[128], quoted[sizeof manual + 2];
        copy_member_text(manual, o, "manualTime", NULL_TEXT);
        snprintf(quoted, sizeof quoted, "\"%s\"", manual);
        copy_text(set.text, quoted); // the payload holds 31 characters of it
    }

    cgi_writeback_webserver(CGI_TEXT, "OK");
    // The settings are stored and "OK" is out: without a reply the daemon
    // sets the clock on its own, and nothing more may follow the answer.
    exchange(1701, &set, sizeof set, -1);
    cgi_log_operation(LOG_SUB_TIME, LOG_PARAM_NONE, 0, on_network_ipc_callback);
    cgi_stop_ipc();
    return 0;
}

int on_set_systime_cb(int, const void *, uint32_t)
{
    // The clock is set: the daemon is told to take it over everywhere.
    ipc_notice(1711);
    return IPC_ANSWERED;
}

} // namespace network
