/*
 * Rebuilds the download's frames from the chunks the daemon pushes and writes each finished frame,
 * header first and then data, through the AVI writer on a separate thread.
 * remote_backup_qxfs_write fills b.building until the size in the frame's header is reached, then
 * append_frame links the frame onto a mutex-guarded list whose tail and byte total are kept with
 * it, and writer_task pops frames in arrival order. Open must come first, because it sets up the
 * mutex and starts the thread that close later joins. When more than the queue limit is waiting,
 * the chunk side sleeps in 40 ms steps and, once its waits run out, drops the frame.
 */
#include "modules/playback/remote_backup.h"

#include "modules/playback/wire.h"
#include "platform/avi.h"
#include "platform/task.h"

#include <cstring>
#include <ctime>

namespace playback {

struct BackupFrame {
    uint8_t head[FRAME_HEAD_BYTES];
    // Beside the header, never in its 4-byte address slot, which cannot
    // hold a pointer on a 64-bit host.
    uint8_t *data;
    // Taken from the header's size field, so it is always in 1..BACKUP_FRAME_MAX.
    uint32_t size;
    BackupFrame *next;
};

namespace {

// Sleeps BACKUP_STEP_MS (40 ms, that is 40000000 ns). After an interrupted sleep, nanosleep has
// written the time still left into ts, so the loop sleeps only that remainder.
void pause_step()
{
    timespec ts{0, BACKUP_STEP_MS * 1000000L};
    while (nanosleep(&ts, &ts) != 0) {
    }
}

void free_frame(BackupFrame *f)
{
    if (!f)
        return;
    qx_free(f->data);
    qx_free(f);
}

BackupFrame *take_frame(RemoteBackup &b)
{
    qx_mutex_lock(&b.mutex);
    BackupFrame *f = b.head;
    if (f) {
        b.head = f->next;
        // Clearing tail when the list empties makes the next append link its frame to head again.
        if (!b.head)
            b.tail = nullptr;
        --b.frames;
        // The byte total drops here, so a chunk side that is waiting on the queue limit can go on
        // as soon as the writer has taken enough.
        b.bytes -= f->size;
    }
    qx_mutex_unlock(&b.mutex);
    return f;
}

bool queue_empty(RemoteBackup &b)
{
    qx_mutex_lock(&b.mutex);
    bool empty = b.head == nullptr;
    qx_mutex_unlock(&b.mutex);
    return empty;
}

uint64_t queued_bytes(RemoteBackup &b)
{
    qx_mutex_lock(&b.mutex);
    uint64_t n = b.bytes;
    qx_mutex_unlock(&b.mutex);
    return n;
}

// The loop ends when run is cleared, when stop is set and the queue is empty, or after 1501 empty
// checks in a row, which is about 1500 × 40 ms = 60 s without a frame. Whatever is still queued is
// then freed, and run is cleared so that append_frame stops queuing.
void *writer_task(void *arg)
{
    qx_task_set_name("remote_backup");
    RemoteBackup &b = *static_cast<RemoteBackup *>(arg);
    int idle = 0;
    while (b.run.load()) {
        if (BackupFrame *f = take_frame(b)) {
            qx_avi_write_fp_ex(b.avi, f->head, FRAME_HEAD_BYTES);
            qx_avi_write_fp_ex(b.avi, f->data, f->size);
            free_frame(f);
            idle = 0;
            continue;
        }
        if (b.stop.load() && queue_empty(b))
            break;
        if (++idle > BACKUP_IDLE_WAITS)
            break;
        pause_step();
    }
    while (BackupFrame *f = take_frame(b))
        free_frame(f);
    b.run = 0;
    return nullptr;
}

// Hands a complete frame to the writer thread; the frame is the queue's or
// freed either way.
int append_frame(RemoteBackup &b, BackupFrame *f)
{
    // While 10 MiB or more is queued, the loop waits at most 25 × 40 ms = 1 s.
    for (int waits = 0; queued_bytes(b) >= BACKUP_QUEUE_LIMIT; ++waits) {
        // Nobody would ever take it once the writer has finished.
        if (waits >= BACKUP_APPEND_WAITS || !b.run.load()) {
            free_frame(f);
            return -1;
        }
        pause_step();
    }
    // This check is also what covers a queue that was under the limit from the start, when the
    // loop body never ran.
    if (!b.run.load()) {
        free_frame(f);
        return -1;
    }
    f->next = nullptr;
    qx_mutex_lock(&b.mutex);
    if (b.tail)
        b.tail->next = f;
    else
        b.head = f;
    b.tail = f;
    ++b.frames;
    b.bytes += f->size;
    qx_mutex_unlock(&b.mutex);
    return 0;
}

} // namespace

// A null handle is rejected before anything is opened. The mutex is initialised before run is set
// and the thread starts, and if the thread cannot start, each of those steps is undone.
int remote_backup_qxfs_open(RemoteBackup &b, FILE *stream, QxAvi **handle)
{
    if (!handle)
        return -1;
    QxAvi *avi = qx_avi_open_fp(stream);
    if (!avi)
        return -1;
    b.avi = avi;
    b.head = b.tail = nullptr;
    b.frames = 0;
    b.bytes = 0;
    b.building = nullptr;
    b.filled = 0;
    b.stop = 0;
    b.end = 0;
    qx_mutex_init(&b.mutex);
    b.run = 1;
    if (qx_task_create_join(&b.task, writer_task, &b) != 0) {
        b.run = 0;
        qx_mutex_uninit(&b.mutex);
        qx_avi_close_fp(avi);
        b.avi = nullptr;
        return -1;
    }
    // open is set only once the writer thread is running.
    b.open = avi;
    *handle = avi;
    return 0;
}

int remote_backup_qxfs_write(RemoteBackup &b, const uint8_t *head, int32_t position, int32_t length,
                             const uint8_t *data)
{
    // Malformed chunks return 0, so they are skipped rather than reported as failures.
    if (!head || length < 0 || length > CHUNK_DATA_MAX || (length > 0 && !data))
        return 0;
    // Position 0 starts a new frame and discards any frame left unfinished. The size is copied out
    // of the header with memcpy, which stays correct at any alignment.
    if (position == 0) {
        free_frame(b.building);
        b.building = nullptr;
        b.filled = 0;
        int32_t size;
        memcpy(&size, head + FRAME_SIZE_OFFSET, sizeof size);
        if (size <= 0 || size > BACKUP_FRAME_MAX)
            return 0;
        auto *f = static_cast<BackupFrame *>(qx_malloc(sizeof(BackupFrame)));
        uint8_t *buf = static_cast<uint8_t *>(qx_malloc(static_cast<size_t>(size)));
        if (!f || !buf) {
            qx_free(f);
            qx_free(buf);
            return -1;
        }
        memcpy(f->head, head, FRAME_HEAD_BYTES);
        memset(f->head + 72, 0, 4); // the daemon's own address, meaningless here
        f->data = buf;
        f->size = static_cast<uint32_t>(size);
        f->next = nullptr;
        b.building = f;
    }
    BackupFrame *f = b.building;
    // A chunk that continues a frame when no frame is being built, for example after a header was
    // rejected, is ignored.
    if (!f)
        return 0;
    uint32_t room = f->size - b.filled;
    // For example, with a size of 1000 and two 600-byte chunks, the first leaves filled at 600 and
    // returns 0. The second copies only 400, which brings filled to 1000 and queues the frame, and
    // its last 200 bytes are not used.
    uint32_t n = static_cast<uint32_t>(length) < room ? static_cast<uint32_t>(length) : room;
    memcpy(f->data + b.filled, data, n);
    // What was copied, so that a chunk running past the frame's end
    // completes it.
    b.filled += n;
    if (b.filled < f->size)
        return 0;
    b.building = nullptr;
    b.filled = 0;
    return append_frame(b, f);
}

// Clearing run stops the writer at its next check without draining the queue, and from then on
// append_frame drops every new frame.
void remote_backup_qxfs_interrup(RemoteBackup &b) { b.run = 0; }

int remote_backup_task_run_status(const RemoteBackup &b) { return b.run.load(); }

// Only the handle opened on b is accepted. open is cleared first, and stop lets the writer drain
// the queue. The join has to come before the mutex is torn down and the half-built frame is freed.
void remote_backup_qxfs_close(RemoteBackup &b, QxAvi *handle)
{
    if (!handle || handle != b.avi)
        return;
    b.open = nullptr;
    b.stop = 1;
    qx_task_join(b.task);
    qx_mutex_uninit(&b.mutex);
    free_frame(b.building);
    b.building = nullptr;
    b.filled = 0;
    qx_avi_close_fp(handle);
    b.avi = nullptr;
}

} // namespace playback
