// The three shapes of a handler: a store record answered from its field
// table, a change checked by its member rules and stored in one
// transaction, and a waited exchange whose reply handler answers.

#include "modules/example/example.h"

#include "json/fields.h"
#include "json/kit.h"
#include "modules/change.h"
#include "modules/example/wire.h"
#include "store/records/record_schedules.h"
#include "store/store.h"

#include <cstdlib>

namespace example {

using namespace webjson;
namespace {

// The answer's members in the order the page lists them.
constexpr WireField kHoliday[] = {
    WIRE_MEMBER(holiday, id, "id", "id"),
    WIRE_MEMBER(holiday, enable, "enable", "enable"),
    WIRE_MEMBER(holiday, name, "name", "name"),
    WIRE_MEMBER(holiday, type, "type", "type"),
};
constexpr WireTable kHolidayTable = WIRE_TABLE(kHoliday, sizeof(holiday));
// The check is a static_assert, so a table that fails wire_fields_fit stops the build.
static_assert(wire_fields_fit(kHolidayTable));

// id must be 0 to HOLIDAY_NUM - 1, enable 0 or 1, type not negative; name has no rule.
constexpr MemberRule kHolidayRules[] = {
    int_rule("id", 0, HOLIDAY_NUM - 1),
    int_rule("enable", 0, 1),
    not_negative("type"),
};

} // namespace

Answer on_get_example_holidays(const char *)
{
    holiday list[HOLIDAY_NUM];
    // count starts at 0, so the loop adds nothing and the holidays array stays empty unless
    // read_holidays sets it.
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

Answer on_set_example_holiday(const char *param)
{
    JsonPtr body = parse_object(param);
    // A body that breaks a rule gets the empty Answer and nothing is written.
    if (!members_ok(body.get(), kHolidayRules))
        return {};
    // rec is value-initialised, so any member fields_from_json does not set is zero.
    holiday rec{};
    fields_from_json(body.get(), &rec, kHolidayTable);
    {
        // The transaction lives in this block, so it has ended before the notice, log and
        // cgi_stop_ipc calls; a failed write or change_stored returns the error from inside it.
        StoreTransaction tx(QXDB_PATH);
        if (write_holiday(QXDB_PATH, &rec) != 0 || !change_stored(tx))
            return Answer::error(CGI_TEXT);
    }
    ipc_notice(1401);
    // The logged number is rec.id + 1, so holiday id 0 is logged as 1.
    cgi_log_operation(LOG_SUB_SETTINGS, LOG_PARAM_HOLIDAY, rec.id + 1, on_example_ipc_callback);
    cgi_stop_ipc();
    return Answer::text("OK");
}

Answer on_get_example_state(const char *param)
{
    // A null param reads as an empty string, which atoi turns into 0, so it asks for channel 0.
    int32_t chn = atoi(param ? param : "");
    if (!index_in(chn, HOLIDAY_NUM))
        return {};
    // &chn is the exchange's context, read back by on_get_example_state_cb; chn stays on this
    // frame while the waited exchange runs.
    return exchange(9992, &chn, sizeof chn, CGI_JSON, &chn).answer;
}

int on_get_example_state_cb(int count, const void *payload, uint32_t length)
{
    ExampleStateReply reply;
    // A count under 1 or a record ipc_get_record cannot read ends in the JSON error reply.
    if (count < 1 || !ipc_get_record(payload, length, 0, &reply))
        return ipc_reply_error(CGI_JSON);
    // When no context is set, asked is null and chn is answered as -1.
    const int32_t *asked = ipc_exchange_context_as<int32_t>();
    JsonPtr answer(json_object_new_object());
    add_int(answer.get(), "chn", asked ? *asked : -1);
    add_int(answer.get(), "state", reply.state);
    return ipc_reply_json(answer.get());
}

} // namespace example
