// The status pages relayed from the core daemon: interfaces and their
// traffic, channel and stream state, disk usage, channel features and the
// users logged in. Replies are read only as far as their whole records go.

#include "modules/status/status.h"

#include "frontend/web_utils.h"
#include "json/kit.h"
#include "modules/status/wire.h"
#include "modules/status/wire_fields.h"
#include "store/records/cameras.h"
#include "store/records/osd.h"
#include "store/store.h"

#include <cstring>
#include <memory>

namespace status {

using namespace webjson;

namespace {

// Passed as the default of the max_cameras lookup.
enum { DEFAULT_MAX_CAMERAS = 32 };

// {"netif": [...]} with one object per whole record.
int answer_netif_list(int count, const void *payload, const WireTable &table)
{
    JsonPtr answer(json_object_new_object());
    json_object *list = json_object_new_array();
    const auto *bytes = static_cast<const unsigned char *>(payload);
    for (int i = 0; i < count; ++i) {
        json_object *e = json_object_new_object();
        // Records lie back to back with table.size as the stride. With NetIf's 320 bytes, record 2
        // starts at byte 640. The size_t cast keeps the offset product out of int arithmetic.
        fields_to_json(e, bytes + static_cast<size_t>(i) * table.size, table.size, table);
        json_object_array_add(list, e);
    }
    add_member(answer.get(), "netif", list);
    return ipc_reply_json(answer.get());
}

// Width and height go into a nested "res" object, and then the stream field table adds its members
// at the top level.
json_object *stream_json(const StreamState &s)
{
    json_object *o = json_object_new_object();
    json_object *res = json_object_new_object();
    add_int(res, "width", s.width);
    add_int(res, "height", s.height);
    add_member(o, "res", res);
    fields_to_json(o, &s, sizeof s, kStreamStateTable);
    return o;
}

// Used when the reply holds no record for a channel: each key is the text "--", and "res" is text
// here rather than an object as in stream_json.
json_object *unknown_stream_json()
{
    json_object *o = json_object_new_object();
    for (const char *key : {"res", "framerate", "bitrate", "connection"})
        add_text(o, key, "--");
    return o;
}

} // namespace

// Reply 8301 reaches on_get_netif_status_cb through on_netif_ipc_callback, which builds the page.
Answer on_get_netif_status(const char *) { return status_exchange(on_netif_ipc_callback, 3301).answer; }

int on_get_netif_status_cb(int count, const void *payload, uint32_t)
{
    return answer_netif_list(count, payload, kNetIfTable);
}

Answer on_get_net_traffic(const char *) { return status_exchange(on_traffic_ipc_callback, 3302).answer; }

int on_get_net_traffic_cb(int count, const void *payload, uint32_t)
{
    return answer_netif_list(count, payload, kNetTrafficTable);
}

Answer on_get_channel_status(const char *) { return status_exchange(on_channel_ipc_callback, 3300).answer; }

// Both lookups read the store, and cam is filled for the caller even when only the heading is
// wanted.
void add_channel_heading(json_object *o, int chn, camera *cam)
{
    char name[64];
    read_osd_name(QXDB_PATH, chn, name, sizeof name);
    read_camera(QXDB_PATH, cam, chn);
    add_int(o, "id", chn);
    add_text(o, "name", name);
}

// The records come in ascending channel order: each channel takes the next
// record when it is its own, so a record whose channel was passed is never
// shown.
int on_get_channel_status_cb(int count, const void *payload, uint32_t length)
{
    int channels = clamp_channels(get_param_int(QXDB_PATH, "max_cameras", DEFAULT_MAX_CAMERAS));
    JsonPtr answer(json_object_new_object());
    json_object *list = json_object_new_array();
    // next is the index of the first record not yet used. With records for channels 0 and 2 and
    // four channels: channel 0 takes record 0; channel 1 sees chn 2 and shows "--"; channel 2
    // takes record 1; channel 3 finds next equal to count.
    int next = 0;
    for (int chn = 0; chn < channels; ++chn) {
        json_object *o = json_object_new_object();
        camera cam;
        add_channel_heading(o, chn, &cam);
        add_int(o, "enable", cam.enable);
        add_text(o, "ipAddr", cam.ipAddr[0] ? cam.ipAddr : "--");
        ChannelState rec;
        // If ipc_get_record fails or the channel differs, the channel falls to the "--" branch and
        // next stays put for a later channel.
        if (next < count && ipc_get_record(payload, length, next, &rec) && rec.chn == chn) {
            ++next;
            add_int(o, "recordOn", rec.recordOn);
            add_int(o, "alarmOn", rec.alarmOn);
            add_member(o, "main", stream_json(rec.main));
            add_member(o, "sub", stream_json(rec.sub));
        } else {
            add_text(o, "recordOn", "--");
            add_text(o, "alarmOn", "--");
            add_member(o, "main", unknown_stream_json());
            add_member(o, "sub", unknown_stream_json());
        }
        json_object_array_add(list, o);
    }
    add_member(answer.get(), "IPC", list);
    return ipc_reply_json(answer.get());
}

// Nothing to show: the page asks and never gets an answer.
Answer on_get_status_none(const char *) { return {}; }

Answer on_get_disk_status(const char *) { return status_exchange(on_disk_ipc_callback, 3306).answer; }

int on_get_disk_status_cb(int count, const void *payload, uint32_t)
{
    // An empty reply gets the JSON error. Otherwise only the first record is read, as a 12-byte
    // DiskUsage straight from the payload.
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    JsonPtr answer(json_object_new_object());
    fields_to_json(answer.get(), payload, sizeof(DiskUsage), kDiskUsageTable);
    return ipc_reply_json(answer.get());
}

Answer on_get_channel_feature(const char *) { return status_exchange(on_feature_ipc_callback, 3263).answer; }

int on_get_channel_feature_cb(int count, const void *payload, uint32_t length)
{
    // The 2816-byte record goes on the heap and is filled by ipc_get_record. A missing or
    // unreadable reply gets the JSON error.
    auto flags = std::make_unique<FeatureFlags>();
    if (count < 1 || !ipc_get_record(payload, length, 0, flags.get()))
        return ipc_reply_error(CGI_JSON);
    // One character per channel plus the terminator gives two 64-character strings. Support 1
    // gives '1'; type 1 or 2 gives that digit; any other value gives '0'.
    char support[STATUS_CHANNELS + 1] = {};
    char type[STATUS_CHANNELS + 1] = {};
    for (int n = 0; n < STATUS_CHANNELS; ++n) {
        const FeatureEntry &e = flags->entry[n];
        support[n] = e.support == 1 ? '1' : '0';
        type[n] = e.type == 1 ? '1' : e.type == 2 ? '2' : '0';
    }
    JsonPtr answer(json_object_new_object());
    add_text(answer.get(), "support", support);
    add_text(answer.get(), "type", type);
    return ipc_reply_json(answer.get());
}

// Answered by reply 6719.
Answer on_cgi_get_online_user_status(const char *) { return status_exchange(on_online_user_ipc_callback, 1719).answer; }

int on_cgi_get_online_user_status_cb(int count, const void *payload, uint32_t)
{
    // The answer is a bare array rather than an object, with one entry per record, so zero records
    // give [].
    JsonPtr answer(json_object_new_array());
    const auto *bytes = static_cast<const unsigned char *>(payload);
    for (int i = 0; i < count; ++i) {
        json_object *e = json_object_new_object();
        // Each OnlineUser takes 152 bytes, so user i starts at byte i*152.
        fields_to_json(e, bytes + static_cast<size_t>(i) * sizeof(OnlineUser), sizeof(OnlineUser), kOnlineUserTable);
        json_object_array_add(answer.get(), e);
    }
    return ipc_reply_json(answer.get());
}

} // namespace status
