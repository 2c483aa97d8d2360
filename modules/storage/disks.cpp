// Disks: the merged disk list, disk properties, formatting, RAID arrays and
// hot spares, the RAID and recycle modes, SMART self-evaluation and the
// removal of a disk.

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

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace storage {

using namespace webjson;
namespace {

// Codes shared with the daemon and the store: types 3, 4 and 10 pick the share, array and local
// paths in on_remove_disk, array ids run 10 to 15 on creation and 10 to 16 on removal, and
// CREDENTIAL_CHARS bounds what is read of a stored user name or password.
enum {
    TYPE_NFS = 3,
    TYPE_RAID = 4,
    TYPE_SMB = 10,
    STATE_NOT_REPORTED = 2, // a stored network disk the daemon does not report
    RAID_ID_MIN = 10,
    RAID_ID_MAX = 15,
    RAID_REMOVE_MAX = 16,
    CREDENTIAL_CHARS = 32,
    ENCODED_SIZE = 128,
};

// The whole text as a decimal number (surrounding blanks allowed).
bool text_number(const char *text, int32_t *out)
{
    // A null text is refused before strtol could read it.
    if (text == nullptr)
        return false;
    // errno is cleared because strtol sets it only on overflow; a stale ERANGE left from earlier
    // would otherwise reject a good number.
    errno = 0;
    char *end = nullptr;
    const long v = strtol(text, &end, 10);
    // end == text means no digits, so "" or "abc" fail; the range test matters where long is
    // 64-bit, where "3000000000" parses but exceeds INT32_MAX. Leading blanks are already skipped
    // by strtol.
    if (end == text || errno != 0 || v < INT32_MIN || v > INT32_MAX)
        return false;
    // Trailing blanks are allowed, so "12\r\n" gives 12, while "12x" stops on 'x' and is refused
    // below.
    while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n')
        ++end;
    if (*end != '\0')
        return false;
    *out = static_cast<int32_t>(v);
    return true;
}

// Joins the two 32-bit halves and shifts right by 20, dividing by 1,048,576 with truncation: a
// joined value of 3,221,225,472 gives 3072, and anything below 1,048,576 gives 0.
int32_t mib(uint32_t lo, uint32_t hi) { return static_cast<int32_t>(join64(lo, hi) >> 20); }

// One port of the merged list: the daemon's record, with texts and
// credentials the store may replace (its directory is the wider one). Room
// for a whole field of either side without a terminator.
struct DiskSlot {
    // Set once a daemon record or a stored row claims this port; only used slots reach the JSON
    // list.
    bool used;
    DiskInfo info;
    char vendor[sizeof(DiskInfo::vendor) + 1];
    char address[sizeof(DiskInfo::address) + 1];
    char directory[sizeof(disk::directory) + 1];
    char userName[sizeof(DiskInfo::userName) + 1];
    char password[sizeof(DiskInfo::password) + 1];
};

// Used for the user name and password only; every other text of a disk goes out unencoded.
void add_encoded(json_object *o, const char *key, const char *text)
{
    char encoded[ENCODED_SIZE];
    get_url_encode(text, encoded, sizeof encoded);
    add_text(o, key, encoded);
}

json_object *disk_json(const DiskSlot &s)
{
    const DiskInfo &d = s.info;
    // Member ports are bit numbers; anything outside 1..31 has no bit.
    uint32_t members = 0;
    // raid_count is clamped to 0..RAID_MEMBERS so the loop stays inside raid_ports; the unclamped
    // count is still reported as raid_sata_cnt.
    const int listed = d.raid_count < 0 ? 0 : (d.raid_count > RAID_MEMBERS ? RAID_MEMBERS : d.raid_count);
    // Each listed port p sets bit p, so members 2 and 5 give 0x24 (36); ports 0 and above 31 leave
    // no bit.
    for (int i = 0; i < listed; ++i)
        if (d.raid_ports[i] >= 1 && d.raid_ports[i] <= 31)
            members |= 1u << d.raid_ports[i];

    json_object *o = json_object_new_object();
    add_int(o, "portId", d.port);
    add_text(o, "vendorName", s.vendor);
    add_text(o, "address", s.address);
    add_text(o, "directory", s.directory);
    // Each size is its 64-bit count divided by 2^20, as mib computes it.
    add_int(o, "totalSize", mib(d.total_lo, d.total_hi));
    add_int(o, "usedSize", mib(d.used_lo, d.used_hi));
    add_int(o, "freeSize", mib(d.free_lo, d.free_hi));
    add_int(o, "hddType", d.type);
    add_int(o, "state", d.state);
    add_int(o, "group", d.group);
    add_int(o, "property", d.property);
    add_int(o, "bUsable", d.usable);
    add_int(o, "raid_id", d.port);
    add_int(o, "raid_level", d.raid_level);
    add_int(o, "raid_state", d.raid_state);
    add_int(o, "raid_progress", d.raid_progress);
    add_int(o, "raid_sata_cnt", d.raid_count);
    add_int(o, "raid_task", d.raid_progress);
    add_encoded(o, "userName", s.userName);
    add_encoded(o, "password", s.password);
    // Sent as a 64-bit integer so a mask with bit 31 set (port 31) stays positive instead of
    // turning negative as an int32.
    add_int64(o, "raid_sata_port", members);
    return o;
}

// Texts and credentials of a stored network disk over a slot.
void take_store_texts(DiskSlot &s, const disk &rec)
{
    // Only these three texts come from the row; for a port the daemon reported, its numbers stay
    // in the slot.
    ipc_field_text(rec.vendor, s.vendor, sizeof s.vendor);
    ipc_field_text(rec.address, s.address, sizeof s.address);
    ipc_field_text(rec.directory, s.directory, sizeof s.directory);
}

void take_store_credentials(DiskSlot &s, const disk &rec)
{
    // At most CREDENTIAL_CHARS characters are read from the start of each stored field, into slot
    // buffers that always keep room for a terminator.
    ipc_read_text(rec.userName, sizeof rec.userName, 0, CREDENTIAL_CHARS, s.userName, sizeof s.userName);
    ipc_read_text(rec.password, sizeof rec.password, 0, CREDENTIAL_CHARS, s.password, sizeof s.password);
}

// Sends the whole RaidRequest and keeps only the answer; the reply text itself is produced by the
// callback the reply table routes to.
Answer send_raid_request(int code, const RaidRequest &req) { return exchange(code, &req, sizeof req, CGI_TEXT).answer; }

// Absent numbers read as 0; only "enable" must be there.
constexpr MemberRule kRaidRules[] = {
    zero_or_int("id", RAID_ID_MIN, RAID_ID_MAX), present("enable"),
    zero_or_int("sata_port", 0, INT32_MAX),      zero_or_int("sata_cnt", 0, INT32_MAX),
    zero_or_int("level", 0, INT32_MAX),
};

} // namespace

// The reply's first int32 decides: 0 gives "OK", any other value "Error"; with no record at all an
// error reply is sent instead.
int answer_ok_or_error(int count, const void *payload, uint32_t length)
{
    if (count < 1)
        return ipc_reply_error(CGI_TEXT);
    return ipc_reply_text(ipc_read_i32(payload, length, 0) == 0 ? "OK" : "Error");
}

// ---- /6100: the disk list ----

Answer on_get_disk_info(const char *) { return exchange(3433, nullptr, 0, CGI_JSON).answer; }

// Builds the disk list in two passes, daemon records first and stored rows over them, then emits
// the used slots in port order.
int on_get_storage_info_cb(int count, const void *payload, uint32_t length)
{
    // Static keeps the DISK_SLOTS array off the stack; zeroing it on each call keeps slots from an
    // earlier reply out of this one.
    static DiskSlot slots[DISK_SLOTS];
    memset(slots, 0, sizeof slots);
    for (int i = 0; i < count; ++i) {
        DiskInfo d;
        // Records with an invalid port are dropped; a valid port p lands in slot p-1, so a later
        // record for the same port replaces an earlier one.
        ipc_get_record(payload, length, i, &d);
        if (!valid_port(d.port))
            continue;
        DiskSlot &s = slots[d.port - 1];
        s.used = true;
        s.info = d;
        ipc_field_text(d.vendor, s.vendor, sizeof s.vendor);
        ipc_field_text(d.address, s.address, sizeof s.address);
        ipc_field_text(d.directory, s.directory, sizeof s.directory);
        ipc_field_text(d.userName, s.userName, sizeof s.userName);
        ipc_field_text(d.password, s.password, sizeof s.password);
    }

    disk stored[DISK_PORT_NUM];
    int stored_count = 0;
    read_disks(QXDB_PATH, stored, &stored_count);
    for (int i = 0; i < stored_count; ++i) {
        const disk &rec = stored[i];
        // Only rows with flag 1 take part. For a port the daemon also reported as NFS or SMB the
        // row replaces texts and credentials; a reported local disk or array keeps the daemon's.
        if (rec.flag != 1 || !valid_port(rec.port))
            continue;
        DiskSlot &s = slots[rec.port - 1];
        if (s.used) {
            // The daemon knows better what a local disk or array is.
            if (s.info.type != TYPE_NFS && s.info.type != TYPE_SMB)
                continue;
        } else {
            // A stored row the daemon did not mention becomes a fresh slot with zero sizes and
            // state STATE_NOT_REPORTED; its texts and credentials come from the row just below.
            memset(&s, 0, sizeof s);
            s.used = true;
            s.info.port = rec.port;
            s.info.type = rec.type;
            s.info.group = rec.group;
            s.info.property = rec.property;
            s.info.state = STATE_NOT_REPORTED;
        }
        take_store_texts(s, rec);
        take_store_credentials(s, rec);
    }

    JsonPtr out(json_object_new_object());
    json_object *list = json_object_new_array();
    for (const DiskSlot &s : slots)
        if (s.used)
            json_object_array_add(list, disk_json(s));
    // "OK" as soon as the daemon sent any record, even one with a bad port, or any slot was
    // filled; "NO" only when both sides are empty.
    const bool any = count > 0 || json_object_array_length(list) > 0;
    add_text(out.get(), "resultString", any ? "OK" : "NO");
    add_int(out.get(), "esataType", get_param_int(QXDB_PATH, "esata_type", 0));
    add_member(out.get(), "HDD", list);
    add_int(out.get(), "maxDiskNum", DISK_SLOTS);
    return ipc_reply_json(out.get());
}

// ---- /6101: property and group of a disk ----

Answer on_set_disk_info(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    DiskPropertyNotice notice;
    memset(&notice, 0, sizeof notice);
    fields_from_json(body.get(), &notice, kDiskPropertyTable);
    // The page sends the "portId" of the disk list, the daemon's port: the
    // store row, the notice and the log record all name that one disk. There
    // is no disk 0 (its row would be refused); the page's own check ends
    // below 36.
    if (notice.port < 1 || notice.port >= DISK_SLOTS || (notice.property != 0 && notice.property != 1))
        return {};
    {
        // Reading the row first means only property and group change; a failed store change
        // returns before the notice, so neither the daemon nor the log hears of it.
        StoreTransaction tx(QXDB_PATH);
        disk rec;
        read_disk(QXDB_PATH, &rec, notice.port);
        rec.property = notice.property;
        rec.group = notice.group;
        write_disk(QXDB_PATH, &rec);
        if (!change_stored(tx))
            return {};
    }
    ipc_notice(3435, notice);
    cgi_log_operation(LOG_SUB_SETTINGS, LOG_PARAM_DISK, notice.port, on_storage_ipc_callback);
    cgi_stop_ipc();
    return Answer::text("OK");
}

// ---- /6102, /6103: formatting ----

Answer on_format_disk(const char *param)
{
    int32_t port = 0;
    // Accepts ports 0 to MAX_PORT, sent as a raw int32.
    if (!text_number(param, &port) || port < 0 || port > MAX_PORT)
        return {};
    IpcOutcome r = exchange(3434, &port, sizeof port, CGI_JSON);

    LogInfo log;
    cgi_fill_log_info(&log, LOG_SUB_FORMAT, LOG_PARAM_NONE, port);
    FormatLogDetail detail;
    memset(&detail, 0, sizeof detail);
    detail.port = port;
    // The log records 1 only when the callback saw result 0 and returned REPLY_FORMATTED; every
    // other outcome logs -1, and the log is sent in every case.
    detail.result = r.done == REPLY_FORMATTED ? 1 : -1;
    qxfs_log_pack_detail(&log, LOG_DETAIL_FORMAT, &detail, sizeof detail);
    cgi_send_log_info(&log);
    cgi_stop_ipc();
    return std::move(r.answer);
}

int on_format_disk_cb(int count, const void *payload, uint32_t length)
{
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    // Result 0 returns REPLY_FORMATTED rather than the reply's own status so on_format_disk can
    // tell a finished format from the other texts.
    switch (ipc_read_i32(payload, length, 0)) {
    case 0:
        ipc_reply_text("OK");
        return REPLY_FORMATTED;
    case 1:
        return ipc_reply_text("USING");
    case -1:
        return ipc_reply_text("ERROR FORMAT");
    case -3:
        return ipc_reply_text("NAS LOW CAP");
    default:
        // An unknown outcome would otherwise hold the request for the
        // format's whole ten-minute budget.
        return ipc_reply_error(CGI_JSON);
    }
}

Answer on_get_format_progress(const char *param)
{
    int32_t port = 0;
    // Only the port is checked (0 to 16); nothing is asked of the daemon and the answer is always
    // "OK".
    if (!text_number(param, &port) || port < 0 || port > 16)
        return {};
    return Answer::text("OK");
}

// ---- /6104 to /6107: RAID arrays and hot spares ----

Answer on_create_raid(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    json_object *o = body.get();
    // The body is checked against kRaidRules before any field is read; a failing body gets an
    // empty answer.
    if (!members_ok(o, kRaidRules))
        return {};
    const int32_t id = get_int(o, "id");
    const int32_t mask = get_int(o, "sata_port");
    RaidRequest req;
    memset(&req, 0, sizeof req);
    req.id = id;
    req.enable = get_int(o, "enable");
    req.level = get_int(o, "level");
    // Bit b of sata_port lists port b, low bits first: sata_port 6 gives ports 1 and 2 with count
    // 2. Bits at RAID_MEMBERS and above are ignored.
    for (int bit = 0; bit < RAID_MEMBERS; ++bit)
        if (mask & (1 << bit))
            req.ports[req.count++] = bit;
    return send_raid_request(3420, req);
}

Answer on_remove_raid(const char *param)
{
    // The parameter is a bare JSON value such as 12, not an object.
    JsonPtr value = parse(param);
    if (!value)
        return {};
    const int32_t id = json_object_get_int(value.get());
    // Ids 10 to 16 pass; anything else is refused before a request is built.
    if (id < RAID_ID_MIN || id > RAID_REMOVE_MAX)
        return {};
    RaidRequest req;
    memset(&req, 0, sizeof req);
    req.id = id;
    return send_raid_request(3421, req);
}

Answer on_set_hot_space(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    const int32_t port = get_int(body.get(), "port");
    // A nonzero "hotflag" sends the port with request 3423, zero or absent with 3424.
    return exchange(get_int(body.get(), "hotflag") != 0 ? 3423 : 3424, &port, sizeof port, CGI_TEXT).answer;
}

Answer on_rebuild_raid(const char *param)
{
    return exchange_body<RebuildRequest>(param, 3425, kRebuildTable, CGI_TEXT);
}

// ---- /6108, /6109: RAID mode ----

Answer on_get_raid_mode(const char *)
{
    char text[16];
    // An unset raidmode reads as 0.
    snprintf(text, sizeof text, "%d", get_param_int(QXDB_PATH, "raidmode", 0));
    return Answer::text(text);
}

Answer on_set_raid_mode(const char *param)
{
    // A null parameter reads as empty text, and any value other than 1, such as "abc" or "2", is
    // stored as 0.
    const int mode = atoi(param ? param : "");
    set_param_int(QXDB_PATH, "raidmode", mode == 1 ? 1 : 0);
    return Answer::text("OK");
}

// ---- /6204, /6205: recycle mode ----

Answer on_set_recycle_mode(const char *param)
{
    return exchange_body<RecycleMode>(param, 3475, kRecycleTable, CGI_JSON);
}

int on_set_recycle_cb(int, const void *, uint32_t)
{
    JsonPtr out(json_object_new_object());
    add_text(out.get(), "status", "OK");
    return ipc_reply_json(out.get());
}

Answer on_get_recycle_mode(const char *)
{
    // The request carries one int32 zero as its payload.
    const int32_t zero = 0;
    return exchange(3431, &zero, sizeof zero, CGI_JSON).answer;
}

int on_get_recycle_mode_cb(int count, const void *payload, uint32_t length)
{
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    JsonPtr out(json_object_new_object());
    fields_to_json(out.get(), payload, length, kRecycleTable);
    return ipc_reply_json(out.get());
}

// ---- /6206: SMART self-evaluation ----

Answer on_get_smart_attr(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    json_object *ports = array_member(body.get(), "port");
    const int32_t num = get_int(body.get(), "num");
    // A negative "num" asks for nothing; the loop also ends at the array's end, so num 5 with
    // three ports reads three.
    const size_t n = num < 0 ? 0 : static_cast<size_t>(num);
    bool found = false;
    int32_t port = 0;
    // Each present entry overwrites port, so for ports [2, null, 7] the request is sent for 7
    // alone.
    for (size_t i = 0; i < n && i < array_length(ports); ++i) {
        if (element(ports, i) == nullptr)
            continue;
        port = element_int(ports, i);
        found = true;
    }
    // Without a port read there is nothing to ask: port 0 is no disk.
    if (!found)
        return {};
    return exchange(3403, &port, sizeof port, CGI_JSON).answer;
}

int on_get_smart_attr_cb(int count, const void *payload, uint32_t length)
{
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    SmartReply r;
    ipc_get_record(payload, length, 0, &r);
    char text[sizeof r.evaluation + 1];
    ipc_field_text(r.evaluation, text, sizeof text);
    JsonPtr out(json_object_new_object());
    // Only an evaluation text containing PASSED reports 1; any other text, empty included, reports
    // 0.
    add_int(out.get(), "selfEvaluation", strstr(text, "PASSED") != nullptr ? 1 : 0);
    return ipc_reply_json(out.get());
}

// ---- /6207: removing a disk ----

Answer on_remove_disk(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    const int32_t port = get_int(body.get(), "port");
    const int32_t type = get_int(body.get(), "hddType");
    // Network disks go out as a one-port delete list and return at once, skipping the removal log
    // and cgi_stop_ipc below.
    if (type == TYPE_NFS || type == TYPE_SMB) {
        NasList list;
        memset(&list, 0, sizeof list);
        list.count = 1;
        list.ports[0] = port;
        return exchange(3508, &list, sizeof list, CGI_TEXT).answer;
    }
    Answer answer;
    if (type == TYPE_RAID) {
        RaidRequest req;
        memset(&req, 0, sizeof req);
        // For an array the port field carries the array id.
        req.id = port;
        answer = send_raid_request(3421, req);
    } else {
        // The store row written afterwards must be one of the 36 ports.
        if (!valid_port(port))
            return {};
        answer = exchange(3496, &port, sizeof port, CGI_TEXT).answer;
        // After the daemon call the port's row is replaced by a zeroed record with property 1;
        // with flag 0 it no longer joins the merged list, and its other stored fields are cleared.
        StoreTransaction tx(QXDB_PATH);
        disk rec;
        memset(&rec, 0, sizeof rec);
        rec.port = port;
        rec.property = 1;
        write_disk(QXDB_PATH, &rec);
        // The daemon has removed the disk and its answer stands; a row the
        // store did not reset is only traced.
        (void)change_stored(tx);
    }
    // Logged for arrays and local disks whatever the daemon answered.
    cgi_log_operation(LOG_SUB_REMOVE_DISK, LOG_PARAM_NONE, port);
    cgi_stop_ipc();
    return answer;
}

} // namespace storage
