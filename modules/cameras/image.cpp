// Settings the cameras keep for their image: day/night modes with their
// time windows, regions of interest, three week schedules, the camera's own
// motion detection and a text query; plus the exposure presets the recorder
// keeps for each channel in the store.

#include "modules/cameras/cameras.h"

#include "daemon/ipc.h"
#include "frontend/web_utils.h"
#include "json/kit.h"
#include "modules/cameras/wire_streams.h"
#include "store/codecs.h"
#include "store/records/camera_image.h"
#include "store/store.h"

#include <cstring>
#include <memory>
#include <string>

namespace cameras {

using namespace webjson;
namespace {

// SCHEDULE_DAYS_SENT is the number of days read and reported, SCHEDULE_SLOTS_SET caps the slots a
// setter fills per day, and CHANNEL_LIST is the size of the target-channel arrays.
enum { SCHEDULE_DAYS_SENT = 7, SCHEDULE_SLOTS_SET = 10, CHANNEL_LIST = 64 };

// The getters whose payload is the channel "id": silent on a body that is
// not JSON, the JSON error for a channel out of range or a missing reply.
Answer id_query(const char *param, int code)
{
    JsonPtr body;
    int32_t id = 0;
    Answer refusal;
    // On refusal, indexed_body leaves the answer to return in refusal. The -1 here keeps a body
    // that is not JSON unanswered, while a channel outside CHANNEL_COUNT gets the JSON error.
    if (!indexed_body(param, "id", CHANNEL_COUNT, -1, CGI_JSON, body, id, refusal))
        return refusal;
    // The channel id alone is the exchange payload, and the daemon's reply arrives in the matching
    // callback.
    return exchange(code, &id, sizeof id, CGI_JSON).answer;
}

// The target list of the schedule sets: the first 64 entries of "channel"
// in order, the rest of the list -1.
void fill_channel_list(int32_t (&list)[CHANNEL_LIST], json_object *body)
{
    // Every slot is preset to -1 so that entries past the end of the list name no channel. For
    // example, "channel": [2, 5] gives list[0] = 2, list[1] = 5 and -1 in the other 62 slots.
    for (int32_t &slot : list)
        slot = -1;
    json_object *channels = array_member(body, "channel");
    // Elements beyond 64 are ignored.
    for (size_t i = 0; i < array_length(channels) && i < CHANNEL_LIST; ++i)
        list[i] = element_int(channels, i);
}

// Slot arrays [start, end, action type, ...] of days 0..6, slots 0..9.
template <class Fill>
void for_each_slot(json_object *body, Fill fill)
{
    json_object *days = array_member(body, "schedule");
    // Days past the seventh are ignored, as are slots past the tenth within a day.
    for (size_t d = 0; d < SCHEDULE_DAYS_SENT && d < array_length(days); ++d) {
        json_object *slots = element(days, d);
        for (size_t s = 0; s < SCHEDULE_SLOTS_SET && s < array_length(slots); ++s) {
            json_object *slot = element(slots, s);
            // A slot that is not an array is skipped, so its fields keep the zeroes the caller's
            // memset left.
            if (json_object_is_type(slot, json_type_array))
                fill(d, s, slot);
        }
    }
}

constexpr WireField kExposurePresetFields[] = {
    WIRE_MEMBER(exposure_param, exposureTime, "exposureTime", "exposureTime"),
    WIRE_MEMBER(exposure_param, gainLevel, "gainLevel", "gainLevel"),
};
// The table is built from the two member rows and the size of exposure_param, and is used both to
// read presets from JSON and to write them back.
constexpr WireTable kExposurePresetTable = WIRE_TABLE(kExposurePresetFields, sizeof(exposure_param));

// The start and end fields are fixed-width record texts, so their widths are passed and the text
// is read within them rather than up to a terminator.
json_object *slot_object(const char *start, size_t start_width, const char *end, size_t end_width, int32_t action)
{
    json_object *o = json_object_new_object();
    add_text_field(o, "startTime", start, start_width);
    add_text_field(o, "endTime", end, end_width);
    add_int(o, "actionType", action);
    return o;
}

// This is shared by the 10-slot action schedule and the 12-slot second schedule, since both
// replies use ActionScheduleReply; slots chooses how many of each day's slots are reported.
int answer_action_schedule(int count, const void *payload, int slots)
{
    // With no record in the reply, the page gets the JSON error instead of a schedule.
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    auto rec = std::make_unique<ActionScheduleReply>();
    memcpy(rec.get(), payload, sizeof *rec);
    json_object *days = json_object_new_array();
    // All seven days are always reported, each as an array of slot objects in slot order.
    for (int d = 0; d < SCHEDULE_DAYS_SENT; ++d) {
        json_object *day = json_object_new_array();
        for (int s = 0; s < slots; ++s) {
            const schedule_slot &slot = rec->schedule.day[d].slot[s];
            json_object_array_add(day, slot_object(slot.start_time, sizeof slot.start_time, slot.end_time,
                                                   sizeof slot.end_time, slot.action_type));
        }
        json_object_array_add(days, day);
    }
    JsonPtr out(json_object_new_object());
    add_member(out.get(), "schedule", days);
    return ipc_reply_json(out.get());
}

Answer set_action_schedule(const char *param, int code)
{
    JsonPtr body = parse_object(param);
    // A body that is not JSON is left unanswered.
    if (!body)
        return {};
    auto set = std::make_unique<ActionScheduleSet>();
    // Zeroing first leaves every slot the body does not fill empty.
    memset(set.get(), 0, sizeof *set);
    fill_channel_list(set->channels, body.get());
    for_each_slot(body.get(), [&](size_t d, size_t s, json_object *slot) {
        schedule_slot &out = set->schedule.day[d].slot[s];
        copy_text(out.start_time, element_text(slot, 0, ""));
        copy_text(out.end_time, element_text(slot, 1, ""));
        out.action_type = element_int(slot, 2);
    });
    // The schedule is sent as a notice with no reply row, so the "OK" below does not depend on
    // what the daemon does with it.
    ipc_notice(code, set.get(), ACTION_SCHEDULE_SEND);
    cgi_stop_ipc();
    return Answer::text("OK");
}

} // namespace

// ---- /2037, /2038, /2047: day/night image modes ----

Answer on_get_ipc_image_mode(const char *param) { return id_query(param, 3278); }

int on_get_ipc_image_mode_cb(int count, const void *payload, uint32_t)
{
    // With no record in the reply, the page gets the JSON error.
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    ImageModeRecord rec;
    memcpy(&rec, payload, sizeof rec);
    json_object *list = json_object_new_array();
    // Every entry is listed, and its array index is reported as "id".
    for (int i = 0; i < IMAGE_MODE_ENTRIES; ++i) {
        json_object *entry = json_object_new_object();
        add_int(entry, "id", i);
        fields_to_json(entry, &rec.entry[i], sizeof rec.entry[i], kImageModeEntryTable);
        json_object_array_add(list, entry);
    }
    JsonPtr out(json_object_new_object());
    add_member(out.get(), "image", list);
    return ipc_reply_json(out.get());
}

Answer on_set_ipc_image_mode(const char *param)
{
    JsonPtr body;
    int32_t channel = 0;
    Answer refusal;
    if (!indexed_body(param, "channel", CHANNEL_COUNT, -1, CGI_JSON, body, channel, refusal))
        return refusal;
    int32_t id = get_int(body.get(), "id");
    // The id selects one entry of the record, so it must lie in 0..IMAGE_MODE_ENTRIES-1.
    if (id < 0 || id >= IMAGE_MODE_ENTRIES)
        return Answer::error(CGI_JSON);
    ImageModeRecord rec;
    memset(&rec, 0, sizeof rec);
    rec.channel = channel;
    // Only the chosen entry is marked set; the other entries stay zeroed with set 0.
    rec.entry[id].set = 1;
    fields_from_json(body.get(), &rec.entry[id], kImageModeEntryTable);
    ipc_notice(3279, rec);
    cgi_stop_ipc();
    return Answer::text("OK");
}

Answer on_set_ipc_image_mode_batch(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    json_object *b = body.get();
    ImageModeRecord rec;
    memset(&rec, 0, sizeof rec);
    json_object *image = array_member(b, "image");
    // Entries are taken in array order up to IMAGE_MODE_ENTRIES. A null element is skipped and
    // stays unset, so an entry's position in "image" decides which record slot it fills.
    for (size_t i = 0; i < IMAGE_MODE_ENTRIES && i < array_length(image); ++i) {
        json_object *entry = element(image, i);
        if (!entry)
            continue;
        rec.entry[i].set = 1;
        fields_from_json(entry, &rec.entry[i], kImageModeEntryTable);
    }
    rec.hasSche = get_int(b, "hasSche");
    json_object *windows = array_member(b, "effective");
    for (size_t i = 0; i < IMAGE_MODE_WINDOWS && i < array_length(windows); ++i) {
        json_object *w = element(windows, i);
        if (!w)
            continue;
        copy_member_text(rec.window[i].startTime, w, "startTime", "");
        copy_member_text(rec.window[i].endTime, w, "endTime", "");
        rec.window[i].templateId = get_int(w, "templateId");
    }
    // Only the entries "chnid" really holds: a missing one would read as
    // channel 0 and change a camera nobody chose.
    json_object *chnid = array_member(b, "chnid");
    int32_t cnt = get_int(b, "cnt");
    // The loop runs over at most cnt entries and never past the array's end, and a cnt of 0 or
    // less sends nothing. For example, cnt 2 with chnid [1, 4, 7] sends to channels 1 and 4 only.
    for (size_t i = 0; cnt > 0 && i < static_cast<size_t>(cnt) && i < array_length(chnid); ++i) {
        if (!element(chnid, i))
            continue;
        int32_t channel = element_int(chnid, i);
        if (!valid_channel(channel))
            continue;
        // The same record is sent once per channel, with only its channel member changed between
        // notices.
        rec.channel = channel;
        ipc_notice(3279, rec);
    }
    cgi_stop_ipc();
    return Answer::text("OK");
}

// ---- /2039, /2040, /2050: regions of interest ----

Answer on_get_ipc_roi(const char *param) { return id_query(param, 3271); }

int on_get_ipc_roi_cb(int count, const void *payload, uint32_t)
{
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    RegionReply rec;
    memcpy(&rec, payload, sizeof rec);
    JsonPtr out(json_object_new_object());
    add_int(out.get(), "enable", rec.enable);
    add_text_field(out.get(), "sdkversion", rec.sdkversion);
    json_object *areas = json_object_new_array();
    for (int i = 0; i < REGION_AREAS; ++i) {
        json_object *area = json_object_new_object();
        add_int(area, "id", i);
        fields_to_json(area, &rec.area[i], sizeof rec.area[i], kRegionAreaTable);
        json_object_array_add(areas, area);
    }
    add_member(out.get(), "area", areas);
    return ipc_reply_json(out.get());
}

Answer on_set_ipc_roi(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    json_object *b = body.get();
    RegionSet set;
    memset(&set, 0, sizeof set);
    set.enable = get_int(b, "enable");
    json_object *areas = array_member(b, "area");
    for (size_t i = 0; i < REGION_AREAS && i < array_length(areas); ++i)
        if (json_object *area = element(areas, i))
            fields_from_json(area, &set.area[i], kRegionAreaTable);
    json_object *chnid = array_member(b, "chnid");
    int32_t cnt = get_int(b, "cnt");
    // Besides cnt and the array length, the loop stops at CHANNEL_LIST, the size of set.channels.
    // Skipped entries leave no gap, because valid channels are packed from index 0 and set.count
    // counts them.
    for (size_t i = 0; cnt > 0 && i < static_cast<size_t>(cnt) && i < CHANNEL_LIST && i < array_length(chnid); ++i) {
        if (!element(chnid, i))
            continue;
        int32_t channel = element_int(chnid, i);
        if (valid_channel(channel))
            set.channels[set.count++] = channel;
    }
    // All chosen channels travel in one notice, unlike the batch image mode, which sends one
    // notice per channel.
    ipc_notice(3288, set);
    cgi_stop_ipc();
    return Answer::text("OK");
}

Answer on_delete_ipc_roi_area(const char *param)
{
    JsonPtr body;
    AreaDelete del{0, 0};
    Answer refusal;
    // Here both refusals are CGI_JSON, so a body that is not JSON also gets the JSON error. The
    // channel is written straight into del.chan_id.
    if (!indexed_body(param, "chan_id", CHANNEL_COUNT, CGI_JSON, CGI_JSON, body, del.chan_id, refusal))
        return refusal;
    // Area 16 is accepted as the cameras have always taken it.
    del.area_id = get_int(body.get(), "area_id");
    if (del.area_id < 0 || del.area_id > REGION_AREAS)
        return Answer::error(CGI_JSON);
    ipc_notice(3284, del);
    cgi_stop_ipc();
    return Answer::text("OK");
}

// ---- /2041 to /2046: the cameras' week schedules ----

Answer on_get_ipc_action_schedule(const char *param) { return id_query(param, 3273); }
Answer on_get_ipc_exposure_schedule(const char *param) { return id_query(param, 3275); }
Answer on_get_ipc_second_schedule(const char *param) { return id_query(param, 3277); }

// This uses the 10-slot layout.
int on_get_ipc_action_schedule_cb(int count, const void *payload, uint32_t)
{
    return answer_action_schedule(count, payload, 10);
}

// This uses the 12-slot layout.
int on_get_ipc_second_schedule_cb(int count, const void *payload, uint32_t)
{
    return answer_action_schedule(count, payload, 12);
}

// Each slot object carries the common start, end and action type plus the slot's exposureTime and
// gainLevel, for 12 slots on each of the seven days.
int on_get_ipc_exposure_schedule_cb(int count, const void *payload, uint32_t)
{
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    auto rec = std::make_unique<ExposureScheduleReply>();
    memcpy(rec.get(), payload, sizeof *rec);
    json_object *days = json_object_new_array();
    for (int d = 0; d < SCHEDULE_DAYS_SENT; ++d) {
        json_object *day = json_object_new_array();
        for (int s = 0; s < 12; ++s) {
            const ExposureSlot &slot = rec->schedule.day[d][s];
            json_object *o =
                slot_object(slot.startTime, sizeof slot.startTime, slot.endTime, sizeof slot.endTime, slot.actionType);
            add_int(o, "exposureTime", slot.exposureTime);
            add_int(o, "gainLevel", slot.gainLevel);
            json_object_array_add(day, o);
        }
        json_object_array_add(days, day);
    }
    JsonPtr out(json_object_new_object());
    add_member(out.get(), "schedule", days);
    return ipc_reply_json(out.get());
}

// The action and second schedules share set_action_schedule and differ only in the notice code,
// 3281 or 3283.
Answer on_set_ipc_action_schedule(const char *param) { return set_action_schedule(param, 3281); }
Answer on_set_ipc_second_schedule(const char *param) { return set_action_schedule(param, 3283); }

Answer on_set_ipc_exposure_schedule(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    auto set = std::make_unique<ExposureScheduleSet>();
    memset(set.get(), 0, sizeof *set);
    fill_channel_list(set->channels, body.get());
    // Each slot array is [start, end, action type, exposure time, gain level]. For example, [s, e,
    // 1, 100, 2] stores actionType 1, exposureTime 100 and gainLevel 2.
    for_each_slot(body.get(), [&](size_t d, size_t s, json_object *slot) {
        ExposureSlot &out = set->schedule.day[d][s];
        copy_text(out.startTime, element_text(slot, 0, ""));
        copy_text(out.endTime, element_text(slot, 1, ""));
        out.actionType = element_int(slot, 2);
        out.exposureTime = element_int(slot, 3);
        out.gainLevel = element_int(slot, 4);
    });
    ipc_notice(3282, set.get(), EXPOSURE_SCHEDULE_SEND);
    cgi_stop_ipc();
    return Answer::text("OK");
}

// ---- /2048, /2049: exposure presets (store) ----

Answer on_set_ipc_exposure_presets(const char *param)
{
    JsonPtr body;
    int32_t channel = 0;
    Answer refusal;
    if (!indexed_body(param, "channel", CHANNEL_COUNT, -1, CGI_JSON, body, channel, refusal))
        return refusal;
    // Without a list there is nothing to store; an empty list clears them.
    json_object *list = array_member(body.get(), "exposure");
    if (!list)
        return Answer::error(CGI_JSON);
    // The array is left uninitialised; only the first n entries are written and then stored.
    exposure_param presets[EXPOSURE_PRESET_NUM];
    int n = 0;
    // Elements that are not objects are skipped without using a slot, so n counts only stored
    // presets. For example, [{...}, 5, {...}] stores two, and the loop stops once
    // EXPOSURE_PRESET_NUM are taken.
    for (size_t i = 0; i < array_length(list) && n < EXPOSURE_PRESET_NUM; ++i) {
        json_object *e = element(list, i);
        if (!json_object_is_type(e, json_type_object))
            continue;
        presets[n] = {};
        fields_from_json(e, &presets[n++], kExposurePresetTable);
    }
    // n may be 0, and that count is passed to the store as it stands. A nonzero result from the
    // store becomes the JSON error.
    if (write_exposure(QXDB_PATH, presets, channel, n) != 0)
        return Answer::error(CGI_JSON);
    return Answer::text("OK");
}

Answer on_get_ipc_exposure_presets(const char *param)
{
    JsonPtr body;
    int32_t channel = 0;
    Answer refusal;
    if (!indexed_body(param, "channel", CHANNEL_COUNT, -1, CGI_JSON, body, channel, refusal))
        return refusal;
    exposure_param presets[EXPOSURE_PRESET_NUM];
    int n = 0;
    // An empty store read is answered with the error, not with an empty list, so after a clearing
    // set the getter returns the error.
    if (read_exposure(QXDB_PATH, presets, channel, &n) != 0 || n <= 0)
        return Answer::error(CGI_JSON);
    json_object *list = json_object_new_array();
    // Bounding by EXPOSURE_PRESET_NUM as well as n keeps a larger count from reading past the
    // array.
    for (int i = 0; i < n && i < EXPOSURE_PRESET_NUM; ++i) {
        json_object *e = json_object_new_object();
        fields_to_json(e, &presets[i], sizeof presets[i], kExposurePresetTable);
        json_object_array_add(list, e);
    }
    JsonPtr out(json_object_new_object());
    add_member(out.get(), "exposure", list);
    // The presets come from the store in this request, so the answer is given here rather than in
    // an IPC callback.
    return Answer::json(out.get());
}

// ---- /2051, /2052: the camera's own motion detection ----

Answer on_get_ipc_camera_motion(const char *param) { return channel_query(param, 3358); }

int on_get_ipc_camera_motion_cb(int count, const void *payload, uint32_t)
{
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    auto rec = std::make_unique<CameraMotionReply>();
    memcpy(rec.get(), payload, sizeof *rec);
    JsonPtr out(json_object_new_object());
    // The table members come first, followed by the effective schedule and isNtPlatform.
    fields_to_json(out.get(), rec.get(), sizeof *rec, kCameraMotionReplyTable);
    add_member(out.get(), "effective", get_schedule_json_object_ipc(&rec->effective));
    add_int(out.get(), "isNtPlatform", rec->isNtPlatform);
    return ipc_reply_json(out.get());
}

Answer on_set_ipc_camera_motion(const char *param)
{
    JsonPtr body;
    int32_t chnid = 0;
    Answer refusal;
    if (!indexed_body(param, "chnid", CHANNEL_COUNT, CGI_JSON, CGI_JSON, body, chnid, refusal))
        return refusal;
    auto set = std::make_unique<CameraMotionSet>();
    memset(set.get(), 0, sizeof *set);
    // The mask always holds the edited channel's own bit on top of any copy targets. For example,
    // chnid 3 with no copies gives the mask 8.
    set->copy_mask = get_copy_flag_by_json(body.get(), "copyChn", "copyCnt") | (uint64_t{1} << chnid);
    fields_from_json(body.get(), set.get(), kCameraMotionSetTable);
    get_schedule_by_json_ipc(body.get(), "effective", &set->effective);
    // The reply comes back as code 8366 and is answered by on_set_ipc_camera_motion_cb through
    // reply_res.
    return exchange(3366, set.get(), sizeof *set, CGI_JSON).answer;
}

int on_set_ipc_camera_motion_cb(int count, const void *payload, uint32_t length)
{
    return reply_res(count, payload, length);
}

// ---- /2053: a text the camera answers ----

Answer on_get_ipc_text_query(const char *param)
{
    JsonPtr body;
    int32_t chnid = 0;
    Answer refusal;
    // Both refusals use the text error, matching the plain-text answer this request gives.
    if (!indexed_body(param, "chnid", CHANNEL_COUNT, CGI_TEXT, CGI_TEXT, body, chnid, refusal))
        return refusal;
    TextQuery query;
    memset(&query, 0, sizeof query);
    fields_from_json(body.get(), &query, kTextQueryTable);
    return exchange(3360, &query, sizeof query, CGI_TEXT).answer;
}

// The reply is the text itself, up to its length (or its terminator).
int on_get_ipc_text_query_cb(int count, const void *payload, uint32_t length)
{
    if (count < 1)
        return ipc_reply_error(CGI_TEXT);
    const char *text = static_cast<const char *>(payload);
    // strnlen stops at length, so a reply with no terminator is still cut at the payload's end;
    // the reply row for this request gives a record size of 1.
    std::string answer(text, strnlen(text, length));
    return ipc_reply_text(answer.c_str());
}

} // namespace cameras
