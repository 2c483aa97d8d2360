#pragma once
// Remote backup: the recording download's frames, pushed by the daemon in
// chunks, reassembled, queued and written by a worker thread through the AVI
// writer into the response.
//
// Three contexts meet here: the request's flow (open, poll, close), the
// daemon link's delivery thread (chunks: reassembly and queueing) and the
// writer thread. The queue is guarded by one mutex; the run, stop and end
// flags are atomics polled every 40 ms.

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

// Opens the AVI writer on stream and starts the writer thread: 0 (handle
// set), or -1 (nothing left open).
int remote_backup_qxfs_open(FILE *stream, QxAvi **handle);
// One chunk of a frame: head is the frame's 88-byte header, data the chunk's
// length bytes. 0, or -1 when a frame could not be allocated or queued.
int remote_backup_qxfs_write(const uint8_t *head, int32_t position, int32_t length, const uint8_t *data);
void remote_backup_qxfs_interrup();
int remote_backup_task_run_status();
// Lets the writer drain the queue, joins it and closes the AVI writer (the
// stream stays open).
void remote_backup_qxfs_close(QxAvi *handle);

// The open writer, or null; the end mark the chunk handler sets.
QxAvi *remote_backup_handle();
bool remote_backup_ended();
void remote_backup_set_end(bool end);

} // namespace playback
