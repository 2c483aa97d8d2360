// The client address filter and the export of a diagnostics bundle.

#include "modules/system/system.h"

#include "frontend/web_utils.h"
#include "json/fields.h"
#include "json/kit.h"
#include "modules/change.h"
#include "modules/system/info_wire.h"
#include "platform/client_files.h"
#include "platform/paths.h"
#include "platform/url.h"
#include "store/records/sysinfo.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

using namespace webjson;

// While this file exists a diagnostic export is taken as running, and "/6310" answers "Failed"
// without asking the daemon.
#define DIAG_RUNNING_MARK "/tmp/tmp_diagnostic"
// The daemon is told to write the bundle in this folder, and it is the only folder name_in_folder
// accepts a download from.
#define DIAG_DIR "/tmp"
// The bundles "/6310" handed out, one base name a line: only these are
// downloaded and removed by "/6311".
#define DIAG_EXPORTS_LIST "/tmp/.diagnostic_exports"

namespace {

// One entry of the filter list, as answered and as set.
constexpr WireField kAccessFilterFields[] = {
    WIRE_MEMBER(access_filter, address_type, "address_type", "address_type"),
    WIRE_MEMBER_NULL(access_filter, address, "address", "address"),
};
// Used both to answer each stored entry and to read each posted entry.
constexpr WireTable kAccessFilterTable = WIRE_TABLE(kAccessFilterFields, sizeof(access_filter));
static_assert(wire_fields_fit(kAccessFilterTable));

// A missing file reads as an empty list. Line ends are cut and empty lines skipped, so a list
// written by write_exports reads back unchanged.
std::vector<std::string> read_exports()
{
    std::vector<std::string> names;
    if (FILE *f = fopen(dev_path(DIAG_EXPORTS_LIST).c_str(), "r")) {
        char line[512];
        while (fgets(line, sizeof line, f)) {
            line[strcspn(line, "\r\n")] = '\0';
            if (line[0])
                names.push_back(line);
        }
        fclose(f);
    }
    return names;
}

// Rewrites the whole list. An empty list removes the file rather than leaving an empty one, and
// read_exports treats both the same.
void write_exports(const std::vector<std::string> &names)
{
    const std::string path = dev_path(DIAG_EXPORTS_LIST);
    if (names.empty()) {
        unlink(path.c_str());
        return;
    }
    if (FILE *f = fopen(path.c_str(), "w")) {
        for (const std::string &n : names)
            fprintf(f, "%s\n", n.c_str());
        fclose(f);
    }
}

} // namespace

// ---- address filter ----

Answer on_get_access_filter(const char *param)
{
    (void)param;
    // Static, so the ACCESS_FILTER_MAX records are not on the stack; count bounds what
    // read_access_filter filled and what is answered.
    static access_filter entries[ACCESS_FILTER_MAX];
    int count = 0;
    read_access_filter(QXDB_PATH, entries, &count);
    JsonPtr out(json_object_new_object());
    json_object *o = out.get();
    add_int(o, "filterEnable", get_param_int(QXDB_PATH, "access_filter_enable", 0));
    add_int(o, "filterType", get_param_int(QXDB_PATH, "access_filter_type", 1));
    json_object *list = json_object_new_array();
    for (int i = 0; i < count; ++i) {
        json_object *e = json_object_new_object();
        fields_to_json(e, &entries[i], sizeof entries[i], kAccessFilterTable);
        json_object_array_add(list, e);
    }
    add_member(o, "filterList", list);
    return Answer::json(o);
}

Answer on_set_access_filter(const char *param)
{
    JsonPtr req = parse_object(param);
    if (!req)
        return {};
    static access_filter entries[ACCESS_FILTER_MAX];
    int count = 0;
    json_object *list = array_member(req.get(), "filterList");
    const size_t n = array_length(list);
    // At most ACCESS_FILTER_MAX entries are kept and later ones are ignored. An element that
    // element() gives as null is skipped and takes no slot.
    for (size_t i = 0; i < n && count < ACCESS_FILTER_MAX; ++i) {
        json_object *e = element(list, i);
        if (!e)
            continue;
        fields_from_json(e, &entries[count], kAccessFilterTable);
        ++count;
    }
    {
        // The two settings and the list are written as one change. If change_stored reports
        // failure, nothing is answered and the daemon is not told.
        StoreTransaction tx(QXDB_PATH);
        set_param_int(QXDB_PATH, "access_filter_enable", get_int(req.get(), "filterEnable"));
        set_param_int(QXDB_PATH, "access_filter_type", get_int(req.get(), "filterType"));
        write_access_filter(QXDB_PATH, entries, count);
        if (!change_stored(tx))
            return {};
    }
    // Sent only once the transaction's block has ended and the change was stored.
    ipc_notice(SYS_ACCESS_FILTER_CODE);
    cgi_stop_ipc();
    return Answer::text("OK");
}

// ---- diagnostics bundle ----

Answer on_export_diagnostic(const char *param)
{
    (void)param;
    if (access(dev_path(DIAG_RUNNING_MARK).c_str(), F_OK) == 0)
        return Answer::text("Failed");
    DiagnosticRequest req{};
    copy_text(req.dir, DIAG_DIR);
    IpcOutcome r = ipc_exchange(on_system_ipc_callback, SYS_DIAGNOSTIC_CODE, &req, sizeof req, -1);
    // A done of 0 means no reply handler answered, which is answered here as "Failed".
    if (r.done == 0)
        return Answer::text("Failed");
    return std::move(r.answer);
}

int on_export_diagnostic_cb(int count, const void *payload, uint32_t length)
{
    char path[DIAG_PATH_MAX + 1];
    // A reply with no record, a negative status or an empty path answers "Failed" and records
    // nothing.
    if (count < 1 || ipc_read_i32(payload, length, DIAG_REPLY_STATUS) < 0 ||
        ipc_read_text(payload, length, DIAG_REPLY_HEAD, DIAG_PATH_MAX, path, sizeof path) == 0)
        return ipc_reply_text("Failed");
    // Remember what was handed out: "/6311" sends and removes nothing else.
    if (const std::string_view name = name_in_folder(path, DIAG_DIR); !name.empty()) {
        std::vector<std::string> names = read_exports();
        names.emplace_back(name);
        write_exports(names);
    }
    char encoded[3 * DIAG_PATH_MAX + 1];
    get_url_encode(path, encoded, sizeof encoded);
    // The URL-encoded path follows "OK/" and ends with a CRLF. The whole answer is cut to 255
    // characters, which can drop the line end after a long path.
    std::string answer = std::string("OK/") + encoded + "\r\n";
    if (answer.size() > 255)
        answer.resize(255);
    return ipc_reply_text(answer.c_str());
}

Answer on_download_diagnostic(const char *param)
{
    char given[256];
    copy_text(given, param);
    char path[256];
    get_url_decode(given, path, sizeof path);

    // Only a bundle that "/6310" handed out, still a regular file of its own
    // directly under /tmp; anything else is answered like a missing file.
    const std::string name(name_in_folder(path, DIAG_DIR));
    if (name.empty())
        return {};
    // Only names the reply handler recorded are served.
    std::vector<std::string> exports = read_exports();
    bool listed = false;
    for (const std::string &e : exports)
        listed = listed || e == name;
    if (!listed)
        return {};
    const int fd = open_in_folder(DIAG_DIR, name);
    if (fd < 0)
        return {};
    // A bundle is handed out once: what is open stays readable for the
    // answer.
    unlink(dev_path(path).c_str());
    // The name leaves the list, so a second request for it is answered like a missing file.
    std::vector<std::string> rest;
    for (const std::string &e : exports)
        if (e != name)
            rest.push_back(e);
    write_exports(rest);
    return Answer::download(fd, name.c_str());
}
