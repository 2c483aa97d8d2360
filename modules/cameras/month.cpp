// "/2013": which days of a month hold recordings of one channel.

#include "modules/cameras/cameras.h"

#include "frontend/web_utils.h"
#include "json/kit.h"

#include <cstddef>
#include <cstring>
#include <ctime>

namespace cameras {

using namespace webjson;

namespace {

// 3493.
struct MonthDayRequest {
    int32_t sub_stream;
    int32_t year;
    int32_t month;
    char mask[64]; // one character per channel, no terminator
    int32_t reserved;
};
static_assert(sizeof(MonthDayRequest) == 80);
static_assert(offsetof(MonthDayRequest, year) == 4);
static_assert(offsetof(MonthDayRequest, month) == 8);
static_assert(offsetof(MonthDayRequest, mask) == 12);

} // namespace

Answer on_get_month_record_days(const char *param)
{
    JsonPtr body = parse_object(param);
    json_object *o = body.get();
    // The mask has 64 positions: any other channel is no request at all.
    constexpr MemberRule kRules[] = {present("time"), int_rule("chnid", 0, 63), present("streamType")};
    if (!members_ok(o, kRules))
        return {};
    const int32_t chnid = get_int(o, "chnid");
    char text[32];
    copy_member_text(text, o, "time", "");
    struct tm tm;
    memset(&tm, 0, sizeof tm);
    tm.tm_isdst = -1;
    // Fields the text does not give stay zero (year 1900, month 1).
    strptime(text, "%Y-%m-%d %H:%M:%S", &tm);

    MonthDayRequest req;
    memset(&req, 0, sizeof req);
    req.sub_stream = get_int(o, "streamType") == 1 ? 1 : 0;
    req.year = tm.tm_year + 1900;
    req.month = tm.tm_mon + 1;
    memset(req.mask, '0', sizeof req.mask);
    req.mask[chnid] = '1';
    return exchange(3493, &req, sizeof req, CGI_JSON).answer;
}

int on_get_month_record_days_cb(int count, const void *payload, uint32_t length)
{
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    JsonPtr days(json_object_new_array());
    for (int d = 1; d <= 31; ++d)
        json_object_array_add(days.get(), json_object_new_int(ipc_read_i32(payload, length, 4 * d) != 0 ? 1 : 0));
    return ipc_reply_json(days.get());
}

} // namespace cameras
