#include "modules/playback/remote_backup.h"

#include "modules/playback/wire.h"
#include "platform/avi.h"
#include "platform/task.h"

#include <atomic>
#include <cstring>
#include <ctime>

namespace playback {
namespace {

struct Frame {
    uint8_t head[FRAME_HEAD_BYTES];
    // Beside the header, never in its 4-byte address slot, which cannot
    // hold a pointer on a 64-bit host.
    uint8_t *data;
    uint32_t size;
    Frame *next;
};

struct Writer {
    QxAvi *avi = nullptr;
    qx_task_t task{};
    qx_mutex_t mutex;
    // Under mutex.
    Frame *head = nullptr;
    Frame *tail = nullptr;
    uint32_t frames = 0;
    uint64_t bytes = 0;
    // Touched by the chunk handler only, and by close after the join.
    Frame *building = nullptr;
    uint32_t filled = 0;
};

// Made on first use: a request that never backs up runs no code for it at
// start-up.
Writer &writer()
{
    static Writer w;
    return w;
}
std::atomic<int> g_run{0};
std::atomic<int> g_stop{0};
std::atomic<int> g_end{0};
std::atomic<QxAvi *> g_open{nullptr};

void pause_step()
{
    timespec ts{0, BACKUP_STEP_MS * 1000000L};
    while (nanosleep(&ts, &ts) != 0) {
    }
}

void free_frame(Frame *f)
{
    if (!f)
        return;
    qx_free(f->data);
    qx_free(f);
}

Frame *take_frame()
{
    qx_mutex_lock(&writer().mutex);
    Frame *f = writer().head;
    if (f) {
        writer().head = f->next;
        if (!writer().head)
            writer().tail = nullptr;
        --writer().frames;
        writer().bytes -= f->size;
    }
    qx_mutex_unlock(&writer().mutex);
    return f;
}

bool queue_empty()
{
    qx_mutex_lock(&writer().mutex);
    bool empty = writer().head == nullptr;
    qx_mutex_unlock(&writer().mutex);
    return empty;
}

uint64_t queued_bytes()
{
    qx_mutex_lock(&writer().mutex);
    uint64_t n = writer().bytes;
    qx_mutex_unlock(&writer().mutex);
    return n;
}

void *writer_task(void *)
{
    qx_task_set_name("remote_backup");
    int idle = 0;
    while (g_run.load()) {
        if (Frame *f = take_frame()) {
            qx_avi_write_fp_ex(writer().avi, f->head, FRAME_HEAD_BYTES);
            qx_avi_write_fp_ex(writer().avi, f->data, f->size);
            free_frame(f);
            idle = 0;
            continue;
        }
        if (g_stop.load() && queue_empty())
            break;
        if (++idle > BACKUP_IDLE_WAITS)
            break;
        pause_step();
    }
    while (Frame *f = take_frame())
        free_frame(f);
    g_run = 0;
    return nullptr;
}

// Hands a complete frame to the writer thread; the frame is the queue's or
// freed either way.
int append_frame(Frame *f)
{
    for (int waits = 0; queued_bytes() >= BACKUP_QUEUE_LIMIT; ++waits) {
        // Nobody would ever take it once the writer has finished.
        if (waits >= BACKUP_APPEND_WAITS || !g_run.load()) {
            free_frame(f);
            return -1;
        }
        pause_step();
    }
    if (!g_run.load()) {
        free_frame(f);
        return -1;
    }
    f->next = nullptr;
    qx_mutex_lock(&writer().mutex);
    if (writer().tail)
        writer().tail->next = f;
    else
        writer().head = f;
    writer().tail = f;
    ++writer().frames;
    writer().bytes += f->size;
    qx_mutex_unlock(&writer().mutex);
    return 0;
}

} // namespace

int remote_backup_qxfs_open(FILE *stream, QxAvi **handle)
{
    if (!handle)
        return -1;
    QxAvi *avi = qx_avi_open_fp(stream);
    if (!avi)
        return -1;
    writer().avi = avi;
    writer().head = writer().tail = nullptr;
    writer().frames = 0;
    writer().bytes = 0;
    writer().building = nullptr;
    writer().filled = 0;
    g_stop = 0;
    g_end = 0;
    qx_mutex_init(&writer().mutex);
    g_run = 1;
    if (qx_task_create_join(&writer().task, writer_task, nullptr) != 0) {
        g_run = 0;
        qx_mutex_uninit(&writer().mutex);
        qx_avi_close_fp(avi);
        writer().avi = nullptr;
        return -1;
    }
    g_open = avi;
    *handle = avi;
    return 0;
}

int remote_backup_qxfs_write(const uint8_t *head, int32_t position, int32_t length, const uint8_t *data)
{
    if (!head || length < 0 || length > CHUNK_DATA_MAX || (length > 0 && !data))
        return 0;
    if (position == 0) {
        free_frame(writer().building);
        writer().building = nullptr;
        writer().filled = 0;
        int32_t size;
        memcpy(&size, head + FRAME_SIZE_OFFSET, sizeof size);
        if (size <= 0 || size > BACKUP_FRAME_MAX)
            return 0;
        auto *f = static_cast<Frame *>(qx_malloc(sizeof(Frame)));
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
        writer().building = f;
    }
    Frame *f = writer().building;
    if (!f)
        return 0;
    uint32_t room = f->size - writer().filled;
    uint32_t n = static_cast<uint32_t>(length) < room ? static_cast<uint32_t>(length) : room;
    memcpy(f->data + writer().filled, data, n);
    // What was copied, so that a chunk running past the frame's end
    // completes it.
    writer().filled += n;
    if (writer().filled < f->size)
        return 0;
    writer().building = nullptr;
    writer().filled = 0;
    return append_frame(f);
}

void remote_backup_qxfs_interrup() { g_run = 0; }

int remote_backup_task_run_status() { return g_run.load(); }

void remote_backup_qxfs_close(QxAvi *handle)
{
    if (!handle || handle != writer().avi)
        return;
    g_open = nullptr;
    g_stop = 1;
    qx_task_join(writer().task);
    qx_mutex_uninit(&writer().mutex);
    free_frame(writer().building);
    writer().building = nullptr;
    writer().filled = 0;
    qx_avi_close_fp(handle);
    writer().avi = nullptr;
}

QxAvi *remote_backup_handle() { return g_open.load(); }

bool remote_backup_ended() { return g_end.load() != 0; }

void remote_backup_set_end(bool end) { g_end = end ? 1 : 0; }

} // namespace playback
