// Restart, factory restore, and the configuration's export, download and
// import through the device's profile tool.

#include "modules/system/maint_wire.h"
#include "modules/system/system.h"

#include "frontend/web_utils.h"
#include "json/kit.h"
#include "modules/change.h"
#include "platform/client_files.h"
#include "platform/paths.h"
#include "platform/runner.h"
#include "store/records/motion.h"
#include "store/store.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

using namespace webjson;

namespace {

const char kExportNameFile[] = "/tmp/.export_down_file";

// The exported file's device path as the profile tool left it, at most
// limit - 1 bytes; a line break the tool may end it with is no part of it.
bool read_export_name(char *path, size_t limit)
{
    FILE *f = fopen(dev_path(kExportNameFile).c_str(), "rb");
    if (!f)
        return false;
    const size_t n = fread(path, 1, limit - 1, f);
    fclose(f);
    path[n] = '\0';
    path[strcspn(path, "\r\n")] = '\0';
    return path[0] != '\0';
}

// An uploaded file as intake leaves it: a regular file directly under /tmp.
bool is_tmp_upload(const std::string &path) { return !upload_name(path).empty(); }

// The upload's path in the parameter text. Intake appends " & " and the
// query's "param:" text (which holds no '&') when the query has one, but a
// client's file name may hold " & " itself: the whole text names the file
// when it is one, otherwise the text before the last " & " does.
std::string import_path(const char *param)
{
    std::string text(param ? param : "");
    if (is_tmp_upload(text))
        return text;
    const size_t cut = text.rfind(" & ");
    if (cut != std::string::npos && is_tmp_upload(text.substr(0, cut)))
        return text.substr(0, cut);
    return "";
}

} // namespace

Answer on_restart_device(const char *)
{
    cgi_log_operation(LOG_SUB_RESTART, LOG_PARAM_NONE, 0, on_system_ipc_callback);
    ipc_notice(SYS_RESTART_CODE);
    cgi_stop_ipc();
    return Answer::text("OK");
}

Answer on_get_restart_state(const char *)
{
    // The browser asks for the restart state as the device comes back up:
    // channel 0's motion intervals are put back to the factory 20 seconds
    // where a stored 0 would leave them.
    {
        StoreTransaction tx(QXDB_PATH);
        motion rec;
        if (read_motion(QXDB_PATH, &rec, 0) == 0 && (rec.interval == 0 || rec.email_interval == 0)) {
            if (rec.interval == 0)
                rec.interval = 20;
            if (rec.email_interval == 0)
                rec.email_interval = 20;
            // The answer is the daemon's state; a repair the store did not
            // keep is made again at the next of these requests.
            if (write_motion(QXDB_PATH, &rec) == 0)
                (void)change_stored(tx);
        }
    }
    return Answer::text(access(dev_path("/tmp/qxcore").c_str(), R_OK) == 0 ? "OK" : "NO OK");
}

Answer on_restore_device(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    const maint::RestoreOrder order{get_int(body.get(), "keepIp"), get_int(body.get(), "keepUser")};
    // The browser has its answer before the device goes down.
    return Answer::text("OK").then([order] {
        ipc_notice(SYS_RESTORE_CODE, order);
        ipc_notice(SYS_RESTORED_CODE);
        cgi_log_operation(LOG_SUB_RESTORE, LOG_PARAM_NONE, 0, on_system_ipc_callback);
        ipc_notice(SYS_RESTART_CODE);
        cgi_stop_ipc();
    });
}

Answer on_export_config(const char *)
{
    const std::string tmp = dev_path("/tmp");
    const char *const argv[] = {"qxprofile", "-e", tmp.c_str(), nullptr};
    if (run_command(argv) != 0)
        return Answer::error(CGI_TEXT);
    char path[257];
    char answer[300] = "OK";
    if (read_export_name(path, sizeof path)) {
        const char *slash = strrchr(path, '/');
        if (slash)
            snprintf(answer, sizeof answer, "OK filename=%s\r\n", slash + 1);
    }
    cgi_log_operation(LOG_SUB_CONFIG_EXPORT, LOG_PARAM_NONE, 0, on_system_ipc_callback);
    cgi_stop_ipc();
    return Answer::text(answer);
}

Answer on_download_config(const char *)
{
    char path[1169];
    if (!read_export_name(path, sizeof path))
        return {};
    const std::string file = dev_path(path);
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    // The export is handed out once; the open file stays readable for the
    // answer.
    unlink(file.c_str());
    const char *slash = strrchr(path, '/');
    return Answer::download(fd, slash ? slash + 1 : path);
}

Answer on_import_config(const char *param)
{
    const std::string path = import_path(param);
    if (path.empty())
        return Answer::error(CGI_TEXT);
    const std::string file = dev_path(path.c_str());
    const char *const argv[] = {"qxprofile", "-i", file.c_str(), nullptr};
    // A file the tool refused stays in /tmp, as it does when it cannot be
    // deleted after the import.
    if (run_command(argv) != 0 || unlink(file.c_str()) != 0)
        return Answer::error(CGI_TEXT);
    cgi_log_operation(LOG_SUB_CONFIG_IMPORT, LOG_PARAM_NONE, 0, on_system_ipc_callback);
    cgi_stop_ipc();
    return Answer::text("OK");
}

Answer on_upload_ignored(const char *) { return {}; }
