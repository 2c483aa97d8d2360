// Computed replies of the system module: the simulated device keeps a device
// log of every operation-log record it is sent, as a recorder does, and
// answers the log search, an entry's detail and the log export from it (the
// export as the binary file the web program turns into CSV). Camera
// upgrades answer for the channel they were asked about.

#include "tools/coresim/actions.h"

#include "daemon/ipc.h"
#include "modules/system/maint_wire.h"
#include "platform/paths.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Guards g_log, which keep_record appends to and select reads from on different connection
// threads.
std::mutex g_log_mu;
// Records in the order they arrived; the code here only appends to it.
std::vector<LogInfo> g_log;
// Atomic so that concurrent exports each get their own file number; the first export writes
// export_1.bin.
std::atomic<int> g_export_serial{0};

// Stores the record and sends nothing, returning true so that no built-in reply goes out either.
bool keep_record(const SimRequest &req, const SimSend &)
{
    // A payload too short to be a record is dropped, yet still counts as answered.
    if (req.length < sizeof(LogInfo))
        return true;
    LogInfo rec;
    memcpy(&rec, req.payload, sizeof rec);
    // The record's time is replaced with the simulator's clock at arrival, and time-range searches
    // compare against this value.
    rec.time = static_cast<uint32_t>(time(nullptr));
    std::lock_guard<std::mutex> lock(g_log_mu);
    g_log.push_back(rec);
    return true;
}

bool matches(const maint::LogSearch &s, const LogInfo &rec)
{
    // A search main type of 1 accepts every record's main type; any other value must match
    // exactly.
    if (s.main_type != 1 && rec.main_type != s.main_type)
        return false;
    // Start and end both 0 means no time filter; otherwise the range is inclusive at both ends.
    if ((s.start_time != 0 || s.end_time != 0) &&
        (static_cast<int64_t>(rec.time) < s.start_time || static_cast<int64_t>(rec.time) > s.end_time))
        return false;
    // The sub-type count is clamped to 0..LOG_SUB_TYPES_MAX, and an empty list matches no record,
    // so a zeroed search finds nothing.
    const int n = s.sub_count < 0 ? 0 : s.sub_count > maint::LOG_SUB_TYPES_MAX ? maint::LOG_SUB_TYPES_MAX : s.sub_count;
    for (int i = 0; i < n; ++i)
        if (s.sub_types[i] == 10 || s.sub_types[i] == rec.sub_type)
            return true;
    return false;
}

std::vector<LogInfo> select(const SimRequest &req)
{
    maint::LogSearch s;
    memset(&s, 0, sizeof s);
    // A short payload is zero-filled past its length, so the missing fields read as 0.
    memcpy(&s, req.payload, req.length < sizeof s ? req.length : sizeof s);
    std::vector<LogInfo> found;
    std::lock_guard<std::mutex> lock(g_log_mu);
    for (const LogInfo &rec : g_log)
        if (matches(s, rec))
            found.push_back(rec);
    return found;
}

// An offset past the payload's end reads as 0.
int32_t i32_at(const SimRequest &req, size_t offset)
{
    int32_t v = 0;
    if (req.payload && offset + sizeof v <= req.length)
        memcpy(&v, req.payload + offset, sizeof v);
    return v;
}

// Bounded by the field's size because a full field carries no terminating NUL.
template <size_t N>
std::string text_of(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

std::string describe(const LogInfo &rec)
{
    const std::string user = text_of(rec.user_name), addr = text_of(rec.client_addr);
    char text[256];
    // A record with sub type 5, parameter 2, and an empty address gives "Operation 5 (parameter 2)
    // by admin from -".
    snprintf(text, sizeof text, "Operation %lld (parameter %d) by %s from %s", static_cast<long long>(rec.sub_type),
             rec.param_type, user.empty() ? "-" : user.c_str(), addr.empty() ? "-" : addr.c_str());
    return text;
}

bool search_log(const SimRequest &req, const SimSend &send)
{
    const std::vector<LogInfo> found = select(req);
    const int32_t page = i32_at(req, offsetof(maint::LogSearch, page));
    // Pages count from 1, and page 0 or 1 both start at the first match: page 3 starts at index 2
    // * LOG_PAGE_ENTRIES.
    const size_t first = static_cast<size_t>(page > 1 ? page - 1 : 0) * maint::LOG_PAGE_ENTRIES;
    // Because the reply is shared, reply_mu stays held through send so that one client's page is
    // not overwritten mid-send.
    static maint::LogSearchReply reply; // 67 KB: not on a connection thread's stack
    static std::mutex reply_mu;
    std::lock_guard<std::mutex> lock(reply_mu);
    memset(&reply, 0, sizeof reply);
    // total counts all matches, while num counts only the entries of this page.
    reply.total = static_cast<int32_t>(found.size());
    for (size_t i = first; i < found.size() && reply.num < maint::LOG_PAGE_ENTRIES; ++i)
        reply.entries[reply.num++] = found[i];
    send(req.code + 5000, &reply, sizeof reply);
    return true;
}

bool export_log(const SimRequest &req, const SimSend &send)
{
    const std::vector<LogInfo> found = select(req);
    maint::LogExportReply reply;
    memset(&reply, 0, sizeof reply);
    snprintf(reply.path, sizeof reply.path, "/tmp/log/export_%d.bin", ++g_export_serial);
    mkdir(dev_path("/tmp/log").c_str(), 0755);
    FILE *f = fopen(dev_path(reply.path).c_str(), "wb");
    if (f) {
        const int32_t count = static_cast<int32_t>(found.size());
        // File layout: a 32-bit count, then for each record its LogInfo followed by a
        // LOG_EXPORT_TEXT-byte text zero-padded after the description.
        fwrite(&count, sizeof count, 1, f);
        static char text[maint::LOG_EXPORT_TEXT];
        for (const LogInfo &rec : found) {
            memset(text, 0, sizeof text);
            snprintf(text, sizeof text, "%s", describe(rec).c_str());
            fwrite(&rec, sizeof rec, 1, f);
            fwrite(text, sizeof text, 1, f);
        }
        // A failed close is reported as result -1, just as a failed open is.
        reply.result = fclose(f) == 0 ? 0 : -1;
    } else {
        reply.result = -1;
    }
    send(req.code + 5000, &reply, sizeof reply);
    return true;
}

bool log_detail(const SimRequest &req, const SimSend &send)
{
    LogInfo rec;
    memset(&rec, 0, sizeof rec);
    // The payload is the entry itself; a shorter payload is zero-filled.
    memcpy(&rec, req.payload, req.length < sizeof rec ? req.length : sizeof rec);
    const std::string text = describe(rec);
    // The text is sent with its terminating NUL, so its length is size() + 1.
    send(req.code + 5000, text.c_str(), static_cast<uint32_t>(text.size() + 1));
    return true;
}

bool upgrade_camera(const SimRequest &req, const SimSend &send)
{
    // Echoes the first 32-bit value of the payload as the channel, with 0 in the second field.
    maint::CameraUpgradeResult result{i32_at(req, 0), 0};
    send(req.code + 5000, &result, sizeof result);
    return true;
}

} // namespace

// Both log codes go to the same keeper, so every operation-log record sent under either code is
// kept.
CORESIM_ACTION(CGI_LOG_CODE, keep_record);
CORESIM_ACTION(CGI_LOG_MASK_CODE, keep_record);
CORESIM_ACTION(3495, search_log);
CORESIM_ACTION(3494, export_log);
CORESIM_ACTION(3488, log_detail);
CORESIM_ACTION(3350, upgrade_camera);
