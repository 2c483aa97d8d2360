#pragma once
// Remote backup: the recording download's frames, pushed by the daemon in
// chunks, reassembled, queued and written by a worker thread through the AVI
// writer into the response.
//
// Three contexts meet here: the request's flow (open, poll, close), the
// daemon link's delivery thread (chunks: reassembly and queueing) and the
// writer thread. The queue is guarded by one mutex; the run, stop and end
// flags are atomics polled every 40 ms.
//
// The writer state is the download request's own: the chunk handler finds
// it as the context of the stream's exchange, so no chunk can reach a
// writer that its request has not opened or has already closed.

#include "platform/task.h"

#include <atomic>
#include <cstdint>
#include <cstdio>

struct QxAvi;

namespace playback {

enum {
    BACKUP_QUEUE_LIMIT = 10 * 1024 * 1024, // queued frame data that slows the receiving side
    BACKUP_APPEND_WAITS = 25,              // 40 ms waits before a frame is dropped
    BACKUP_IDLE_WAITS = 1500,              // the writer gives up after the next empty wait
    BACKUP_STEP_MS = 40,
    // A frame's data size above this is taken for a broken header.
    BACKUP_FRAME_MAX = 8 * 1024 * 1024,
};

struct BackupFrame;

struct RemoteBackup {
    QxAvi *avi = nullptr;
    qx_task_t task{};
    qx_mutex_t mutex{};
    // Under mutex.
    BackupFrame *head = nullptr;
    BackupFrame *tail = nullptr;
    uint32_t frames = 0;
    uint64_t bytes = 0;
    // Touched by the chunk handler only, and by close after the join.
    BackupFrame *building = nullptr;
    uint32_t filled = 0;
    std::atomic<int> run{0};
    std::atomic<int> stop{0};
    // Set by the chunk handler when the daemon has sent the last chunk.
    std::atomic<int> end{0};
    // The writer while chunks may go to it: null before open and from the
    // start of close.
    std::atomic<QxAvi *> open{nullptr};
};

// Opens the AVI writer on stream and starts the writer thread: 0 (handle
// set), or -1 (nothing left open).
int remote_backup_qxfs_open(RemoteBackup &backup, FILE *stream, QxAvi **handle);
// One chunk of a frame: head is the frame's 88-byte header, data the chunk's
// length bytes. 0, or -1 when a frame could not be allocated or queued.
int remote_backup_qxfs_write(RemoteBackup &backup, const uint8_t *head, int32_t position, int32_t length,
                             const uint8_t *data);
void remote_backup_qxfs_interrup(RemoteBackup &backup);
int remote_backup_task_run_status(const RemoteBackup &backup);
// Lets the writer drain the queue, joins it and closes the AVI writer (the
// stream stays open).
void remote_backup_qxfs_close(RemoteBackup &backup, QxAvi *handle);

} // namespace playback
