// Scheduled snapshots of the camera channels, snapshots started and stopped
// now, and the recorder's reactions to system exceptions.

#include "modules/video/video.h"

#include "frontend/web_utils.h"
#include "json/fields.h"
#include "json/kit.h"
#include "modules/change.h"
#include "modules/video/wire_events.h"
#include "store/codecs.h"
#include "store/records/snapshots.h"

#include <cstring>
#include <memory>
#include <new>

namespace video {

using namespace webjson;

namespace {

// The first cnt entries of the array that exist and are channels 0..63, in
// the order given, each once; their mask.
uint64_t listed_channels(json_object *o, const char *cnt_key, const char *array_key, SnapshotChannels &list)
{
    // Serves the snapshot schedules and parameters, starts and stops snapshots, and stores the
    // reactions to exceptions. listed_channels turns a count and an array into a channel list and
    // mask that every snapshot handler uses. Each writer stores inside a StoreTransaction and
    // checks change_stored before its ipc_notice and cgi_stop_ipc. The WireTables map struct
    // members to JSON names, both when answering and when parsing. The exception handlers pair the
    // trigger row with one HTTP target per exception kind.
    memset(&list, 0, sizeof list);
    json_object *arr = array_member(o, array_key);
    int64_t cnt = get_int(o, cnt_key);
    uint64_t mask = 0;
    // The count counts array positions, not accepted channels. With cnt 3 and [5,5,70,2], only
    // position 0 is kept: 5 repeats and 70 is out of range, and 2 is never reached. The result is
    // {5} with mask 1<<5. A negative count or missing array gives an empty list.
    for (size_t i = 0; static_cast<int64_t>(i) < cnt && i < array_length(arr); ++i) {
        json_object *e = element(arr, i);
        if (!e)
            continue;
        int32_t ch = json_object_get_int(e);
        // The mask keeps each channel once, so the list holds at most 64 distinct channels.
        if (!valid_channel(ch) || (mask & (1ull << ch)))
            continue;
        mask |= 1ull << ch;
        list.channel[list.count++] = ch;
    }
    return mask;
}

// "/6176" and "/6177": the parameters, in answer order.
constexpr WireField kSnapshotFields[] = {
    WIRE_MEMBER(snapshot_params, resolution, "resolution", "resolution"),
    WIRE_MEMBER(snapshot_params, quality, "quality", "quality"),
    WIRE_MEMBER(snapshot_params, interval, "interval", "interval"),
    WIRE_MEMBER(snapshot_params, interval_unit, "interval_unit", "interval_unit"),
    WIRE_MEMBER(snapshot_params, expiration_date, "expiration_date", "expiration_date"),
};
constexpr WireTable kSnapshotTable = WIRE_TABLE(kSnapshotFields, sizeof(snapshot_params));

// An exception kind's HTTP target, both ways ("/6999", "/6998").
constexpr WireField kExceptionHttpFields[] = {
    WIRE_MEMBER(exception_http_params, exceptId, "exceptId", "exceptId"),
    WIRE_MEMBER(exception_http_params, url, "url", "url"),
    WIRE_MEMBER(exception_http_params, username, "username", "username"),
    WIRE_MEMBER(exception_http_params, password, "password", "password"),
};
constexpr WireTable kExceptionHttpTable = WIRE_TABLE(kExceptionHttpFields, sizeof(exception_http_params));

} // namespace

// ---- /6174, /6175: snapshot schedules ----

Answer on_get_snapshot_schedule(const char *param)
{
    week_schedule s;
    read_snapshot_schedule(QXDB_PATH, &s, param_number(param));
    JsonPtr out(schedule_json(&s, ScheduleForm::Plain));
    return Answer::json(out.get());
}

Answer on_set_snapshot_schedule(const char *param)
{
    JsonPtr body = parse_object(param);
    // One schedule per channel: 64 of them are well over a megabyte.
    std::unique_ptr<week_schedule[]> table(new (std::nothrow) week_schedule[kChannels]);
    // A failed allocation gets the text error, the same as unparsable text.
    if (!body || !table)
        return Answer::error(CGI_TEXT);
    json_object *o = body.get();
    SnapshotChannels list;
    listed_channels(o, "cnt", "chnid", list);
    week_schedule s;
    // Without a schedule there is nothing to store: the channels keep theirs.
    if (schedule_from(o, "schedule", ScheduleForm::Plain, &s) == 0) {
        // Only the listed channels' slots are filled; the channel list passed on says which of
        // them are written.
        for (int i = 0; i < list.count; ++i)
            memcpy(&table[list.channel[i]], &s, sizeof s);
        StoreTransaction tx(QXDB_PATH);
        write_snapshot_schedules(QXDB_PATH, table.get(), list.channel, list.count);
        if (!change_stored(tx))
            return Answer::error(CGI_TEXT);
    }
    // The notice goes out even when no schedule was given and nothing was stored.
    ipc_notice(1312, list);
    cgi_stop_ipc();
    return Answer::text("OK");
}

// ---- /6176, /6177: snapshot parameters ----

Answer on_get_snapshot_setting_params(const char *param)
{
    snapshot_params rec;
    read_snapshot(QXDB_PATH, &rec, param_number(param));
    JsonPtr out(json_object_new_object());
    fields_to_json(out.get(), &rec, sizeof rec, kSnapshotTable);
    return Answer::json(out.get());
}

Answer on_set_snapshot_setting_params(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return Answer::error(CGI_TEXT);
    json_object *o = body.get();
    snapshot_params rec;
    // Zeroing first stores any parameter missing from the body as zero.
    memset(&rec, 0, sizeof rec);
    fields_from_json(o, &rec, kSnapshotTable);
    SnapshotChannels list;
    uint64_t mask = listed_channels(o, "cnt", "chnid", list);
    // An empty channel list stores nothing but still notices and answers "OK".
    if (mask) {
        StoreTransaction tx(QXDB_PATH);
        copy_snapshots(QXDB_PATH, &rec, mask);
        if (!change_stored(tx))
            return Answer::error(CGI_TEXT);
    }
    ipc_notice(1311, list);
    cgi_stop_ipc();
    return Answer::text("OK");
}

// ---- /6178: start and stop snapshots now ----

Answer on_set_snapshot_batch_setting(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return Answer::error(CGI_TEXT);
    json_object *o = body.get();
    SnapshotChannels start_list, stop_list;
    uint64_t start = listed_channels(o, "snapshotCnt", "snapshotChnId", start_list);
    uint64_t stop = listed_channels(o, "stopCnt", "stopChnId", stop_list);
    SnapshotStartStop payload;
    // The gate is the raw count, not the accepted mask. A snapshotCnt of 2 that lists only invalid
    // channels still sends a start with every flag zero.
    if (get_int(o, "snapshotCnt") > 0) {
        memset(&payload, 0, sizeof payload);
        // The stop notice below leaves start at 0 from the memset; start and stop differ only in
        // this member.
        payload.start = 1;
        for (int ch = 0; ch < kChannels; ++ch)
            payload.flag[ch] = (start >> ch) & 1;
        ipc_notice(1313, payload);
    }
    if (get_int(o, "stopCnt") > 0) {
        memset(&payload, 0, sizeof payload);
        for (int ch = 0; ch < kChannels; ++ch)
            payload.flag[ch] = (stop >> ch) & 1;
        ipc_notice(1313, payload);
    }
    cgi_stop_ipc();
    return Answer::text("OK");
}

// ---- /6998, /6999: exception triggers and notifications ----

Answer on_get_exception(const char *)
{
    trigger_alarm triggers;
    // The triggers are read and written as the one row 0.
    read_trigger_alarm(QXDB_PATH, &triggers, 0);
    exception_http_params http[EXCEPTION_KIND_NUM];
    read_exception_http_params(QXDB_PATH, http);

    JsonPtr out(json_object_new_object());
    json_object *params = json_object_new_object();
    for (int k = 0; k < EXCEPTION_KIND_NUM; ++k) {
        const char *name = get_exception_name(k);
        // Kinds with an empty name are left out of the answer.
        if (!*name)
            continue;
        json_object *e = json_object_new_object();
        fields_to_json(e, &http[k], sizeof http[k], kExceptionHttpTable);
        add_member(params, name, e);
    }
    add_member(out.get(), "httpParams", params);
    json_object *list = json_object_new_array();
    for (int32_t v : triggers.exception)
        json_object_array_add(list, json_object_new_int(v));
    add_member(out.get(), "exception", list);
    add_int(out.get(), "recordFailedMailInterval", triggers.recordFailedMailInterval);
    return Answer::json(out.get());
}

Answer on_set_exception(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    json_object *o = body.get();
    json_object *list = array_member(o, "exception");
    // Fewer elements than EXCEPTION_TRIGGER_NUM get no answer and store nothing; extra elements
    // are ignored.
    if (array_length(list) < EXCEPTION_TRIGGER_NUM)
        return {};
    trigger_alarm triggers;
    memset(&triggers, 0, sizeof triggers);
    for (int i = 0; i < EXCEPTION_TRIGGER_NUM; ++i)
        triggers.exception[i] = element_int(list, i);
    triggers.recordFailedMailInterval = get_int(o, "recordFailedMailInterval");
    json_object *params = member(o, "httpParams");
    exception_http_params http[EXCEPTION_KIND_NUM];
    memset(http, 0, sizeof http);
    if (params) {
        for (int k = 0; k < EXCEPTION_KIND_NUM; ++k) {
            // Every slot carries its kind, including those absent from the request.
            http[k].kind = k;
            const char *name = get_exception_name(k);
            json_object *e = *name ? member(params, name) : nullptr;
            if (!e) {
                // -1 marks a kind without a target in the request, since the whole table is
                // written.
                http[k].exceptId = -1;
                continue;
            }
            // Stored as given: a URL may well hold '%' escapes.
            fields_from_json(e, &http[k], kExceptionHttpTable);
        }
    }
    // The triggers and their HTTP targets are one change: a power cut keeps
    // both or neither.
    {
        StoreTransaction tx(QXDB_PATH);
        write_trigger_alarm(QXDB_PATH, &triggers);
        // Without "httpParams", the stored HTTP targets stay as they are and notice 3394 is not
        // sent.
        if (params)
            write_exception_http_params(QXDB_PATH, http);
        if (!change_stored(tx))
            return {};
    }
    ipc_notice(2104);
    if (params)
        ipc_notice(3394);
    cgi_stop_ipc();
    return Answer::json_text("{\"status\":\"CGI SUCCESS\"}");
}

} // namespace video
