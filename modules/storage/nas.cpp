// Network disks (NFS and SMB/CIFS shares): add, edit, delete and the search
// for a server's shares.

#include "modules/storage/storage.h"

#include "daemon/ipc.h"
#include "frontend/web_utils.h"
#include "json/fields.h"
#include "json/kit.h"
#include "modules/change.h"
#include "modules/storage/wire.h"
#include "modules/storage/wire_fields.h"
#include "platform/url.h"
#include "store/records/storage.h"
#include "store/store.h"

#include <cstring>
#include <utility>

namespace storage {

using namespace webjson;
namespace {

// Type codes as stored in a disk row; on add and delete every type other than 3 is logged as
// SMB/CIFS.
enum {
    TYPE_NFS = 3,
    TYPE_SMB = 10,
};

// A share credential: cut to its field first, then decoded in place (the
// decoded text is never longer).
void copy_credential(char (&field)[33], const char *text)
{
    // Cutting first means the length limit applies to the encoded text, not to the decoded
    // credential.
    copy_text(field, text);
    get_url_decode(field, field, sizeof field);
}

void send_nas_log(int64_t sub_type, int kind, int32_t port, const char *protocol, const char *address,
                  const char *directory)
{
    LogInfo log;
    // Port and the NAS log parameter go into the header; protocol, address and directory go into
    // the packed detail, zeroed first so unused bytes are 0.
    cgi_fill_log_info(&log, sub_type, LOG_PARAM_NAS, port);
    NasLogDetail detail;
    memset(&detail, 0, sizeof detail);
    copy_text(detail.protocol, protocol);
    copy_text(detail.address, address);
    copy_text(detail.directory, directory);
    qxfs_log_pack_detail(&log, kind, &detail, sizeof detail);
    cgi_send_log_info(&log);
}

// The first min(num, 33, length) entries of "port" that are there.
template <typename Take>
void each_listed_port(json_object *body, Take take)
{
    // A missing "port" array or a negative "num" yields no calls. A null element is skipped but
    // still counts, so take gets the array position i, which callers use to index their parallel
    // arrays.
    json_object *ports = array_member(body, "port");
    const int32_t num = get_int(body, "num");
    const size_t n = num < 0 ? 0 : static_cast<size_t>(num);
    for (size_t i = 0; i < n && i < NAS_LIST_PORTS && i < array_length(ports); ++i)
        if (element(ports, i) != nullptr)
            take(i, element_int(ports, i));
}

// What an add keeps of each written row so the log, written only after the daemon answers, can
// name it.
struct AddedShare {
    int32_t port;
    char address[64];
    char directory[128];
};

} // namespace

// ---- /6201: add network disks ----

Answer on_add_disk_nas(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    json_object *o = body.get();
    // A body without "type" adds NFS shares.
    const int32_t type = has(o, "type") ? get_int(o, "type") : TYPE_NFS;
    json_object *vendors = array_member(o, "vendor");
    json_object *addresses = array_member(o, "address");
    json_object *directories = array_member(o, "directory");
    json_object *users = array_member(o, "userName");
    json_object *passwords = array_member(o, "password");

    NasList list;
    memset(&list, 0, sizeof list);
    AddedShare added[NAS_LIST_PORTS];
    {
        StoreTransaction tx(QXDB_PATH);
        // Every row is written inside the transaction; if the store change fails, nothing is sent
        // to the daemon and nothing is logged.
        each_listed_port(o, [&](size_t i, int32_t port) {
            // A row outside the 36 ports would push a real one out of the list.
            if (!valid_port(port))
                return;
            disk rec;
            memset(&rec, 0, sizeof rec);
            rec.port = port;
            rec.flag = 1;
            rec.property = 1;
            rec.type = type;
            // Texts at position i of each array belong to the port at position i; a shorter array
            // gives empty text.
            copy_text(rec.vendor, element_text(vendors, i, ""));
            copy_text(rec.address, element_text(addresses, i, ""));
            copy_text(rec.directory, element_text(directories, i, ""));
            copy_credential(rec.userName, element_text(users, i, ""));
            copy_credential(rec.password, element_text(passwords, i, ""));
            write_disk(QXDB_PATH, &rec);
            // Only accepted ports take a slot, so added and list.ports stay aligned: ports [5, 99,
            // 6] give a list of 5 and 6 with count 2.
            AddedShare &a = added[list.count];
            a.port = port;
            memcpy(a.address, rec.address, sizeof a.address);
            memcpy(a.directory, rec.directory, sizeof a.directory);
            list.ports[list.count++] = port;
        });
        if (!change_stored(tx))
            return {};
    }
    IpcOutcome r = exchange(3507, &list, sizeof list, CGI_TEXT);
    // Logs follow only a daemon answer; otherwise its answer or error is returned as is, without
    // cgi_stop_ipc.
    if (r.done != IPC_ANSWERED)
        return std::move(r.answer);
    const char *protocol = type == TYPE_NFS ? "NFS" : "SMB/CIFS";
    for (int i = 0; i < list.count; ++i)
        send_nas_log(LOG_SUB_NAS_ADD, LOG_DETAIL_NAS, added[i].port, protocol, added[i].address, added[i].directory);
    cgi_stop_ipc();
    return std::move(r.answer);
}

// ---- /6203: edit a network disk ----

Answer on_edit_disk_nas(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    json_object *o = body.get();
    disk rec;
    // The row is rebuilt from the body alone, so any field the body omits is stored empty rather
    // than kept.
    memset(&rec, 0, sizeof rec);
    rec.port = get_int(o, "port");
    if (!valid_port(rec.port))
        return {};
    rec.flag = 1;
    rec.property = 1;
    rec.type = get_int(o, "type");
    copy_member_text(rec.vendor, o, "vendor", "");
    copy_member_text(rec.address, o, "address", "");
    copy_member_text(rec.directory, o, "directory", "");
    copy_credential(rec.userName, get_text(o, "userName", ""));
    copy_credential(rec.password, get_text(o, "password", ""));
    {
        StoreTransaction tx(QXDB_PATH);
        write_disk(QXDB_PATH, &rec);
        if (!change_stored(tx))
            return {};
    }
    IpcOutcome r = exchange(3439, &rec.port, sizeof rec.port, CGI_TEXT);
    if (r.done != IPC_ANSWERED)
        return std::move(r.answer);
    // Types other than 3 and 10 log an empty protocol.
    const char *protocol = rec.type == TYPE_NFS ? "NFS" : (rec.type == TYPE_SMB ? "SMB/CIFS" : "");
    send_nas_log(LOG_SUB_NAS_EDIT, LOG_DETAIL_NAS_EDIT, rec.port, protocol, rec.address, rec.directory);
    cgi_stop_ipc();
    return std::move(r.answer);
}

int on_update_disk_nas_cb(int count, const void *payload, uint32_t length)
{
    // With no record an error text is sent, and REPLY_MALFORMED is returned instead of that
    // reply's own result.
    if (count < 1) {
        ipc_reply_error(CGI_TEXT);
        return REPLY_MALFORMED;
    }
    JsonPtr out(json_object_new_object());
    add_int(out.get(), "status", 0);
    // "res" passes the daemon's first int32 through unchanged; "status" is always 0.
    add_int(out.get(), "res", ipc_read_i32(payload, length, 0));
    return ipc_reply_json(out.get());
}

// ---- /6200: delete network disks ----

Answer on_del_disk_nas(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    NasList list;
    memset(&list, 0, sizeof list);
    disk stored[NAS_LIST_PORTS];
    bool found[NAS_LIST_PORTS] = {};
    // Ports are sent as listed; each row is read before the daemon deletes the share so the log
    // can still name its address and directory.
    each_listed_port(body.get(), [&](size_t, int32_t port) {
        found[list.count] = read_disk(QXDB_PATH, &stored[list.count], port) == 0;
        list.ports[list.count++] = port;
    });
    IpcOutcome r = exchange(3508, &list, sizeof list, CGI_TEXT);
    if (r.done != IPC_ANSWERED)
        return std::move(r.answer);
    for (int i = 0; i < list.count; ++i) {
        // A port with no stored row is still sent in the list but not logged.
        if (!found[i])
            continue;
        const disk &rec = stored[i];
        char address[64], directory[128];
        ipc_field_text(rec.address, address, sizeof address);
        ipc_field_text(rec.directory, directory, sizeof directory);
        send_nas_log(LOG_SUB_NAS_DELETE, LOG_DETAIL_NAS, rec.port, rec.type == TYPE_NFS ? "NFS" : "SMB/CIFS", address,
                     directory);
    }
    cgi_stop_ipc();
    return std::move(r.answer);
}

int on_del_disk_nas_cb(int count, const void *payload, uint32_t length)
{
    if (count < 1) {
        ipc_reply_error(CGI_TEXT);
        return REPLY_MALFORMED;
    }
    return answer_ok_or_error(count, payload, length);
}

// ---- /6202: shares of a server ----

Answer on_search_disk_nas(const char *param)
{
    return exchange_body<ShareSearch>(param, 3440, kShareSearchTable, CGI_JSON);
}

int on_search_disk_nas_cb(int count, const void *payload, uint32_t length)
{
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    int32_t n = ipc_read_i32(payload, length, 0);
    // The count is clamped to 0..SHARE_PATHS, then reading stops at the first path starting past
    // the reply's end, so resultString can say "OK" while fewer paths are listed.
    n = n < 0 ? 0 : (n > SHARE_PATHS ? SHARE_PATHS : n);
    const size_t path_width = sizeof(ShareList::paths[0]);
    JsonPtr out(json_object_new_object());
    add_text(out.get(), "resultString", n > 0 ? "OK" : "NO");
    json_object *list = json_object_new_array();
    for (int32_t i = 0; i < n; ++i) {
        const size_t offset = offsetof(ShareList, paths) + static_cast<size_t>(i) * path_width;
        if (offset >= length)
            break; // the reply holds fewer paths than it counts
        // One byte wider than a path field so a path filling its whole width still ends in a
        // terminator.
        char path[sizeof(ShareList::paths[0]) + 1];
        ipc_read_text(payload, length, offset, path_width, path, sizeof path);
        json_object *entry = json_object_new_object();
        add_text(entry, "filePath", path);
        json_object_array_add(list, entry);
    }
    add_member(out.get(), "NAS", list);
    return ipc_reply_json(out.get());
}

} // namespace storage
