#pragma once
// Module 8, storage: request handlers and reply handlers shared between the
// module's source files.

#include "daemon/ipc.h"
#include "json/fields.h"
#include "json/kit.h"
#include "platform/qxsocket.h"

#include <cstdint>
#include <cstring>

namespace storage {

// The module's one reply callback (its reply table is in module.cpp).
void on_storage_ipc_callback(void *context, const QxMsgHeader *header, const void *payload);

// One waited exchange through the module's callback; the error of kind
// (CGI_TEXT or CGI_JSON) is its answer when no reply handler
// answered.
inline IpcOutcome exchange(int code, const void *payload, int length, int kind)
{
    return ipc_exchange(on_storage_ipc_callback, code, payload, length, kind);
}

// An exchange whose payload is the request's JSON body, filled from the
// payload's field table (fields without a key stay 0); a body that is no
// JSON object answers nothing.
template <class Payload>
Answer exchange_body(const char *param, int code, const webjson::WireTable &table, int kind)
{
    webjson::JsonPtr body = webjson::parse_object(param);
    if (!body)
        return {};
    Payload req;
    memset(&req, 0, sizeof req);
    webjson::fields_from_json(body.get(), &req, table);
    return exchange(code, &req, sizeof req, kind).answer;
}

// Done-flag values of the reply handlers beyond IPC_ANSWERED: a format that
// succeeded, and a reply too short to hold its record (answered with the
// request's error; the request then logs nothing that needs a reply).
enum { REPLY_FORMATTED = 2, REPLY_MALFORMED = 3 };

// Disks, formatting, RAID, recycle mode, SMART.
Answer on_get_disk_info(const char *param);       // /6100
Answer on_set_disk_info(const char *param);       // /6101
Answer on_format_disk(const char *param);         // /6102
Answer on_get_format_progress(const char *param); // /6103
Answer on_create_raid(const char *param);         // /6104
Answer on_remove_raid(const char *param);         // /6105
Answer on_set_hot_space(const char *param);       // /6106
Answer on_rebuild_raid(const char *param);        // /6107
Answer on_get_raid_mode(const char *param);       // /6108
Answer on_set_raid_mode(const char *param);       // /6109
Answer on_set_recycle_mode(const char *param);    // /6204
Answer on_get_recycle_mode(const char *param);    // /6205
Answer on_get_smart_attr(const char *param);      // /6206
Answer on_remove_disk(const char *param);         // /6207

int on_get_storage_info_cb(int count, const void *payload, uint32_t length);
int on_format_disk_cb(int count, const void *payload, uint32_t length);
int on_set_recycle_cb(int count, const void *payload, uint32_t length);
int on_get_recycle_mode_cb(int count, const void *payload, uint32_t length);
int on_get_smart_attr_cb(int count, const void *payload, uint32_t length);

// Network disks.
Answer on_del_disk_nas(const char *param);    // /6200
Answer on_add_disk_nas(const char *param);    // /6201
Answer on_search_disk_nas(const char *param); // /6202
Answer on_edit_disk_nas(const char *param);   // /6203

int on_update_disk_nas_cb(int count, const void *payload, uint32_t length);
int on_search_disk_nas_cb(int count, const void *payload, uint32_t length);
int on_del_disk_nas_cb(int count, const void *payload, uint32_t length);

// Quotas, disk groups, eSATA backup, export disk.
Answer on_get_quota_info(const char *param);               // /6208
Answer on_set_quota_info(const char *param);               // /6209
Answer on_set_group_info(const char *param);               // /6210
Answer on_get_esata_auto_backup_info(const char *param);   // /6220
Answer on_set_esata_auto_backup_info(const char *param);   // /6221
Answer on_get_esata_auto_backup_status(const char *param); // /6222
Answer on_get_export_disk_info(const char *param);         // /6223
Answer on_format_esata_disk_web(const char *param);        // /6224
Answer on_cgi_get_auto_backup_status(const char *param);   // /6225
Answer on_cgi_set_auto_backup_stop(const char *param);     // /6226
Answer on_cgi_get_format_info(const char *param);          // /6227

int on_get_quota_info_cb(int count, const void *payload, uint32_t length);
int on_set_quota_info_cb(int count, const void *payload, uint32_t length);
int on_set_esata_auto_backup_info_cb(int count, const void *payload, uint32_t length);
int on_get_esata_auto_backup_status_cb(int count, const void *payload, uint32_t length);
int on_get_export_disk_info_cb(int count, const void *payload, uint32_t length);
int on_format_esata_disk_web_cb(int count, const void *payload, uint32_t length);
int on_cgi_get_auto_backup_status_cb(int count, const void *payload, uint32_t length);
int on_cgi_set_auto_backup_stop_cb(int count, const void *payload, uint32_t length);
int on_cgi_get_format_info_cb(int count, const void *payload, uint32_t length);

enum { MIN_PORT = 1, MAX_PORT = 36 };
inline bool valid_port(int32_t port) { return port >= MIN_PORT && port <= MAX_PORT; }

// Answers "OK" when the reply's first int32 is 0, else "Error"; a reply
// shorter than one int32 gets the plain-text error.
int answer_ok_or_error(int count, const void *payload, uint32_t length);

// The RAID and hot-spare replies answer only whether the array took the
// change.
inline constexpr auto &on_create_raid_cb = answer_ok_or_error;
inline constexpr auto &on_remove_raid_cb = answer_ok_or_error;
inline constexpr auto &on_create_space_cb = answer_ok_or_error;
inline constexpr auto &on_remove_space_cb = answer_ok_or_error;
inline constexpr auto &on_rebuild_raid_cb = answer_ok_or_error;

} // namespace storage
