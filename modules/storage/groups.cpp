// Storage quotas, disk groups, the automatic eSATA backup, the export disk
// and the eSATA format.

#include "modules/storage/storage.h"

#include "daemon/ipc.h"
#include "frontend/web_utils.h"
#include "json/fields.h"
#include "json/kit.h"
#include "modules/change.h"
#include "modules/storage/wire.h"
#include "modules/storage/wire_fields.h"
#include "store/records/storage.h"
#include "store/store.h"

#include <cstdio>
#include <cstring>

namespace storage {

using namespace webjson;
namespace {

// Kind 5 is the record the export reply is searched for; 32 is the camera count used when
// max_cameras is unset.
enum { EXPORT_DISK_KIND = 5, DEFAULT_MAX_CAMERAS = 32 };

// Wraps the reply's first int32 as the single member key; with no record a JSON error reply is
// sent.
int answer_int(const char *key, int count, const void *payload, uint32_t length)
{
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    JsonPtr out(json_object_new_object());
    add_int(out.get(), key, ipc_read_i32(payload, length, 0));
    return ipc_reply_json(out.get());
}

} // namespace

// ---- /6208, /6209: quotas ----

Answer on_get_quota_info(const char *) { return exchange(3529, nullptr, 0, CGI_JSON).answer; }

int on_get_quota_info_cb(int count, const void *payload, uint32_t length)
{
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    // The entry count sits inside the header and is clamped to 0..QUOTA_ENTRIES, so -1 reads as no
    // entries and an oversized count as QUOTA_ENTRIES.
    int32_t entries = ipc_read_i32(payload, length, offsetof(QuotaRecord, count));
    entries = entries < 0 ? 0 : (entries > QUOTA_ENTRIES ? QUOTA_ENTRIES : entries);

    JsonPtr out(json_object_new_object());
    json_object *o = out.get();
    add_int(o, "enable", ipc_read_i32(payload, length, 0));
    json_object *quotas = json_object_new_array();
    for (int32_t i = 0; i < entries; ++i) {
        // Entry i starts after the QUOTA_HEADER bytes at i times sizeof(QuotaEntry); entry 2
        // begins at QUOTA_HEADER + 2 * sizeof(QuotaEntry), and the loop ends once an entry would
        // run past the reply's length.
        const size_t offset = QUOTA_HEADER + static_cast<size_t>(i) * sizeof(QuotaEntry);
        if (offset + sizeof(QuotaEntry) > length)
            break; // fewer entries than counted
        json_object *entry = json_object_new_object();
        fields_to_json(entry, static_cast<const unsigned char *>(payload) + offset, sizeof(QuotaEntry),
                       kQuotaEntryTable);
        json_object_array_add(quotas, entry);
    }
    add_member(o, "quota_array", quotas);

    disk_group groups[DISK_GROUP_NUM];
    int group_count = 0;
    read_groups(QXDB_PATH, groups, &group_count);
    json_object *channels = json_object_new_array();
    // One channel text per stored group, in store order.
    for (int i = 0; i < group_count; ++i)
        json_object_array_add(channels, text_field(groups[i].channel, sizeof groups[i].channel));
    add_member(o, "channel", channels);

    disk disks[DISK_PORT_NUM];
    int disk_count = 0;
    read_disks(QXDB_PATH, disks, &disk_count);
    json_object *disk_groups = json_object_new_array();
    // Always DISK_PORT_NUM numbers: a stored row with a nonzero flag gives its group plus one, so
    // group 0 shows as 1, and 0 means no row or an unused one.
    for (int i = 0; i < DISK_PORT_NUM; ++i) {
        const int32_t g = i < disk_count && disks[i].flag != 0 ? disks[i].group + 1 : 0;
        json_object_array_add(disk_groups, json_object_new_int(g));
    }
    add_member(o, "disk", disk_groups);
    add_int(o, "max_chan", get_param_int(QXDB_PATH, "max_cameras", DEFAULT_MAX_CAMERAS));
    add_int(o, "group_enable", get_param_int(QXDB_PATH, "group_mode", 0));
    return ipc_reply_json(o);
}

Answer on_set_quota_info(const char *param)
{
    JsonPtr body = parse_object(param);
    // "enable" must be present; a missing "quota_array" leaves count at 0.
    if (!body || !has(body.get(), "enable"))
        return {};
    QuotaRecord rec;
    memset(&rec, 0, sizeof rec);
    rec.enable = get_int(body.get(), "enable");
    json_object *quotas = array_member(body.get(), "quota_array");
    // Null entries are skipped without taking a slot, so count is the number filled, capped at
    // QUOTA_ENTRIES; further entries are dropped.
    for (size_t i = 0; i < array_length(quotas) && rec.count < QUOTA_ENTRIES; ++i) {
        json_object *entry = element(quotas, i);
        if (entry == nullptr)
            continue;
        fields_from_json(entry, &rec.entries[rec.count++], kQuotaEntryTable);
    }
    return exchange(3530, &rec, sizeof rec, CGI_TEXT).answer;
}

int on_set_quota_info_cb(int count, const void *payload, uint32_t length)
{
    return answer_ok_or_error(count, payload, length);
}

// ---- /6210: disk groups ----

Answer on_set_group_info(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    int32_t mode = get_int(body.get(), "group_enable");
    if (mode != 0) {
        // The stored mode and notice 3442 change only when grouping was off, so a request moving
        // from one nonzero mode to another leaves the stored mode as it was.
        if (get_param_int(QXDB_PATH, "group_mode", 0) == 0) {
            set_param_int(QXDB_PATH, "group_mode", mode);
            ipc_notice(3442, mode);
        }
        disk_group groups[DISK_GROUP_NUM];
        int group_count = 0;
        read_groups(QXDB_PATH, groups, &group_count);
        json_object *channels = array_member(body.get(), "channel");
        // One notice per stored group at most; entries beyond are dropped.
        for (size_t i = 0; i < array_length(channels) && i < static_cast<size_t>(group_count); ++i) {
            if (element(channels, i) == nullptr)
                continue;
            GroupNotice n;
            memset(&n, 0, sizeof n);
            // Channel i is paired with stored group i by position; the notice carries that group's
            // id, the new channel text and the stored one as previous.
            n.id = groups[i].id;
            copy_text(n.channel, element_text(channels, i, ""));
            ipc_field_text(groups[i].channel, n.previous, sizeof n.previous);
            ipc_notice(3436, n);
        }
        // Sent once after the group notices, even when none was sent.
        ipc_notice(1307);
    } else {
        // Turning grouping off always stores 0 and notifies, even when it was already off.
        set_param_int(QXDB_PATH, "group_mode", 0);
        ipc_notice(3442, mode);
    }
    cgi_stop_ipc();
    return Answer::text("OK");
}

// ---- /6220 to /6222: automatic eSATA backup ----

Answer on_get_esata_auto_backup_info(const char *)
{
    esata_auto_backup rec;
    read_esata_auto_backup(QXDB_PATH, &rec);
    JsonPtr out(json_object_new_object());
    fields_to_json(out.get(), &rec, sizeof rec, kEsataBackupTable);
    return Answer::json(out.get());
}

Answer on_set_esata_auto_backup_info(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    // A nonzero "stopBackup" skips the store write; request 1316 is sent either way, unless the
    // store change fails, which returns an empty answer first.
    if (get_int(body.get(), "stopBackup") == 0) {
        esata_auto_backup rec;
        memset(&rec, 0, sizeof rec);
        // The record starts zeroed, so any member the body lacks is stored as 0 rather than kept.
        fields_from_json(body.get(), &rec, kEsataBackupTable);
        StoreTransaction tx(QXDB_PATH);
        write_esata_auto_backup(QXDB_PATH, &rec);
        if (!change_stored(tx))
            return {};
    }
    return exchange(1316, nullptr, 0, CGI_JSON).answer;
}

int on_set_esata_auto_backup_info_cb(int count, const void *payload, uint32_t length)
{
    return answer_int("result", count, payload, length);
}

Answer on_get_esata_auto_backup_status(const char *) { return exchange(1317, nullptr, 0, CGI_JSON).answer; }

int on_get_esata_auto_backup_status_cb(int count, const void *payload, uint32_t length)
{
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    BackupStatus r;
    ipc_get_record(payload, length, 0, &r);
    char percent[64];
    // The percentage goes out as text with one decimal, so 42.37 becomes "42.4".
    snprintf(percent, sizeof percent, "%.1f", static_cast<double>(r.percent));
    JsonPtr out(json_object_new_object());
    add_int(out.get(), "status", r.status);
    add_text(out.get(), "percent", percent);
    add_text_field(out.get(), "last_time", r.last_time);
    add_int(out.get(), "capacity", r.capacity);
    return ipc_reply_json(out.get());
}

// ---- /6223: the disk an export goes to ----

Answer on_get_export_disk_info(const char *) { return exchange(3457, nullptr, 0, CGI_JSON).answer; }

int on_get_export_disk_info_cb(int count, const void *payload, uint32_t length)
{
    JsonPtr out(json_object_new_object());
    // The first record of kind 5 wins and returns its port with result 0; with no such record, or
    // no records at all, only result -1 is sent.
    for (int i = 0; i < count; ++i) {
        ExportDisk d;
        ipc_get_record(payload, length, i, &d);
        if (d.kind == EXPORT_DISK_KIND) {
            add_int(out.get(), "port", d.port);
            add_int(out.get(), "result", 0);
            return ipc_reply_json(out.get());
        }
    }
    add_int(out.get(), "result", -1);
    return ipc_reply_json(out.get());
}

// ---- /6224 to /6227: eSATA format, backup status and stop, format progress ----

Answer on_format_esata_disk_web(const char *param)
{
    JsonPtr body = parse_object(param);
    // A missing body or a port outside 0..MAX_PORT gets a JSON error at once, with no daemon
    // request.
    if (!body || !int_or_zero_in(body.get(), "port", 0, MAX_PORT))
        return Answer::error(CGI_JSON);
    const int32_t port = get_int(body.get(), "port");
    return exchange(3535, &port, sizeof port, CGI_JSON).answer;
}

int on_format_esata_disk_web_cb(int count, const void *payload, uint32_t length)
{
    return answer_int("result", count, payload, length);
}

Answer on_cgi_get_auto_backup_status(const char *) { return exchange(3536, nullptr, 0, CGI_JSON).answer; }

int on_cgi_get_auto_backup_status_cb(int count, const void *payload, uint32_t length)
{
    return answer_int("status", count, payload, length);
}

Answer on_cgi_set_auto_backup_stop(const char *) { return exchange(3537, nullptr, 0, CGI_JSON).answer; }

int on_cgi_set_auto_backup_stop_cb(int count, const void *payload, uint32_t length)
{
    return answer_int("result", count, payload, length);
}

Answer on_cgi_get_format_info(const char *) { return exchange(3540, nullptr, 0, CGI_JSON).answer; }

int on_cgi_get_format_info_cb(int count, const void *payload, uint32_t length)
{
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    JsonPtr out(json_object_new_object());
    fields_to_json(out.get(), payload, length, kFormatProgressTable);
    return ipc_reply_json(out.get());
}

} // namespace storage
