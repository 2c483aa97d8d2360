// The recording download: the request becomes the file transfer, streaming
// the AVI file on standard output while the daemon pushes the frames; and
// the busy marker the daemon keeps while it serves a download.

#include "modules/playback/playback.h"

#include "frontend/cgi.h"
#include "frontend/web_utils.h"
#include "json/kit.h"
#include "modules/playback/remote_backup.h"
#include "modules/playback/wire.h"
#include "platform/avi.h"
#include "platform/paths.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>

namespace playback {

using namespace webjson;

namespace {

const char *const kBusyMarker = "/tmp/pbdownload";

// The download is streamed while the daemon produces it, so this request
// writes its head and body to the output itself.
FILE *out_stream() { return cgiOut ? cgiOut : stdout; }

bool parse_download_time(const char *text, struct tm *tm, time_t *t)
{
    memset(tm, 0, sizeof *tm);
    tm->tm_isdst = -1;
    if (!strptime(text, "%Y-%m-%dT%H:%M:%SZ", tm))
        return false;
    *t = mktime(tm);
    return true;
}

void time_for_name(char *out, size_t size, const struct tm &tm, time_t t)
{
    snprintf(out, size, "%d_%d_%d_%d_%d_%d_%lld", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
             tm.tm_sec, static_cast<long long>(t));
}

void time_for_daemon(char (&out)[32], const struct tm &tm)
{
    snprintf(out, sizeof out, "%d-%d-%d %d:%d:%d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
             tm.tm_sec);
}

void pause_step()
{
    timespec ts{0, BACKUP_STEP_MS * 1000000L};
    while (nanosleep(&ts, &ts) != 0) {
    }
}

constexpr MemberRule kDownloadRules[] = {present("startTime"), present("endTime")};

} // namespace

Answer on_download_playback(const char *param)
{
    JsonPtr body = parse_object(param);
    json_object *o = body.get();
    if (!o || !members_ok(o, kDownloadRules))
        return {};
    const int32_t id = get_int(o, "id");
    if (!valid_live_channel(id))
        return {};
    if (IsFileExisted(kBusyMarker) == 0)
        return Answer::text("BUSY NOW");
    // A range that does not read as times names no recording: refused like
    // an incomplete body.
    struct tm start_tm, end_tm;
    time_t start_t, end_t;
    if (!parse_download_time(get_text(o, "startTime", ""), &start_tm, &start_t) ||
        !parse_download_time(get_text(o, "endTime", ""), &end_tm, &end_t))
        return {};

    // Numbers only: the client's texts never reach the header.
    char start_name[96], end_name[96], file_name[256];
    time_for_name(start_name, sizeof start_name, start_tm, start_t);
    time_for_name(end_name, sizeof end_name, end_tm, end_t);
    snprintf(file_name, sizeof file_name, "%lldDDD%s-%s_%d.avi", static_cast<long long>(1LL << id), start_name,
             end_name, id);

    // The transfer must not slow the recorder; set before the daemon link
    // starts its delivery thread, which then runs at this priority too.
    setpriority(PRIO_PROCESS, 0, 19);
    cgi_log_operation(LOG_SUB_PLAYBACK, LOG_PARAM_NONE, id + 1, on_stream_callback);

    DownloadRequest req;
    memset(&req, 0, sizeof req);
    req.channel = id;
    req.streamType = get_int(o, "streamType");
    time_for_daemon(req.startTime, start_tm);
    time_for_daemon(req.endTime, end_tm);

    FILE *out = out_stream();
    fputs("Content-Type:application/octet-stream\r\n", out);
    fprintf(out, "Content-Disposition: attachment; filename= %s\r\n\r\n", file_name);
    fflush(out);

    RemoteBackup backup;
    QxAvi *handle = nullptr;
    if (remote_backup_qxfs_open(backup, out, &handle) != 0) {
        cgi_stop_ipc();
        fflush(out);
        return Answer::streamed();
    }
    // The chunks never end the wait: the whole budget passes while they
    // flow, and the stream may go on beyond it.
    ipc_start_stream(on_stream_callback, 1173, &req, sizeof req, &backup);
    while (!backup.end.load() && remote_backup_task_run_status(backup))
        pause_step();
    // No chunk handler runs from here on, so the writer state is the
    // request's alone.
    Answer answered = ipc_close_exchange();
    remote_backup_qxfs_close(backup, handle);
    cgi_stop_ipc();
    fflush(out);
    return answered.answered() ? std::move(answered) : Answer::streamed();
}

int on_get_download_playtime_cb(int count, const void *payload, uint32_t)
{
    RemoteBackup *backup = ipc_exchange_context_as<RemoteBackup>();
    if (count < 1 || !backup)
        return IPC_NOT_ANSWERED;
    const auto *chunk = static_cast<const uint8_t *>(payload);
    int32_t position, length;
    memcpy(&position, chunk + offsetof(DownloadChunk, position), sizeof position);
    memcpy(&length, chunk + offsetof(DownloadChunk, length), sizeof length);
    if (!backup->open.load() || length == CHUNK_END) {
        backup->end = 1;
    } else if (length == CHUNK_INTERRUPTED) {
        remote_backup_qxfs_interrup(*backup);
        backup->end = 1;
    } else {
        remote_backup_qxfs_write(*backup, chunk, position, length, chunk + offsetof(DownloadChunk, data));
    }
    // Never ends the wait: the download lasts its budget at least.
    return IPC_NOT_ANSWERED;
}

Answer on_get_download_status(const char *)
{
    JsonPtr out(json_object_new_object());
    add_int(out.get(), "isOK", IsFileExisted(kBusyMarker) == 0 ? 0 : 1);
    return Answer::text(to_text(out.get()));
}

Answer on_reset_download_status(const char *)
{
    unlink(dev_path(kBusyMarker).c_str());
    ipc_notice(1178);
    cgi_stop_ipc();
    return Answer::text("OK");
}

} // namespace playback
