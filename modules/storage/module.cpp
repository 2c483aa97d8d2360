// Module 8: the request table and the reply dispatcher of the storage module.

#include "modules/storage/storage.h"

#include "daemon/ipc.h"
#include "frontend/dispatchreq.h"
#include "modules/storage/wire.h"

namespace storage {
namespace {

// Maps each request path to its handler; WEBREQ_MODULE at the end registers this table as module
// 8.
const WebReqRow kStorageRequests[] = {
    {"/6100", on_get_disk_info},
    {"/6101", on_set_disk_info},
    {"/6102", on_format_disk},
    {"/6103", on_get_format_progress},
    {"/6104", on_create_raid},
    {"/6105", on_remove_raid},
    {"/6106", on_set_hot_space},
    {"/6107", on_rebuild_raid},
    {"/6108", on_get_raid_mode},
    {"/6109", on_set_raid_mode},
    {"/6200", on_del_disk_nas},
    {"/6201", on_add_disk_nas},
    {"/6202", on_search_disk_nas},
    {"/6203", on_edit_disk_nas},
    {"/6204", on_set_recycle_mode},
    {"/6205", on_get_recycle_mode},
    {"/6206", on_get_smart_attr},
    {"/6207", on_remove_disk},
    {"/6208", on_get_quota_info},
    {"/6209", on_set_quota_info},
    {"/6210", on_set_group_info},
    {"/6220", on_get_esata_auto_backup_info},
    {"/6221", on_set_esata_auto_backup_info},
    {"/6222", on_get_esata_auto_backup_status},
    {"/6223", on_get_export_disk_info},
    {"/6224", on_format_esata_disk_web},
    {"/6225", on_cgi_get_auto_backup_status},
    {"/6226", on_cgi_set_auto_backup_stop},
    {"/6227", on_cgi_get_format_info},
};

// Replies read whole int32 status words (4), their records, or, where the
// records follow a header, the header (8440, 8529); 8475 is taken whatever
// it holds.
const IpcReplyRow kReplies[] = {
    {8433, sizeof(DiskInfo), on_get_storage_info_cb},
    {8434, 4, on_format_disk_cb},
    {8402, 4, on_format_disk_cb, 3434}, // the format's second reply code
    {8420, 4, on_create_raid_cb},
    {8421, 4, on_remove_raid_cb},
    {8496, 4, on_remove_raid_cb},
    {8423, 4, on_create_space_cb},
    {8424, 4, on_remove_space_cb},
    {8425, 4, on_rebuild_raid_cb},
    {8439, 4, on_update_disk_nas_cb},
    {8507, 4, on_update_disk_nas_cb},
    {8440, 4, on_search_disk_nas_cb},
    {8508, 4, on_del_disk_nas_cb},
    {8475, 1, on_set_recycle_cb},
    {8431, sizeof(RecycleMode), on_get_recycle_mode_cb},
    {8403, sizeof(SmartReply), on_get_smart_attr_cb},
    {8529, QUOTA_HEADER, on_get_quota_info_cb},
    {8530, 4, on_set_quota_info_cb},
    {6316, 4, on_set_esata_auto_backup_info_cb},
    {6317, sizeof(BackupStatus), on_get_esata_auto_backup_status_cb},
    {8457, sizeof(ExportDisk), on_get_export_disk_info_cb},
    {8535, 4, on_format_esata_disk_web_cb},
    {8536, 4, on_cgi_get_auto_backup_status_cb},
    {8537, 4, on_cgi_set_auto_backup_stop_cb},
    {8540, sizeof(FormatProgress), on_cgi_get_format_info_cb},
};

} // namespace

void on_storage_ipc_callback(void *, const QxMsgHeader *header, const void *payload)
{
    // Routing goes by reply code alone, so a callback listed under two codes, such as
    // on_format_disk_cb, on_remove_raid_cb or on_update_disk_nas_cb, reads both codes' payloads
    // the same way.
    ipc_dispatch_reply(kReplies, header, payload);
}

// Registers kReplies and this entry point under the name "storage"; handlers that log pass the
// same entry point to cgi_log_operation.
IPC_REPLY_TABLE("storage", on_storage_ipc_callback, kReplies);

} // namespace storage

// Binds module number 8 to the request table; a path not listed there never reaches these
// handlers.
WEBREQ_MODULE(8, storage::kStorageRequests)
