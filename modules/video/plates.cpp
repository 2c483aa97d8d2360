// Licence-plate recognition: the recorder-side action set of each list
// mode, the camera's recognition settings and plate-format wildcards
// relayed through the core daemon, and the plate lists.

#include "modules/video/video.h"

#include "frontend/web_utils.h"
#include "json/kit.h"
#include "modules/change.h"
#include "modules/common/event_actions.h"
#include "modules/video/plates_db.h"
#include "modules/video/wire_plates.h"
#include "platform/url.h"
#include "store/codecs.h"
#include "store/records/events.h"
#include "store/records/plates.h"

#include <cstring>
#include <memory>
#include <new>

namespace video {

using namespace webjson;

namespace {

// Where a mode keeps its white-LED, HTTP and PTZ actions.
actions::ActionTables anpr_tables(int mode)
{
    // The white and HTTP names are fetched for indices 0 and 1 of the mode; the PTZ type is the
    // mode offset from ANPR_PTZ_TYPE_BASE, so mode 2 gives ANPR_PTZ_TYPE_BASE + 2.
    return {get_anpr_white_table_name(0, mode), get_anpr_white_table_name(1, mode), get_anpr_http_table_name(0, mode),
            get_anpr_http_table_name(1, mode), mode + ANPR_PTZ_TYPE_BASE};
}

// Stores the dialog's action set of (channel, mode) into rec and the
// schedule tables; true when rec changed (a field set or PTZ entries
// written). Runs inside the caller's transaction.
bool save_anpr_dialog_data(json_object *d, anpr_event &rec, int channel, int mode)
{
    // With no dialog object nothing is written and the record is reported unchanged.
    if (!d)
        return false;
    week_schedule s;
    // Each schedule is written only when schedule_from returns 0, so a missing or rejected
    // schedule does not stop the others; s is reused for all four.
    if (schedule_from(d, "effective", ScheduleForm::Plain, &s) == 0)
        write_anpr_effective_schedule(QXDB_PATH, &s, channel, mode);
    if (schedule_from(d, "audible", ScheduleForm::Plain, &s) == 0)
        write_anpr_audible_schedule(QXDB_PATH, &s, channel, mode);
    if (schedule_from(d, "email", ScheduleForm::Plain, &s) == 0)
        write_anpr_mail_schedule(QXDB_PATH, &s, channel, mode);
    if (schedule_from(d, "ptz", ScheduleForm::Plain, &s) == 0)
        write_anpr_ptz_schedule(QXDB_PATH, &s, channel, mode);
    // The general mode has no light or HTTP actions of its own; its names
    // would be the visitor list's, which a general dialog must not overwrite.
    if (mode != ANPR_MODE_GENERAL)
        actions::store_action_tables(d, channel, anpr_tables(mode));
    // The result of actions_from_json says whether rec's action fields changed.
    bool any = actions::actions_from_json(d, channel, actions::action_fields(rec), actions::kDialogMembers);
    // Using |= rather than || ensures store_ptz_actions runs even when the call above already
    // reported a change.
    any |= actions::store_ptz_actions(d);
    return any;
}

// Both members may be absent, which gives zero, or ints in range; mode runs from ANPR_MODE_GENERAL
// to ANPR_MODE_MAX.
constexpr MemberRule kChannelAndMode[] = {
    zero_or_int("chnid", 0, kChannels - 1),
    zero_or_int("mode", ANPR_MODE_GENERAL, ANPR_MODE_MAX),
};

// Fills the header members from kWildcardHeadTable, then each of the kWildcardNum entries from the
// "wildcards" array by index.
void fill_wildcards(json_object *o, WildcardBlock &b)
{
    fields_from_json(o, &b, kWildcardHeadTable);
    json_object *list = array_member(o, "wildcards");
    for (size_t i = 0; i < kWildcardNum; ++i) {
        json_object *e = element(list, i);
        if (!e)
            continue; // a missing entry stays zero
        b.enable[i] = get_int(e, "enable");
        b.cr_count[i] = get_int(e, "cr_count");
        copy_member_text(b.format[i], e, "format", NULL_TEXT);
    }
}

void fill_area(json_object *obj, AnprArea &area, const WireTable &table) { fields_from_json(obj, &area, table); }

// Fills the block in the order the reply of on_get_anpr_settings_cb lists it: two field tables, 32
// region texts, 4 ROI areas and a 4 by 4 grid of preset areas.
void fill_settings(json_object *o, AnprSettingsBlock &b)
{
    fields_from_json(o, &b, kAnprSettingsTable);
    fields_from_json(o, &b, kAnprSettingsTailTable);
    json_object *region = array_member(o, "region");
    for (size_t i = 0; i < 32; ++i)
        copy_text(b.region[i], element_text(region, i, NULL_TEXT));
    json_object *roi = array_member(o, "roi");
    for (size_t r = 0; r < 4; ++r)
        fill_area(element(roi, r), b.roi[r], kAnprRoiTable);
    json_object *preset = array_member(o, "preset");
    for (size_t p = 0; p < 4; ++p) {
        json_object *areas = element(preset, p);
        for (size_t a = 0; a < 4; ++a)
            fill_area(element(areas, a), b.preset[p][a], kAnprPresetTable);
    }
}

// Returns a new object that the caller adds to an array.
json_object *area_json(const AnprArea &area, const WireTable &table)
{
    json_object *o = json_object_new_object();
    fields_to_json(o, &area, sizeof area, table);
    return o;
}

// A plate text as stored: decoded whole, then cut, so that a cut never
// splits an escape.
void decoded_plate(char (&field)[64], const char *text)
{
    // The buffer takes the whole encoded text plus its terminator; URL decoding never lengthens a
    // text, so the decoded result fits.
    size_t n = strlen(text) + 1;
    std::unique_ptr<char[]> buf(new (std::nothrow) char[n]);
    // If the buffer cannot be allocated, the field is stored empty rather than left undecoded.
    if (!buf) {
        copy_text(field, "");
        return;
    }
    get_url_decode(text, buf.get(), n);
    // The cut to the 64-byte field happens only after decoding.
    copy_text(field, buf.get());
}

// The plate entries a request may take: min(cnt, array length); nullptr
// when the memory cannot be had.
std::unique_ptr<anpr_list[]> plate_entries(json_object *list, int32_t cnt, size_t *n)
{
    // For example, a cnt of 5 with a 3-element array gives 3 entries.
    size_t len = array_length(list);
    *n = static_cast<size_t>(cnt) < len ? static_cast<size_t>(cnt) : len;
    // At least one entry is allocated so a count of zero still yields a usable array; the trailing
    // () zero-initialises every entry.
    std::unique_ptr<anpr_list[]> entries(new (std::nothrow) anpr_list[*n ? *n : 1]());
    return entries;
}

// Counts from 1 to ANPR_LIST_MAX pass; zero and negatives fail.
bool valid_count(int64_t cnt) { return cnt >= 1 && cnt <= ANPR_LIST_MAX; }

} // namespace

// ---- /6179: the action set of one mode of a channel ----

Answer on_get_anpr_mode_params(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!members_ok(body.get(), kChannelAndMode))
        return Answer::error(CGI_JSON);
    // Both values have passed kChannelAndMode, so they are either zero or within range.
    const int32_t ch = get_int(body.get(), "chnid");
    const int32_t mode = get_int(body.get(), "mode");
    JsonPtr out(json_object_new_object());
    json_object *a = out.get();
    add_int(a, "chnid", ch);
    add_int(a, "mode", mode);
    week_schedule s;
    // The general mode answers with only chnid, mode and its effective schedule.
    if (mode == ANPR_MODE_GENERAL) {
        read_anpr_effective_schedule(QXDB_PATH, &s, ch, mode);
        add_member(a, "effective", schedule_json(&s, ScheduleForm::Plain));
        return Answer::json(a);
    }
    anpr_event rec;
    read_anpr_event(QXDB_PATH, &rec, ch, mode);
    using namespace actions;
    // Binds the record's action fields, the mode's table names and the channel, so both
    // actions_to_json calls draw from the same source.
    const ActionSource set{action_fields(rec), anpr_tables(mode), ch};
    // The two actions_to_json calls, with the schedules between them, fix the order of members in
    // the reply.
    actions_to_json(a, set,
                    {Enable, TriAlarms, Interval, EmailInterval, EmailPic, PicChannels, PtzInterval, AlarmoutInterval,
                     WhiteInterval, HttpInterval, TriChannels});
    read_anpr_effective_schedule(QXDB_PATH, &s, ch, mode);
    add_member(a, "effective", schedule_json(&s, ScheduleForm::Plain));
    read_anpr_audible_schedule(QXDB_PATH, &s, ch, mode);
    add_member(a, "audible", schedule_json(&s, ScheduleForm::Plain));
    read_anpr_mail_schedule(QXDB_PATH, &s, ch, mode);
    add_member(a, "email", schedule_json(&s, ScheduleForm::Plain));
    read_anpr_ptz_schedule(QXDB_PATH, &s, ch, mode);
    add_member(a, "ptz", schedule_json(&s, ScheduleForm::Plain));
    actions_to_json(a, set, {TriChnAlarms, White, WhiteInfo, HttpSche, HttpParams, AudioId, AudioIdMask, PtzParams});
    return Answer::json(a);
}

// ---- /6180: change it ----

Answer on_set_anpr_mode_params(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!members_ok(body.get(), kChannelAndMode))
        return Answer::error(CGI_JSON);
    const int32_t ch = get_int(body.get(), "chnid");
    const int32_t mode = get_int(body.get(), "mode");
    json_object *o = body.get();
    {
        // The existing record is read first so the dialog changes only what it names.
        StoreTransaction tx(QXDB_PATH);
        anpr_event rec;
        read_anpr_event(QXDB_PATH, &rec, ch, mode);
        bool changed = save_anpr_dialog_data(member(o, "dialog"), rec, ch, mode);
        if (has(o, "enable")) {
            rec.enable = get_int(o, "enable");
            changed = true;
        }
        // The record is rewritten only when the dialog or "enable" changed something; the
        // schedules and tables were written directly.
        if (changed)
            write_anpr_event(QXDB_PATH, &rec, mode);
        // A failed commit returns an error before the notice is sent.
        if (!change_stored(tx))
            return Answer::error(CGI_JSON);
    }
    // Sent after the transaction's scope has closed, carrying the channel and mode.
    int32_t notice[2] = {ch, mode};
    ipc_notice(1416, notice);
    cgi_stop_ipc();
    return Answer::text("OK");
}

// ---- /6181: recognition settings from the camera ----

Answer on_get_anpr_settings(const char *param)
{
    JsonPtr body = parse_object(param);
    // Defaults to -1 without a body, which valid_channel rejects.
    int32_t ch = body ? get_int(body.get(), "chnid") : -1;
    if (!body || !valid_channel(ch))
        return Answer::error(CGI_JSON);
    // The channel alone is sent under code 3289; the reply is turned into JSON by
    // on_get_anpr_settings_cb.
    return exchange(3289, &ch, sizeof ch, CGI_JSON).answer;
}

int on_get_anpr_settings_cb(int count, const void *payload, uint32_t length)
{
    auto b = std::make_unique<AnprSettingsBlock>();
    if (count < 1 || !ipc_get_record(payload, length, 0, b.get()))
        return ipc_reply_error(CGI_JSON);
    JsonPtr out(json_object_new_object());
    json_object *a = out.get();
    // The reply order of head table, region, tail table, ROI and presets mirrors fill_settings.
    fields_to_json(a, b.get(), sizeof *b, kAnprSettingsTable);
    json_object *region = json_object_new_array();
    for (const auto &text : b->region)
        json_object_array_add(region, text_field(text, sizeof text));
    add_member(a, "region", region);
    fields_to_json(a, b.get(), sizeof *b, kAnprSettingsTailTable);
    json_object *roi = json_object_new_array();
    for (const AnprArea &r : b->roi)
        json_object_array_add(roi, area_json(r, kAnprRoiTable));
    add_member(a, "roi", roi);
    json_object *preset = json_object_new_array();
    for (const auto &areas : b->preset) {
        json_object *list = json_object_new_array();
        for (const AnprArea &r : areas)
            json_object_array_add(list, area_json(r, kAnprPresetTable));
        json_object_array_add(preset, list);
    }
    add_member(a, "preset", preset);
    return ipc_reply_json(a);
}

// ---- /6182: settings, wildcards and the general action set ----

Answer on_set_anpr_settings(const char *param)
{
    JsonPtr body = parse_object(param);
    int32_t ch = body ? get_int(body.get(), "chnid") : -1;
    if (!body || !valid_channel(ch))
        return Answer::error(CGI_JSON);
    json_object *o = body.get();
    {
        StoreTransaction tx(QXDB_PATH);
        anpr_event rec;
        // The general record is not read from the store but started from zero with only chnid set,
        // so when the dialog changes anything, every field the dialog leaves alone is written as
        // zero.
        memset(&rec, 0, sizeof rec);
        rec.chnid = ch;
        if (save_anpr_dialog_data(member(o, "dialog"), rec, ch, ANPR_MODE_GENERAL))
            write_anpr_event(QXDB_PATH, &rec, ANPR_MODE_GENERAL);
        // A failed commit ends the request before the wildcards and settings reach the camera.
        if (!change_stored(tx))
            return Answer::error(CGI_JSON);
    }
    json_object *format = member(o, "formatData");
    int32_t format_ch = get_int(format, "chnid");
    // The wildcards are sent only when "formatData" exists and names a valid channel of its own.
    if (format && valid_channel(format_ch)) {
        WildcardBlock w;
        memset(&w, 0, sizeof w);
        fill_wildcards(format, w);
        // Its reply (6208) cannot reach this request: only 8290 answers it.
        ipc_notice(1208, w);
    }
    // Zeroed so members the body lacks go to the camera as zero; this exchange's reply becomes the
    // request's answer.
    auto b = std::make_unique<AnprSettingsBlock>();
    memset(b.get(), 0, sizeof *b);
    fill_settings(o, *b);
    return exchange(3290, b.get(), sizeof *b, CGI_JSON).answer;
}

// ---- plate lists ----

// /6183: delete plates.
Answer on_set_anpr_del_lpr_plate(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return Answer::error(CGI_JSON);
    // Read as 64 bits so valid_count rejects large values before the narrowing to int32.
    int64_t cnt = get_int64(body.get(), "cnt");
    json_object *list = array_member(body.get(), "plate");
    // An empty or missing "plate" array gives an error before any allocation.
    if (!valid_count(cnt) || !element(list, 0))
        return Answer::error(CGI_TEXT);
    size_t n = 0;
    auto entries = plate_entries(list, static_cast<int32_t>(cnt), &n);
    if (!entries)
        return Answer::error(CGI_TEXT);
    size_t taken = 0;
    // Only the entries before the first missing element are deleted; taken counts them.
    for (; taken < n; ++taken) {
        json_object *e = element(list, taken);
        if (!e)
            break; // entries after a missing one are ignored
        // Each element is the plate text itself, decoded before it is cut to the field.
        decoded_plate(entries[taken].plate, json_object_get_string(e));
    }
    // A non-zero result from the database gives an error, so a partial delete is not reported as
    // done.
    if (delete_anpr_lists(ANPR_DB_PATH, entries.get(), static_cast<int>(taken)) != 0)
        return Answer::error(CGI_TEXT);
    return Answer::text("OK");
}

// /6184: add or replace plates.
Answer on_set_anpr_add_lpr_plate(const char *param)
{
    JsonPtr body = parse_object(param);
    int64_t cnt = body ? get_int64(body.get(), "cnt") : 0;
    if (!body || !valid_count(cnt))
        return Answer::error(CGI_JSON);
    json_object *list = array_member(body.get(), "plate");
    size_t n = 0;
    auto entries = plate_entries(list, static_cast<int32_t>(cnt), &n);
    if (!entries)
        return Answer::error(CGI_JSON);
    size_t taken = 0;
    for (; taken < n; ++taken) {
        json_object *e = element(list, taken);
        if (!e)
            break;
        // Each element is an array of two texts: [type, plate].
        copy_text(entries[taken].type, element_text(e, 0, NULL_TEXT));
        decoded_plate(entries[taken].plate, element_text(e, 1, NULL_TEXT));
    }
    // A batch the database refused is not reported as stored.
    if (taken == 0 || write_anpr_list_replace_batch(ANPR_DB_PATH, entries.get(), static_cast<int>(taken)) != 0)
        return Answer::error(CGI_JSON);
    JsonPtr out(json_object_new_object());
    // Reports the number actually taken, which can be below cnt; with cnt 5 and 3 elements the
    // count is 3.
    add_int(out.get(), "count", static_cast<int32_t>(taken));
    return Answer::json(out.get());
}

// /6185: change plates: each old plate goes, its new plate is added or
// given the new type.
Answer on_set_anpr_update_lpr_plate(const char *param)
{
    JsonPtr body = parse_object(param);
    int64_t cnt = body ? get_int64(body.get(), "cnt") : 0;
    if (!body || !valid_count(cnt))
        return Answer::error(CGI_TEXT);
    json_object *list = array_member(body.get(), "plate");
    // Takes min(array length, cnt), as plate_entries does, without allocating.
    size_t n = array_length(list) < static_cast<size_t>(cnt) ? array_length(list) : static_cast<size_t>(cnt);
    // Every change shares one transaction, and commit is reached only when every step succeeded;
    // the first failure stops the loop.
    AnprListTransaction tx(ANPR_DB_PATH);
    bool ok = tx.status() == 0;
    for (size_t i = 0; ok && i < n; ++i) {
        json_object *e = element(list, i);
        if (!e)
            break;
        anpr_list old_entry{}, entry{}, found;
        // Each element is an array of three texts: [old plate, new type, new plate].
        decoded_plate(old_entry.plate, element_text(e, 0, NULL_TEXT));
        copy_text(entry.type, element_text(e, 1, NULL_TEXT));
        decoded_plate(entry.plate, element_text(e, 2, NULL_TEXT));
        // Any non-negative result from the delete counts as success.
        ok = delete_anpr_list(ANPR_DB_PATH, old_entry.plate) >= 0;
        // A result of 0 means the new plate is already listed, so its type is updated; 1 means it
        // is new and is written; any other result fails the request.
        int rc = ok ? read_anpr_list_plate(ANPR_DB_PATH, entry.plate, &found) : -1;
        if (rc == 0)
            ok = update_anpr_list(ANPR_DB_PATH, &entry) == 0;
        else
            ok = rc == 1 && write_anpr_list(ANPR_DB_PATH, &entry) == 0;
    }
    if (!ok || tx.commit() != 0)
        return Answer::error(CGI_TEXT);
    return Answer::text("OK");
}

// ---- camera relays: support, state, wildcards ----

namespace {

// Sends only the validated channel under the given code; a missing body or invalid channel gives a
// JSON error.
Answer relay_channel(const char *param, int code)
{
    JsonPtr body = parse_object(param);
    int32_t ch = body ? get_int(body.get(), "chnid") : -1;
    if (!body || !valid_channel(ch))
        return Answer::error(CGI_JSON);
    return exchange(code, &ch, sizeof ch, CGI_JSON).answer;
}

// Serialises the first table.size bytes of the reply with the given table; an empty reply gives a
// JSON error.
int answer_three(int count, const void *payload, const WireTable &table)
{
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    JsonPtr out(json_object_new_object());
    fields_to_json(out.get(), payload, table.size, table);
    return ipc_reply_json(out.get());
}

} // namespace

// Each relay sends just the channel; the matching _cb function below builds the answer.
Answer on_get_anpr_support_anpr(const char *param) { return relay_channel(param, 3293); }  // /6186
Answer on_get_ipc_anpr_state(const char *param) { return relay_channel(param, 1215); }     // /6189
Answer on_get_ipc_anpr_wildcards(const char *param) { return relay_channel(param, 1207); } // /6190

// The support reply is laid out by kAnprSupportTable.
int on_get_anpr_support_anpr_cb(int count, const void *payload, uint32_t)
{
    return answer_three(count, payload, kAnprSupportTable);
}

// The state reply is laid out by kAnprStateTable.
int on_get_ipc_anpr_state_cb(int count, const void *payload, uint32_t)
{
    return answer_three(count, payload, kAnprStateTable);
}

// Only the first record is used; an empty reply, or one the record cannot be taken from, gives a
// JSON error.
int on_get_ipc_anpr_wildcards_cb(int count, const void *payload, uint32_t length)
{
    WildcardBlock w;
    if (count < 1 || !ipc_get_record(payload, length, 0, &w))
        return ipc_reply_error(CGI_JSON);
    JsonPtr out(json_object_new_object());
    fields_to_json(out.get(), &w, sizeof w, kWildcardHeadTable);
    json_object *list = json_object_new_array();
    // Every one of the kWildcardNum entries is listed, enabled or not.
    for (int i = 0; i < kWildcardNum; ++i) {
        json_object *e = json_object_new_object();
        add_int(e, "enable", w.enable[i]);
        add_int(e, "cr_count", w.cr_count[i]);
        add_text_field(e, "format", w.format[i]);
        json_object_array_add(list, e);
    }
    add_member(out.get(), "wildcards", list);
    return ipc_reply_json(out.get());
}

// /6191: set the wildcards and wait for the camera's verdict.
Answer on_set_ipc_anpr_wildcards(const char *param)
{
    JsonPtr body = parse_object(param);
    int32_t ch = body ? get_int(body.get(), "chnid") : -1;
    // chnid is only validated here; the block's members themselves come from fill_wildcards.
    if (!body || !valid_channel(ch))
        return Answer::error(CGI_JSON);
    WildcardBlock w;
    memset(&w, 0, sizeof w);
    fill_wildcards(body.get(), w);
    // Unlike the notice sent by /6182, this exchange waits for the camera's reply and returns it
    // as the request's answer.
    return exchange(1208, &w, sizeof w, CGI_JSON).answer;
}

} // namespace video
