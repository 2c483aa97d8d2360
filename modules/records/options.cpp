// Recording options of the channels (pre- and post-recording, audio, expiry,
// recorded stream and ANR), the cameras' ANR support and the stream lists.

#include "modules/records/records.h"

#include "frontend/web_utils.h"
#include "json/fields.h"
#include "json/kit.h"
#include "modules/change.h"
#include "modules/records/wire.h"
#include "store/records/cameras.h"
#include "store/records/record_schedules.h"
#include "store/store.h"

#include <algorithm>
#include <cstring>

namespace records {

using namespace webjson;
namespace {

// A camProtocol equal to PROTOCOL_RTSP blocks switching ANR on. MAX_STREAM_TYPE bounds
// recordStreamType to 0..2.
enum { PROTOCOL_RTSP = 1, MAX_STREAM_TYPE = 2 };

// Answer-only: the two words of the 7286 reply are written out as "chnid" and "support".
constexpr WireField kAnrSupport[] = {
    WIRE_MEMBER(AnrSupportReply, chnid, "chnid", nullptr),
    WIRE_MEMBER(AnrSupportReply, support, "support", nullptr),
};
constexpr WireTable kAnrSupportTable = WIRE_TABLE(kAnrSupport, sizeof(AnrSupportReply));
static_assert(wire_fields_fit(kAnrSupportTable));

// A channel's recording options as "/6044" answers them and "/6045" stores
// them; "recordExpDate" is answered after the camera's stream, below.
constexpr WireField kRecordOptions[] = {
    WIRE_MEMBER(record, id, "id", nullptr),
    WIRE_MEMBER(record, prevRecordOn, "prevRecordOn", "prevRecordOn"),
    WIRE_MEMBER(record, prevRecordDuration, "prevRecordDuration", "prevRecordDuration"),
    WIRE_MEMBER(record, postRecordOn, "postRecordOn", "postRecordOn"),
    WIRE_MEMBER(record, postRecordDuration, "postRecordDuration", "postRecordDuration"),
    WIRE_MEMBER(record, audioEnable, "audioEnable", "audioEnable"),
    WIRE_MEMBER(record, recordExpDate, nullptr, "recordExpDate"),
};
constexpr WireTable kRecordOptionsTable = WIRE_TABLE(kRecordOptions, sizeof(record));
static_assert(wire_fields_fit(kRecordOptionsTable));

// What "/6044" answers of the channel's camera, last.
constexpr WireField kCameraOptions[] = {
    WIRE_MEMBER(camera, anr, "cameraAnr", nullptr),
    WIRE_MEMBER(camera, enable, "camEnable", nullptr),
    WIRE_MEMBER(camera, camProtocol, "camProtocol", nullptr),
    WIRE_MEMBER(camera, poechannel, "poeChannel", nullptr),
};
constexpr WireTable kCameraOptionsTable = WIRE_TABLE(kCameraOptions, sizeof(camera));
static_assert(wire_fields_fit(kCameraOptionsTable));

// The on/off members must be 0 or 1 and recordStreamType must be 0..2. cnt, chnid, camAnr and
// postRecordDuration are required but not bounded.
constexpr MemberRule kRecordOptionRules[] = {
    present("cnt"),
    present("chnid"),
    present("camAnr"),
    int_rule("prevRecordOn", 0, 1),
    not_negative("prevRecordDuration"),
    int_rule("postRecordOn", 0, 1),
    present("postRecordDuration"),
    int_rule("audioEnable", 0, 1),
    int_rule("recordStreamType", 0, MAX_STREAM_TYPE),
};

} // namespace

// Answers the record's options first, then recordStreamType and recordExpDate, then the camera's
// members, so the keys come out in that order. A channel outside 0..63 gets no answer.
Answer on_get_record_options(const char *param)
{
    const int channel = channel_param(param);
    if (channel < 0)
        return {};
    record rec;
    read_record(QXDB_PATH, &rec, channel);
    camera cam;
    read_camera(QXDB_PATH, &cam, channel);
    JsonPtr answer(json_object_new_object());
    json_object *o = answer.get();
    fields_to_json(o, &rec, sizeof rec, kRecordOptionsTable);
    add_int(o, "recordStreamType", cam.record_stream);
    add_int(o, "recordExpDate", rec.recordExpDate);
    fields_to_json(o, &cam, sizeof cam, kCameraOptionsTable);
    return Answer::json(o);
}

Answer on_set_record_options(const char *param)
{
    JsonPtr body = parse_object(param);
    json_object *o = body.get();
    if (!o || !members_ok(o, kRecordOptionRules))
        return {};
    // camAnr and recordStreamType apply alike to every listed channel.
    const int32_t cam_anr = get_int(o, "camAnr");
    const int32_t stream = get_int(o, "recordStreamType");
    ChannelList changed;
    AnrSet anr;
    // Both payloads are zeroed so each count starts at 0 and unused slots of the 64 go out as 0.
    memset(&changed, 0, sizeof changed);
    memset(&anr, 0, sizeof anr);
    anr.anr = cam_anr;
    {
        StoreTransaction tx(QXDB_PATH);
        record recs[RECORD_CHANNEL_NUM];
        camera cams[CAMERA_CHANNEL_NUM];
        // Cameras are read by record channel index, which requires CAMERA_CHANNEL_NUM to be at
        // least RECORD_CHANNEL_NUM.
        for (int i = 0; i < RECORD_CHANNEL_NUM; ++i) {
            read_record(QXDB_PATH, &recs[i], i);
            read_camera(QXDB_PATH, &cams[i], i);
        }
        uint64_t channels = 0, anr_mask = 0, stream_mask = 0;
        json_object *chnid = array_member(o, "chnid");
        const int32_t cnt = get_int(o, "cnt");
        // Reads at most cnt entries and never past the array's end. A cnt of 5 with three ids
        // reads three entries, and a cnt of 0 or less reads none.
        const size_t n = cnt > 0 ? std::min<size_t>(static_cast<size_t>(cnt), array_length(chnid)) : 0;
        for (size_t i = 0; i < n; ++i) {
            json_object *e = element(chnid, i);
            if (!e)
                continue; // a missing entry is no channel 0
            const int32_t c = json_object_get_int(e);
            // Each channel once: the lists hold 64.
            if (c < 0 || c >= RECORD_CHANNEL_NUM || (channels >> c & 1))
                continue;
            // This bit both selects the row to write and guards against duplicates. The list [3,
            // 3] adds channel 3 once, so changed.count cannot pass 64.
            channels |= 1ull << c;
            // Every listed channel takes the same options, read from the request's top-level
            // members rather than from its entry.
            fields_from_json(o, &recs[c], kRecordOptionsTable);
            changed.channels[changed.count++] = c;
            const camera &cam = cams[c];
            // The stream check comes before the ANR checks, so a stream change is kept even when
            // ANR is skipped for that camera.
            if (cam.record_stream != stream)
                stream_mask |= 1ull << c;
            // A camera whose ANR already matches is neither written nor sent.
            if (cam.anr == cam_anr)
                continue;
            // Switching ANR off needs nothing of the camera; on, only a
            // camera that is enabled, not on PoE and not plain RTSP.
            if (cam_anr != 0 && !(cam.enable != 0 && cam.poechannel == 0 && cam.camProtocol != PROTOCOL_RTSP))
                continue;
            anr_mask |= 1ull << c;
            anr.channels[anr.count++] = c;
        }
        // Only rows whose bit is set are written. The mask goes as two 32-bit halves, with
        // channels 0..31 in the first.
        write_records(QXDB_PATH, recs, RECORD_CHANNEL_NUM, static_cast<uint32_t>(channels),
                      static_cast<uint32_t>(channels >> 32));
        // The camera columns change only for the masked ids, so a camera refused above keeps its
        // old ANR but can still get its new stream.
        copy_table_column_int(QXDB_PATH, "camera", "anr", cam_anr, anr_mask, "id");
        copy_table_column_int(QXDB_PATH, "camera", "record_stream", stream, stream_mask, "id");
        if (!change_stored(tx))
            return {};
    }
    // Notices go out only after the store commits. A failed commit returns no answer and tells
    // nobody.
    ipc_notice(1310, changed);
    cgi_log_operation(LOG_SUB_SETTINGS, LOG_PARAM_RECORD_OPTIONS, 0, on_record_ipc_callback);
    // The request is answered with whatever this exchange yields. The 7285 reply is handled by
    // on_set_anr_cb.
    return ipc_exchange(on_record_ipc_callback, 2285, &anr, sizeof anr, CGI_JSON).answer;
}

// A reply without a whole record gets at once the answer of no reply.
int on_set_anr_cb(int count, const void *payload, uint32_t length)
{
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    AnrSetReply reply;
    ipc_get_record(payload, length, 0, &reply);
    // The reply's count is clamped to 0..64 so the loop cannot read past results. A count of 0 or
    // less checks nothing and answers 0.
    const int n = std::clamp(reply.count, 0, int32_t{CHANNEL_SLOTS});
    bool failed = false;
    // One failing camera is a failure too, so any count of one or more.
    for (int i = 0; reply.flag != 0 && i < n; ++i)
        failed = failed || reply.results[i] != 0;
    JsonPtr answer(json_object_new_object());
    // resp is -1 only when flag is nonzero and a checked result is nonzero. With flag 0 the
    // results are ignored and resp is 0.
    add_int(answer.get(), "resp", failed ? -1 : 0);
    return ipc_reply_json(answer.get());
}

Answer on_get_anr_support(const char *param)
{
    const int32_t channel = channel_param(param);
    if (channel < 0)
        return {};
    // The channel goes out as a single int32, and on_get_anr_support_cb answers the 7286 reply.
    return ipc_exchange(on_record_ipc_callback, 2286, &channel, sizeof channel, CGI_JSON).answer;
}

int on_get_anr_support_cb(int count, const void *payload, uint32_t length)
{
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    JsonPtr answer(json_object_new_object());
    fields_to_json(answer.get(), payload, length, kAnrSupportTable);
    return ipc_reply_json(answer.get());
}

Answer on_get_stream_lists(const char *)
{
    // The request carries no payload; the lists come back in the 8218 reply.
    return ipc_exchange(on_record_ipc_callback, 3218, nullptr, 0, CGI_JSON).answer;
}

int on_get_stream_lists_cb(int count, const void *payload, uint32_t length)
{
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    StreamListReply reply;
    ipc_get_record(payload, length, 0, &reply);
    // size is clamped to 0..64 so the loop stays inside primary and secondary, and "size" answers
    // the clamped value: a reply of 70 answers 64 entries and size 64.
    const int size = std::clamp(reply.size, 0, int32_t{CHANNEL_SLOTS});
    JsonPtr answer(json_object_new_object());
    json_object *primary = json_object_new_array();
    json_object *secondary = json_object_new_array();
    for (int i = 0; i < size; ++i) {
        json_object_array_add(primary, json_object_new_int(reply.primary[i]));
        json_object_array_add(secondary, json_object_new_int(reply.secondary[i]));
    }
    add_member(answer.get(), "primary", primary);
    add_member(answer.get(), "secondary", secondary);
    add_int(answer.get(), "size", size);
    return ipc_reply_json(answer.get());
}

} // namespace records
