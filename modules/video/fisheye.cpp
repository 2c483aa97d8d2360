// Fisheye cameras' modes and connections, and regional people counting:
// the region settings relayed to the camera, and the recorder-side action
// set of each region.

#include "modules/video/video.h"

#include "frontend/web_utils.h"
#include "json/kit.h"
#include "modules/change.h"
#include "modules/common/event_actions.h"
#include "modules/video/wire_events.h"
#include "store/codecs.h"
#include "store/records/events.h"
#include "store/records/fisheye.h"
#include "store/records/smart_events.h"

#include <cstring>
#include <memory>

namespace video {

using namespace webjson;

// ---- fisheye ----

Answer on_cgi_get_fisheye_mode(const char *param)
{
    // A bad text or an invalid "id" gets the empty Answer. Otherwise the id goes to the camera
    // side as the 4-byte payload.
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    int32_t id = get_int(body.get(), "id");
    if (!valid_channel(id))
        return {};
    return exchange(3232, &id, sizeof id, CGI_TEXT).answer;
}

// Each field of the fixed reply is turned into a JSON member by kFisheyeModeGetTable. A count
// below 1 gets the text-kind error, matching the request's CGI_TEXT.
int on_cgi_get_fisheye_mode_cb(int count, const void *payload, uint32_t length)
{
    if (count < 1)
        return ipc_reply_error(CGI_TEXT);
    JsonPtr out(json_object_new_object());
    fields_to_json(out.get(), payload, length, kFisheyeModeGetTable);
    return ipc_reply_json(out.get());
}

Answer on_cgi_set_fisheye_mode(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    FisheyeMode mode;
    // The struct is zeroed so that members absent from the JSON are sent as 0.
    memset(&mode, 0, sizeof mode);
    fields_from_json(body.get(), &mode, kFisheyeModeSetTable);
    return exchange(3231, &mode, sizeof mode, CGI_JSON).answer;
}

Answer on_cgi_check_fisheye_info(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    FisheyeConnection conn;
    // The struct is zeroed so that members absent from the JSON are sent as 0.
    memset(&conn, 0, sizeof conn);
    fields_from_json(body.get(), &conn, kFisheyeConnectionTable);
    return exchange(3373, &conn, sizeof conn, CGI_JSON).answer;
}

int on_cgi_check_fisheye_info_cb(int count, const void *payload, uint32_t length)
{
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    JsonPtr out(json_object_new_object());
    fields_to_json(out.get(), payload, length, kFisheyeCheckGetTable);
    return ipc_reply_json(out.get());
}

Answer on_cgi_set_fisheye_info(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    FisheyeConnectionSet set;
    memset(&set, 0, sizeof set);
    // Both tables read the same body: the first fills the nested connection and the second fills
    // the set's own members.
    fields_from_json(body.get(), &set.connection, kFisheyeConnectionTable);
    fields_from_json(body.get(), &set, kFisheyeConnectionSetTable);
    return exchange(3374, &set, sizeof set, CGI_JSON).answer;
}

// The reply's first 4 bytes are returned as {"res": n}. kReplies uses this callback for 8374 and
// 6221.
int on_set_res_json_cb(int count, const void *payload, uint32_t)
{
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    int32_t res;
    memcpy(&res, payload, sizeof res);
    JsonPtr out(json_object_new_object());
    add_int(out.get(), "res", res);
    return ipc_reply_json(out.get());
}

// ---- /6096: regional counting settings and the regions' action sets ----

namespace {

// This reads the stored schedule of kind for region region of channel ch and returns it in plain
// form.
json_object *regional_schedule_json(int kind, int ch, int region)
{
    week_schedule s;
    read_regional_pcnt_schedule(QXDB_PATH, kind, &s, ch, region);
    return schedule_json(&s, ScheduleForm::Plain);
}

// A region's white-LED and HTTP schedules are schedule kinds of its own.
actions::ActionTables region_tables(int r)
{
    // The PTZ type is the region index offset by REGIONAL_PCNT_PTZ_TYPE_BASE, the same value
    // save_region_action writes under, so reads and writes meet the same entries.
    return {nullptr, regional_pcnt_whiteled_params_name(r), nullptr, regional_pcnt_http_params_name(r),
            r + REGIONAL_PCNT_PTZ_TYPE_BASE};
}

// Each of the five schedules is followed by the action members that belong to it, and they appear
// in that order in the object. The keys are the ones kRegionalSchedules reads back on /6097.
json_object *region_action_json(int ch, int r)
{
    smart_event rec;
    read_regional_pcnt_event(QXDB_PATH, &rec, ch, r);
    using namespace actions;
    const ActionSource set{action_fields(rec), region_tables(r), ch};
    json_object *a = json_object_new_object();
    add_member(a, "audible", regional_schedule_json(REGIONAL_SCHEDULE_AUDIBLE, ch, r));
    actions_to_json(a, set, {Interval, AudioId});
    add_member(a, "email", regional_schedule_json(REGIONAL_SCHEDULE_EMAIL, ch, r));
    actions_to_json(a, set, {EmailInterval, EmailPic, PicChannels});
    add_member(a, "ptz", regional_schedule_json(REGIONAL_SCHEDULE_PTZ, ch, r));
    actions_to_json(a, set, {PtzInterval, PtzParams});
    add_member(a, "white", regional_schedule_json(REGIONAL_SCHEDULE_WHITELED, ch, r));
    actions_to_json(a, set, {WhiteInfo, WhiteInterval});
    add_member(a, "httpSche", regional_schedule_json(REGIONAL_SCHEDULE_HTTP, ch, r));
    actions_to_json(a, set, {HttpParams, HttpInterval, AlarmoutInterval, TriAlarms, TriChannels, TriChnAlarms});
    return a;
}

} // namespace

Answer on_cgi_get_ipc_regional_info(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    int32_t ch = get_int(body.get(), "chnid");
    // The channel indexes the store's action sets: outside them there is
    // nothing to read, and the request stays silent as for bad text.
    if (!valid_channel(ch))
        return {};
    // The reply's action sets are read for the channel asked for.
    return exchange(1220, &ch, sizeof ch, CGI_JSON, &ch).answer;
}

int on_cgi_get_ipc_regional_info_cb(int count, const void *payload, uint32_t length)
{
    // The action sets are those of the channel asked for; without one (a
    // reply no request of ours waits for) there is nothing to read.
    const int32_t *asked = ipc_exchange_context_as<int32_t>();
    if (count < 1 || !asked || !valid_channel(*asked))
        return ipc_reply_error(CGI_JSON);
    const int32_t ch = *asked;
    auto block = std::make_unique<RegionalBlock>();
    // The whole block is copied out so its regions and schedule are read from an aligned, typed
    // copy.
    memcpy(block.get(), payload, sizeof *block);
    JsonPtr out(json_object_new_object());
    json_object *o = out.get();
    // The head fields are read straight from the raw payload by kRegionalHeadTable.
    fields_to_json(o, payload, length, kRegionalHeadTable);
    json_object *regions = json_object_new_array();
    for (const RegionalArea &area : block->region) {
        json_object *r = json_object_new_object();
        fields_to_json(r, &area, sizeof area, kRegionalAreaTable);
        json_object_array_add(regions, r);
    }
    add_member(o, "regional", regions);
    add_member(o, "effective", schedule_json(&block->effective, ScheduleForm::Camera));
    json_object *actions = json_object_new_array();
    // The action sets come from the store, not from the camera's reply, one for each of the
    // REGIONAL_PCNT_REGION_NUM regions.
    for (int r = 0; r < REGIONAL_PCNT_REGION_NUM; ++r)
        json_object_array_add(actions, region_action_json(ch, r));
    add_member(o, "action", actions);
    return ipc_reply_json(o);
}

// ---- /6097: set regional counting and the regions' action sets ----

namespace {

// This pairs a JSON key of a region's action object with the schedule kind it is stored under.
struct RegionalSchedule {
    const char *key;
    int kind;
};
const RegionalSchedule kRegionalSchedules[] = {
    {"audible", REGIONAL_SCHEDULE_AUDIBLE}, {"email", REGIONAL_SCHEDULE_EMAIL},   {"ptz", REGIONAL_SCHEDULE_PTZ},
    {"white", REGIONAL_SCHEDULE_WHITELED},  {"httpSche", REGIONAL_SCHEDULE_HTTP},
};

// Stores action object a as region r's action set of ch and copies it to
// the channels of copy (inside the caller's transaction).
void save_region_action(json_object *a, int ch, int r, uint64_t copy)
{
    week_schedule s;
    // Only schedules the object carries are written or copied. A region's other schedules keep
    // their stored values.
    for (const RegionalSchedule &rs : kRegionalSchedules) {
        if (schedule_from(a, rs.key, ScheduleForm::Plain, &s) != 0)
            continue;
        write_regional_pcnt_schedule(QXDB_PATH, rs.kind, &s, ch, r);
        if (copy)
            copy_regional_pcnt_schedule(QXDB_PATH, rs.kind, &s, copy, r);
    }
    smart_event rec;
    // The stored record is read first, so action members missing from a keep their stored values.
    read_regional_pcnt_event(QXDB_PATH, &rec, ch, r);
    actions::actions_from_json(a, ch, actions::action_fields(rec), actions::kDialogMembers);

    const int ptz_type = r + REGIONAL_PCNT_PTZ_TYPE_BASE;
    // PTZ entries are copied only when set_ptz_params_by_json reports 1.
    if (set_ptz_params_by_json(ch, ptz_type, array_member(a, "ptzParams")) == 1 && copy)
        copy_ptz_params_all(QXDB_PATH, ptz_type, ch, copy);
    const char *white = regional_pcnt_whiteled_params_name(r);
    // White-LED settings are stored only when "whiteInfo" is present and parses. Only ch's block
    // of the parsed params is written.
    if (has(a, "whiteInfo")) {
        auto params = std::make_unique<whiteled_params>();
        if (get_white_params_by_json(ch, params.get(), a, "whiteInfo") == 0) {
            write_whiteled_params_all(QXDB_PATH, &params->block[ch], white, ch);
            if (copy)
                copy_whiteled_params(QXDB_PATH, white, ch, copy);
        }
    }
    const char *http_table = regional_pcnt_http_params_name(r);
    http_notification_params http;
    if (get_http_params_by_json(ch, &http, a, "httpParams") == 0) {
        write_http_notification_params(QXDB_PATH, &http, http_table, ch);
        if (copy)
            copy_http_notification_params(QXDB_PATH, http_table, ch, copy);
    }
    // The record is written back even when no member changed.
    write_regional_pcnt_event(QXDB_PATH, &rec, r);
    if (copy)
        copy_regional_pcnt_event(QXDB_PATH, &rec, r, copy);
}

} // namespace

Answer on_cgi_set_ipc_regional_info(const char *param)
{
    JsonPtr body = parse_object(param);
    // Unlike the get request, bad text or a bad channel answers the JSON error here instead of
    // staying silent.
    int32_t ch = body ? get_int(body.get(), "chnid") : -1;
    // The channel indexes the store's action sets and the white-LED blocks.
    if (!body || !valid_channel(ch))
        return Answer::error(CGI_JSON);
    json_object *o = body.get();
    auto block = std::make_unique<RegionalBlock>();
    memset(block.get(), 0, sizeof *block);
    fields_from_json(o, block.get(), kRegionalHeadTable);
    json_object *regions = array_member(o, "regional");
    // A missing region still goes to the camera, its polygons "(null)".
    for (size_t i = 0; i < REGIONAL_PCNT_REGION_NUM; ++i)
        fields_from_json(element(regions, i), &block->region[i], kRegionalAreaTable);
    // The copy stops one byte short of the field, so the zero left there by the memset ends the
    // text.
    copy_chars(block->copyChn, sizeof block->copyChn - 1, get_text(o, "copyChn", NULL_TEXT));
    // The result is ignored: without "effective" the camera gets the zeroed schedule.
    schedule_from(o, "effective", ScheduleForm::Camera, &block->effective);
    // The own channel is removed so the region sets are not copied onto themselves.
    uint64_t copy = get_channel_mask(block->copyChn) & ~(1ull << ch);

    json_object *actions = array_member(o, "action");
    {
        StoreTransaction tx(QXDB_PATH);
        for (size_t j = 0; j < REGIONAL_PCNT_REGION_NUM; ++j) {
            json_object *a = element(actions, j);
            // Storing stops at the first missing action object. Regions from that one on keep
            // their stored action sets.
            if (!a)
                break;
            save_region_action(a, ch, static_cast<int>(j), copy);
        }
        // If the store does not commit, nothing is sent to the camera.
        if (!change_stored(tx))
            return Answer::error(CGI_JSON);
    }
    // The camera gets the block only after the action sets are committed.
    return exchange(1221, block.get(), sizeof *block, CGI_JSON).answer;
}

} // namespace video
