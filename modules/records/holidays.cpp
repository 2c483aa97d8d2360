// Holidays: the eighth day of every record schedule.

#include "modules/records/records.h"

#include "frontend/web_utils.h"
#include "json/fields.h"
#include "json/kit.h"
#include "store/records/record_schedules.h"
#include "store/store.h"

#include <cstring>

namespace records {

using namespace webjson;
namespace {

// In the order the holiday page lists the members.
constexpr WireField kHoliday[] = {
    WIRE_MEMBER(holiday, id, "id", "id"),
    WIRE_MEMBER(holiday, enable, "enable", "enable"),
    WIRE_MEMBER(holiday, name, "name", "name"),
    WIRE_MEMBER(holiday, type, "type", "type"),
    WIRE_MEMBER(holiday, startYear, "startYear", "startYear"),
    WIRE_MEMBER(holiday, startMon, "startMon", "startMon"),
    WIRE_MEMBER(holiday, startMDay, "startMDay", "startMDay"),
    WIRE_MEMBER(holiday, startMWeek, "startMWeek", "startMWeek"),
    WIRE_MEMBER(holiday, startWDay, "startWDay", "startWDay"),
    WIRE_MEMBER(holiday, endYear, "endYear", "endYear"),
    WIRE_MEMBER(holiday, endMon, "endMon", "endMon"),
    WIRE_MEMBER(holiday, endMDay, "endMDay", "endMDay"),
    WIRE_MEMBER(holiday, endMWeek, "endMWeek", "endMWeek"),
    WIRE_MEMBER(holiday, endWDay, "endWDay", "endWDay"),
};
// All fourteen members are mapped both ways, so a holiday is answered and stored under the same
// keys.
constexpr WireTable kHolidayTable = WIRE_TABLE(kHoliday, sizeof(holiday));
static_assert(wire_fields_fit(kHolidayTable));

// Only id, enable and type are checked, and the date members are stored as sent. An id outside
// 0..HOLIDAY_NUM-1 rejects the whole request before anything is written.
constexpr MemberRule kHolidayRules[] = {
    int_rule("id", 0, HOLIDAY_NUM - 1),
    int_rule("enable", 0, 1),
    not_negative("type"),
};

} // namespace

// Answers each holiday that read_holidays returned as one element of "holidays". When none are
// stored, the answer has an empty array.
Answer on_get_holiday_info(const char *)
{
    holiday list[HOLIDAY_NUM];
    int count = 0;
    read_holidays(QXDB_PATH, list, &count);
    JsonPtr answer(json_object_new_object());
    json_object *array = json_object_new_array();
    for (int i = 0; i < count; ++i) {
        json_object *h = json_object_new_object();
        fields_to_json(h, &list[i], sizeof list[i], kHolidayTable);
        json_object_array_add(array, h);
    }
    add_member(answer.get(), "holidays", array);
    return Answer::json(answer.get());
}

Answer on_set_holiday_info(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body || !members_ok(body.get(), kHolidayRules))
        return {};
    holiday rec;
    // Zeroing first means any member the request does not fill is stored as zero.
    memset(&rec, 0, sizeof rec);
    fields_from_json(body.get(), &rec, kHolidayTable);
    // A single write is its own transaction: not kept, nothing to tell.
    if (write_holiday(QXDB_PATH, &rec) != 0)
        return {};
    ipc_notice(1401);
    // The log counts holidays from 1, so id 0 is logged as 1.
    cgi_log_operation(LOG_SUB_SETTINGS, LOG_PARAM_HOLIDAY, rec.id + 1, on_record_ipc_callback);
    cgi_stop_ipc();
    return Answer::text("OK");
}

} // namespace records
