// The device log: its type catalogue in the browser's language, the paged
// search, one entry's detail text, and the export as a CSV download
// streamed from the daemon's export file.

#include "modules/system/maint_wire.h"
#include "modules/system/system.h"

#include "frontend/cgi.h"
#include "frontend/web_utils.h"
#include "json/kit.h"
#include "platform/net_query.h"
#include "platform/paths.h"
#include "platform/trans.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace webjson;

namespace {

const char kExportMarkerDir[] = "/tmp/log";
const char kExportMarker[] = "/tmp/log/log_web";

enum { LOG_MAIN_EVENT = 2, LOG_SUB_ALL = 10, LOG_NAME_SIZE = 128 };

// What the search and export reply handlers need of their request: the
// exchange's context.
struct LogQuery {
    char language[32];
    int page;
    int main_type;
};

// The query a reply answers; an empty one for a reply fed without a request.
const LogQuery &answered_query()
{
    static const LogQuery none{};
    const LogQuery *query = ipc_exchange_context_as<LogQuery>();
    return query ? *query : none;
}

// The translation number of a main type's name.
int main_type_index(int main_type)
{
    switch (main_type) {
    case 1:
        return 1;
    case 2:
        return 2;
    case 4:
        return 3;
    case 8:
        return 4;
    case 32:
        return 5;
    case 64:
        return 6;
    default:
        return 0;
    }
}

const char *export_name(int main_type)
{
    switch (main_type_index(main_type)) {
    case 2:
        return "Event";
    case 3:
        return "Operation";
    case 4:
        return "Information";
    case 5:
        return "Exception";
    case 6:
        return "Debug";
    default:
        return "All";
    }
}

struct Name {
    char text[LOG_NAME_SIZE];
};

Name name_of(int64_t number)
{
    Name n{};
    if (number > 0 && number <= INT32_MAX)
        trans_get_value(static_cast<int>(number), n.text, sizeof n.text);
    return n;
}

void open_names(const char *language, size_t limit)
{
    char lang[32];
    snprintf(lang, sizeof lang, "%.*s", static_cast<int>(limit), language ? language : "");
    trans_init(lang);
}

void add_type(json_object *list, int key)
{
    json_object *o = json_object_new_object();
    add_int(o, "key", key);
    add_text(o, "name", name_of(key).text);
    json_object_array_add(list, o);
}

void add_range(json_object *list, int from, int to)
{
    for (int k = from; k <= to; ++k)
        add_type(list, k);
}

void add_sub_types(json_object *list, int main_type, bool oem90)
{
    add_type(list, LOG_SUB_ALL);
    switch (main_type) {
    case 2:
        for (int k = 11; k <= 36; ++k)
            if (k != 31 && k != 32 && ((k != 15 && k != 16) || oem90))
                add_type(list, k);
        add_range(list, 38, 41);
        add_type(list, 37);
        add_type(list, 42);
        add_range(list, 43, 44);
        break;
    case 4:
        add_range(list, 101, 143);
        add_range(list, LOG_SUB_RESTART, LOG_SUB_TIME);
        break;
    case 8:
        for (int k = 500; k <= 519; ++k)
            if (k < 507 || k > 510)
                add_type(list, k);
        break;
    case 32:
        for (int k = 400; k <= 412; ++k)
            if (k != 408)
                add_type(list, k);
        break;
    case 64:
        add_range(list, 600, 603);
        break;
    default:
        break;
    }
}

// The members every search and export must carry, in the order they are
// looked at; a search also needs a first sub type above the "all" range.
constexpr MemberRule kSearchRules[] = {
    present("language"), int_rule("mainType", 1, 64), present("startTime"), present("endTime"), present("curPageNum"),
};

int32_t local_time(const char *text, const char *format)
{
    struct tm tm;
    memset(&tm, 0, sizeof tm);
    if (!text || !strptime(text, format, &tm))
        return 0;
    tm.tm_isdst = -1; // the system decides on daylight saving
    return static_cast<int32_t>(mktime(&tm));
}

void time_text(uint32_t seconds, char *out, size_t size)
{
    const time_t t = static_cast<time_t>(seconds);
    struct tm lt;
    memset(&lt, 0, sizeof lt);
    localtime_r(&t, &lt);
    snprintf(out, size, "%4d-%02d-%02d %02d:%02d:%02d", lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour,
             lt.tm_min, lt.tm_sec);
}

// The client address as the log shows it: an IPv4-mapped address as the
// plain IPv4 one, any other without its zone.
std::string shown_address(const LogInfo &rec)
{
    char addr[sizeof rec.client_addr + 1];
    ipc_field_text(rec.client_addr, addr, sizeof addr);
    std::string a(addr);
    if (a.compare(0, 7, "::ffff:") == 0 && a.find('.') != std::string::npos)
        return a.substr(7);
    return a.substr(0, a.find('%'));
}

std::string field_text(const char *field, size_t width) { return std::string(field, strnlen(field, width)); }

// The common part of a search and an export: times in the given form, the
// type, and the remembered language. False, with nothing filled, when the
// request lacks what every search carries.
bool fill_search(json_object *o, maint::LogSearch *s, const char *time_format, LogQuery &query)
{
    json_object *subs = array_member(o, "subTypeArr");
    if (!members_ok(o, kSearchRules) || !element(subs, 0) || element_int(subs, 0) <= 9)
        return false;
    memset(s, 0, sizeof *s);
    s->start_time = local_time(get_text(o, "startTime", ""), time_format);
    s->end_time = local_time(get_text(o, "endTime", ""), time_format);
    s->main_type = get_int(o, "mainType");
    snprintf(query.language, sizeof query.language, "%s", get_text(o, "language", NULL_TEXT));
    return true;
}

void add_sub_type(maint::LogSearch *s, int64_t sub)
{
    if (s->sub_count < maint::LOG_SUB_TYPES_MAX)
        s->sub_types[s->sub_count++] = sub;
}

void add_entry(json_object *log, int no, const LogInfo &rec)
{
    json_object *e = json_object_new_object();
    add_int(e, "no", no);
    add_int(e, "mainTypeValue", rec.main_type);
    add_text(e, "mainType", name_of(main_type_index(rec.main_type)).text);
    add_int64(e, "subTypeValue", rec.sub_type);
    add_text(e, "subType", name_of(rec.sub_type).text);
    add_int64(e, "pts", rec.time);
    char when[64];
    time_text(rec.time, when, sizeof when);
    add_text(e, "ptc", when);
    add_int(e, "parameterValue", rec.param_type);
    add_text(e, "parameter", name_of(rec.param_type).text);
    add_int(e, "remote", rec.remote);
    add_int(e, "chanNo", rec.channel);
    add_int(e, "disk", log_channo_is_disk(rec.main_type, &rec, rec.sub_type));
    add_int(e, "size", rec.detail_size);
    add_text_field(e, "detail", rec.detail, sizeof rec.detail);
    json_object *detail2 = json_object_new_array();
    for (size_t i = 0; i < sizeof rec.detail; i += 4) {
        const uint32_t v = static_cast<uint32_t>(rec.detail[i]) << 24 | static_cast<uint32_t>(rec.detail[i + 1]) << 16 |
                           static_cast<uint32_t>(rec.detail[i + 2]) << 8 | rec.detail[i + 3];
        json_object_array_add(detail2, json_object_new_int(static_cast<int32_t>(v)));
    }
    add_member(e, "detail2", detail2);
    add_text(e, "ip", shown_address(rec).c_str());
    add_text_field(e, "user", rec.user_name);
    json_object_array_add(log, e);
}

// ---- the export's CSV ----

void csv_head(FILE *out, int main_type)
{
    char mac[64] = "";
    read_mac_conf(mac, sizeof mac);
    const time_t now = time(nullptr);
    struct tm lt;
    localtime_r(&now, &lt);
    fputs("Content-Type:application/octet-stream\r\n", out);
    fprintf(out, "Content-Disposition: attachment; filename= %s_log_%s_%4d%02d%02d%02d%02d%02d.csv\r\n\r\n",
            export_name(main_type), mac, lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min,
            lt.tm_sec);
    fputs("Number,Time,Main,Sub,Parameter,User,Ip,Channel,Log information,\r\n", out);
    fflush(out);
}

void csv_row(FILE *out, int number, const LogInfo &rec, const char *info)
{
    char when[64];
    time_text(rec.time, when, sizeof when);
    const Name main_name = name_of(main_type_index(rec.main_type));
    const Name sub_name = name_of(rec.sub_type);
    const Name param_name = name_of(rec.param_type);
    const std::string user = field_text(rec.user_name, sizeof rec.user_name);
    // Fields are not escaped: the log's readers take them as they are.
    fprintf(out, "%d,%s,%s,%s,%s,%s,%s,%d,\"%s\",\r\n", number, when, main_name.text, sub_name.text,
            param_name.text[0] ? param_name.text : "N/A", user.c_str(), shown_address(rec).c_str(), rec.channel,
            info[0] ? info : "N/A");
    fflush(out);
}

// A path the daemon names is used only when it is absolute and has no ".."
// component: whatever the reply holds, nothing outside the device is read
// or deleted.
bool plain_device_path(const char *path)
{
    if (path[0] != '/')
        return false;
    for (const char *p = path; (p = strstr(p, "..")) != nullptr; p += 2)
        if (p[-1] == '/' && (p[2] == '/' || p[2] == '\0'))
            return false;
    return true;
}

// Streams the entries of the daemon's export file, one row as each is read:
// a large export never sits in memory.
void csv_rows(FILE *out, const std::string &file)
{
    FILE *in = fopen(file.c_str(), "rb");
    if (!in)
        return;
    int32_t count = 0;
    if (fread(&count, sizeof count, 1, in) == 1) {
        static char info[maint::LOG_EXPORT_TEXT + 1];
        for (int32_t i = 0; i < count; ++i) {
            LogInfo rec;
            if (fread(&rec, sizeof rec, 1, in) != 1 || fread(info, maint::LOG_EXPORT_TEXT, 1, in) != 1)
                break;
            info[maint::LOG_EXPORT_TEXT] = '\0';
            csv_row(out, i + 1, rec, info);
        }
    }
    fclose(in);
}

} // namespace

int log_channo_is_disk(int main_type, const LogInfo *record, int64_t sub_type)
{
    if (!record)
        return 0;
    if (main_type == LOG_MAIN_OPERATION)
        return sub_type == LOG_SUB_FORMAT || (sub_type >= LOG_SUB_NAS_ADD && sub_type <= LOG_SUB_NAS_EDIT) ||
               record->param_type == LOG_PARAM_DISK;
    // Disk full, disk error and no disk.
    if (main_type == LOG_MAIN_EXCEPTION)
        return sub_type >= 401 && sub_type <= 403;
    return 0;
}

Answer on_get_log_types(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return Answer::error(CGI_JSON);
    open_names(get_text(body.get(), "lan", NULL_TEXT), 15);
    const bool oem90 = get_param_int(QXDB_PATH, "oem_type", 0) == 90;
    static const int main_types[] = {1, 2, 4, 8, 32, 64};
    JsonPtr out(json_object_new_object());
    json_object *mains = json_object_new_array();
    json_object *subs = json_object_new_array();
    for (int m : main_types) {
        json_object *o = json_object_new_object();
        add_int(o, "key", m);
        add_text(o, "name", name_of(main_type_index(m)).text);
        json_object_array_add(mains, o);
        json_object *list = json_object_new_array();
        add_sub_types(list, m, oem90);
        json_object_array_add(subs, list);
    }
    add_member(out.get(), "mainType", mains);
    add_member(out.get(), "subType", subs);
    trans_deinit();
    return Answer::json(out.get());
}

Answer on_get_log_info(const char *param)
{
    JsonPtr body = parse_object(param);
    json_object *o = body.get();
    maint::LogSearch s;
    LogQuery query{};
    if (!fill_search(o, &s, "%Y-%m-%d %H:%M:%S", query))
        return Answer::error(CGI_JSON);
    query.page = get_int(o, "curPageNum");
    s.page = query.page;
    json_object *subs = array_member(o, "subTypeArr");
    for (size_t i = 0; i < array_length(subs); ++i)
        if (json_object *e = element(subs, i))
            add_sub_type(&s, json_object_get_int64(e));
    // Printed with "%s" as ever: an absent mask reads "(null)" and selects
    // no channel.
    const char *mask = get_text(o, "chnMask", NULL_TEXT);
    for (int i = 0; i < 64 && mask[i]; ++i)
        if (mask[i] == '1')
            s.chn_mask |= uint64_t{1} << i;
    s.no_chn = get_int(o, "searchNoChn");
    return ipc_exchange(on_system_ipc_callback, SYS_LOG_SEARCH_CODE, &s, sizeof s, CGI_JSON, &query).answer;
}

int on_get_log_info_cb(int count, const void *payload, uint32_t length)
{
    // The browser has always got this word under the JSON header.
    if (count < 1)
        return ipc_reply(Answer::json_text("ERROR"));
    const int32_t total = ipc_read_i32(payload, length, 0);
    int32_t num = ipc_read_i32(payload, length, 4);
    if (num < 0)
        num = 0;
    if (num > maint::LOG_PAGE_ENTRIES)
        num = maint::LOG_PAGE_ENTRIES;
    const LogQuery &query = answered_query();
    open_names(query.language, 31);
    JsonPtr out(json_object_new_object());
    add_int(out.get(), "count", total);
    add_int(out.get(), "num", num);
    add_int(out.get(), "curPageNum", query.page);
    json_object *log = json_object_new_array();
    const auto *entries = static_cast<const unsigned char *>(payload) + offsetof(maint::LogSearchReply, entries);
    for (int i = 0; i < num; ++i) {
        LogInfo rec;
        memcpy(&rec, entries + static_cast<size_t>(i) * sizeof rec, sizeof rec);
        add_entry(log, i, rec);
    }
    add_member(out.get(), "log", log);
    trans_deinit();
    return ipc_reply_json(out.get());
}

Answer on_get_log_details(const char *param)
{
    JsonPtr body = parse_object(param);
    json_object *o = body.get();
    if (!o)
        return Answer::error(CGI_TEXT);
    LogInfo rec;
    memset(&rec, 0, sizeof rec);
    rec.main_type = get_int(o, "mainTypeValue");
    rec.sub_type = get_int64(o, "subTypeValue");
    rec.time = static_cast<uint32_t>(get_int64(o, "pts"));
    rec.param_type = get_int(o, "parameterValue");
    rec.remote = get_int(o, "remote");
    rec.channel = get_int(o, "chanNo");
    const int32_t size = get_int(o, "size");
    rec.detail_size = size < 0 ? 0 : size > LOG_DETAIL_SIZE ? LOG_DETAIL_SIZE : size;
    json_object *words = array_member(o, "detail2");
    const size_t n = array_length(words) < sizeof rec.detail / 4 ? array_length(words) : sizeof rec.detail / 4;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t v = static_cast<uint32_t>(element_int(words, i));
        rec.detail[4 * i] = static_cast<unsigned char>(v >> 24);
        rec.detail[4 * i + 1] = static_cast<unsigned char>(v >> 16);
        rec.detail[4 * i + 2] = static_cast<unsigned char>(v >> 8);
        rec.detail[4 * i + 3] = static_cast<unsigned char>(v);
    }
    copy_member_text(rec.client_addr, 46, o, "ip", NULL_TEXT);
    copy_member_text(rec.user_name, o, "user", NULL_TEXT);
    return ipc_exchange(on_system_ipc_callback, SYS_LOG_DETAIL_CODE, &rec, sizeof rec, CGI_TEXT).answer;
}

int on_get_log_details_cb(int, const void *payload, uint32_t length)
{
    const std::string text(static_cast<const char *>(payload), strnlen(static_cast<const char *>(payload), length));
    return ipc_reply_text(text.c_str());
}

Answer on_download_logfile(const char *param)
{
    JsonPtr body = parse_object(param);
    json_object *o = body.get();
    maint::LogSearch s;
    LogQuery query{};
    if (!fill_search(o, &s, "%Y-%m-%dT%H:%M:%S", query))
        return Answer::error(CGI_JSON);
    s.page = 1;
    json_object *subs = array_member(o, "subTypeArr");
    if (s.main_type == LOG_MAIN_OPERATION && element_int(subs, 0) != LOG_SUB_ALL) {
        // The browser sends the operation sub types as three bit sets over
        // 10: bit i of set k selects base(k) + i.
        static const int bases[] = {101, 131, 200};
        for (size_t k = 0; k < 3; ++k) {
            if (!element(subs, k))
                continue;
            const int64_t set = json_object_get_int64(element(subs, k)) - LOG_SUB_ALL;
            for (int i = 0; i < 30; ++i)
                if (set > 0 && (set >> i & 1))
                    add_sub_type(&s, bases[k] + i);
        }
    } else {
        for (size_t i = 0; i < array_length(subs); ++i)
            if (json_object *e = element(subs, i))
                add_sub_type(&s, json_object_get_int64(e));
    }
    s.no_chn = get_int(o, "na");
    s.chn_mask = static_cast<uint64_t>(get_int64(o, "ch"));
    query.main_type = s.main_type;

    // "/1022" tells other requests that an export is running.
    mkdir(dev_path(kExportMarkerDir).c_str(), 0755);
    const std::string marker = dev_path(kExportMarker);
    const int fd = open(marker.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    IpcOutcome r = ipc_exchange(on_system_ipc_callback, SYS_LOG_EXPORT_CODE, &s, sizeof s, CGI_JSON, &query);
    if (fd >= 0)
        close(fd);
    unlink(marker.c_str());
    // The reply handler has written the CSV as it read it; without a reply
    // the exchange's error is the answer.
    if (r.done > 0)
        return Answer::streamed();
    return std::move(r.answer);
}

// A streamed download: the rows go out as they are read from the daemon's
// file, so this handler writes to the output itself.
int on_download_logfile_cb(int count, const void *payload, uint32_t length)
{
    FILE *out = cgiOut ? cgiOut : stdout;
    const LogQuery &query = answered_query();
    open_names(query.language, 31);
    csv_head(out, query.main_type);
    char path[sizeof(maint::LogExportReply::path) + 1] = "";
    if (count >= 1)
        ipc_read_text(payload, length, offsetof(maint::LogExportReply, path), sizeof(maint::LogExportReply::path), path,
                      sizeof path);
    if (plain_device_path(path)) {
        const std::string file = dev_path(path);
        csv_rows(out, file);
        unlink(file.c_str());
    }
    trans_deinit();
    return IPC_ANSWERED;
}

Answer on_check_download_log(const char *)
{
    return Answer::text(access(dev_path(kExportMarker).c_str(), F_OK) == 0 ? "OK" : "NO");
}
