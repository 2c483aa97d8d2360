// Stream settings of the cameras: read one channel's streams with the
// connection data the recorder keeps for it, change one channel, or apply
// one setting to many. The cameras own the values; the daemon relays them.

#include "modules/cameras/cameras.h"

#include "daemon/ipc.h"
#include "frontend/web_utils.h"
#include "json/kit.h"
#include "modules/cameras/wire_streams.h"
#include "store/records/cameras.h"
#include "store/records/osd.h"
#include "store/store.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace cameras {

using namespace webjson;
namespace {

// The stream page reads the first 16 channels only.
enum { STREAM_READ_CHANNELS = 16 };

json_object *stream_block_json(const StreamBlock &block)
{
    json_object *obj = json_object_new_object();
    json_object *res = json_object_new_array();
    int32_t current = 0;
    for (int32_t i = 0; i < STREAM_RES_NUM; ++i) {
        int32_t width = block.res[i][0];
        int32_t height = block.res[i][1];
        if (width == 0 || height == 0)
            break;
        if (width == block.curWidth && height == block.curHeight)
            current = i;
        char name[32];
        snprintf(name, sizeof name, "%d*%d", width, height);
        json_object *entry = json_object_new_object();
        add_int(entry, "width", width);
        add_int(entry, "height", height);
        add_text(entry, "name", name);
        json_object_array_add(res, entry);
    }
    add_int(obj, "curRes", current);
    add_member(obj, "res", res);
    fields_to_json(obj, &block, sizeof block, kStreamBlockTable);
    return obj;
}

// What "/2009" answers of the stored camera after its protocol.
constexpr WireField kStreamCameraFields[] = {
    WIRE_MEMBER(camera, managePort, "managePort", nullptr),
    WIRE_MEMBER(camera, physicalport, "physicalport", nullptr),
    WIRE_MEMBER(camera, poechannel, "poechannel", nullptr),
    WIRE_MEMBER(camera, mac_addr, "mac_addr", nullptr),
    WIRE_MEMBER(camera, transmitProtocol, "transmitProtocol", nullptr),
    WIRE_MEMBER(camera, ddns, "ddns", nullptr),
};
constexpr WireTable kStreamCameraTable = WIRE_TABLE(kStreamCameraFields, sizeof(camera));

// The 64-character mask of the result bits, character i for bit i.
void mask_text(uint64_t mask, char out[65])
{
    for (int i = 0; i < 64; ++i)
        out[i] = (mask >> i) & 1 ? '1' : '0';
    out[64] = '\0';
}

void set_stream_mask_char(StreamSet &set, int index)
{
    if (index >= 0 && index < 64)
        set.mask[index] = '1';
}

void clear_stream_set(StreamSet &set)
{
    memset(&set, 0, sizeof set);
    memset(set.mask, '0', 64);
    set.reserved0 = -1;
    for (int32_t &word : set.reserved3)
        word = -1;
}

} // namespace

// ---- /2009: one channel's streams ----

Answer on_get_ipc_stream_info(const char *param)
{
    JsonPtr body = parse_object(param);
    int32_t chnid = body ? get_int(body.get(), "chnid") : -1;
    if (!body || chnid < 0 || chnid >= STREAM_READ_CHANNELS)
        return Answer::error(CGI_JSON);
    // The reply handler reads the store for the channel asked about.
    return exchange(3204, &chnid, sizeof chnid, CGI_JSON, &chnid).answer;
}

int on_get_ipc_stream_info_cb(int count, const void *payload, uint32_t)
{
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    StreamReply rec;
    memcpy(&rec, payload, sizeof rec);
    JsonPtr out(json_object_new_object());
    if (rec.stateCode != 0) {
        add_int(out.get(), "stateCode", rec.stateCode);
        return ipc_reply_json(out.get());
    }
    // The store describes the channel that was asked for.
    const int32_t *asked = ipc_exchange_context_as<int32_t>();
    const int32_t chnid = asked ? *asked : -1;
    osd name;
    read_osd(QXDB_PATH, &name, chnid);
    camera cam;
    read_camera(QXDB_PATH, &cam, chnid);
    ipc_model model;
    read_ipc_model(QXDB_PATH, &model, cam.camProtocol);

    json_object *o = out.get();
    fields_to_json(o, &rec, sizeof rec, kStreamHeadTable);
    add_text_field(o, "name", name.camName);
    fields_to_json(o, &rec, sizeof rec, kStreamKindsTable);
    add_int(o, "syncTime", cam.syncTime);
    add_int(o, "protocol", model.protocol);
    fields_to_json(o, &cam, sizeof cam, kStreamCameraTable);
    fields_to_json(o, &rec, sizeof rec, kStreamSmartTable);
    add_member(o, "main", stream_block_json(rec.main));
    add_member(o, "sub", stream_block_json(rec.sub));
    fields_to_json(o, &rec, sizeof rec, kStreamGopTable);
    return ipc_reply_json(o);
}

// ---- /2010: one channel ----

Answer on_set_ipc_stream_info(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    json_object *b = body.get();
    // An absent "id" or "audioEnable" reads as 0, as the payload takes it.
    constexpr MemberRule kRules[] = {
        zero_or_int("id", 0, CHANNEL_COUNT - 1),
        not_negative("mainFramerate"),
        not_negative("mainBitrate"),
        not_negative("mainResWidth"),
        not_negative("mainResHeight"),
        present("subEnable"),
        zero_or_int("audioEnable", 0, 1),
    };
    if (!members_ok(b, kRules))
        return {};
    int32_t id = get_int(b, "id");

    StreamSet set;
    clear_stream_set(set);
    set_stream_mask_char(set, id);
    set.transmitProtocol = -1;
    set.syncTime = -1;
    fields_from_json(b, &set, kStreamSet2010Table);
    // The channel changed: its own bit in the reply tells whether it took the change.
    IpcOutcome changed = exchange(3203, &set, sizeof set, CGI_TEXT, &id);
    if (changed.done == 2)
        cgi_log_operation(LOG_SUB_CAMERA_STREAM, LOG_PARAM_CAMERA_EDIT, id + 1);
    return std::move(changed.answer);
}

// ---- /2030: many channels ----

Answer on_set_ipc_stream_info_batch(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    json_object *b = body.get();
    StreamSet set;
    clear_stream_set(set);
    // The mask has 64 characters: further entries of "chans" have no place.
    json_object *chans = array_member(b, "chans");
    for (size_t i = 0; i < array_length(chans) && i < 64; ++i)
        if (element_int(chans, i) != 0)
            set_stream_mask_char(set, static_cast<int>(i));
    set.videoTypeEnable = 1;
    set.recordtype = -1;
    set.etframerate = -1;
    set.etIframeinterval = -1;
    set.etbitrate = -1;
    fields_from_json(b, &set, kStreamSet2030Table);
    return exchange(3203, &set, sizeof set, CGI_JSON).answer; // no channel: a batch
}

// Both change requests: the channels the cameras took. A single channel
// (the exchange's context; none for the batch) counts as changed (and is
// logged) when its own bit came back set.
int on_set_ipc_stream_info_cb(int count, const void *payload, uint32_t)
{
    const int32_t *single = ipc_exchange_context_as<int32_t>();
    bool batch = !single;
    if (count < 1)
        return ipc_reply_error(batch ? CGI_JSON : CGI_TEXT);
    uint64_t mask;
    memcpy(&mask, payload, sizeof mask);
    char text[65];
    mask_text(mask, text);
    JsonPtr out(json_object_new_object());
    add_text(out.get(), "res", text);
    ipc_reply_json(out.get());
    return !batch && ((mask >> *single) & 1) ? 2 : IPC_ANSWERED;
}

} // namespace cameras
