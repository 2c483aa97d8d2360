#pragma once
// Talking to the core daemon: one message out, optionally a reply back
// through a reply callback; the operation-log record every change sends;
// the settings-changed notice; safe readers for reply payloads.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/qxsocket.h"

// The daemon's socket, a device path.
#define QX_SOCKET_PATH "/var/run/qxsocket"

// Set to 0 by every cgi_start_ipc; a reply callback sets it non-zero once it
// has written the answer. Written on the delivery thread, read by the
// handler, hence atomic. A waiting cgi_start_ipc wakes as soon as the
// callback that set it returns.
extern std::atomic<int32_t> g_callback_done;

enum {
    CGI_IPC_SEND_ATTEMPTS = 3000, // about 30 s of retries
    CGI_IPC_SEND_PAUSE_MS = 10,   // after every attempt, the successful one too
    CGI_IPC_WAIT_STEP_MS = 40,    // one wait of the budget
};

// Sends one message and, unless nowait is 1, waits up to the code's budget
// for a reply callback to set g_callback_done. -1 (nothing sent) when the
// callback is missing or the payload arguments are unusable (negative
// length, a length without payload, more than 16 MiB); otherwise 0,
// whatever happened.
int cgi_start_ipc(qx_sock_callback callback, int code, int length, const void *payload, int nowait);

// Closes the link to the daemon. Always 0.
int cgi_stop_ipc();

// Number of 40 ms waits allowed for a reply to code.
int cgi_ipc_wait_budget(int code);

// Reply code expected for request code (C + 5000; 3109 is answered by 8103).
int cgi_ipc_reply_code(int code);

// Common reply conversions (see their users). json: {"status": first int32}
// when count >= 1, else nothing and the flag stays 0. text: "CGI OK
// status:[%d]" / "CGI ERROR status:[%d]" plus ", data:[%s]", cut to 255.
void on_cgi_common_json_cb(int count, const void *payload);
void on_cgi_common_text_cb(int count, int status, const char *data);

// ---- operation-log record (code 3485) ----

enum {
    LOG_MAIN_OPERATION = 4,
    LOG_MAIN_EXCEPTION = 32,
    CGI_LOG_CODE = 3485,
    CGI_LOG_MASK_CODE = 3509,
    CGI_SETTINGS_CHANGED_CODE = 1702,
    LOG_DETAIL_SIZE = 512,
    LOG_DETAIL_MAX_BYTES = 508, // detail area minus the kind word
};

struct LogInfo {
    int32_t main_type;    // 4 "Operation" for everything sent from here
    int32_t reserved0;
    int64_t sub_type;     // 200..225
    int32_t reserved1;
    uint32_t time;        // 0 when sent; filled in records the daemon returns
    int32_t param_type;   // 900..925, 0 for the network-disk sub types
    int32_t remote;       // 1: the operation came over the network
    int32_t channel;      // counted from 1; 0 for none
    char client_addr[46]; // REMOTE_ADDR, terminated
    char user_name[64];   // the cookie's user name, terminated
    char reserved2[2];
    int32_t detail_size;  // bytes used in detail
    unsigned char detail[LOG_DETAIL_SIZE];
    unsigned char reserved3[8];
};
static_assert(sizeof(LogInfo) == 672);
static_assert(offsetof(LogInfo, main_type) == 0);
static_assert(offsetof(LogInfo, reserved0) == 4);
static_assert(offsetof(LogInfo, sub_type) == 8);
static_assert(offsetof(LogInfo, reserved1) == 16);
static_assert(offsetof(LogInfo, time) == 20);
static_assert(offsetof(LogInfo, param_type) == 24);
static_assert(offsetof(LogInfo, remote) == 28);
static_assert(offsetof(LogInfo, channel) == 32);
static_assert(offsetof(LogInfo, client_addr) == 36);
static_assert(offsetof(LogInfo, user_name) == 82);
static_assert(offsetof(LogInfo, reserved2) == 146);
static_assert(offsetof(LogInfo, detail_size) == 148);
static_assert(offsetof(LogInfo, detail) == 152);
static_assert(offsetof(LogInfo, reserved3) == 664);

// Sent once (code 3509) instead of one record per channel when a setting was
// copied to several channels. Bit n = channel index n (from 0).
struct LogInfoMask {
    LogInfo log;
    uint64_t channel_mask;
};
static_assert(sizeof(LogInfoMask) == 680);
static_assert(offsetof(LogInfoMask, channel_mask) == 672);

// -1 for a missing record; otherwise clears it, sets main type 4, remote 1,
// the user name from the cookie and the client address (cut to 45), 0.
int cgi_init_log_info(LogInfo *record);

// Stores kind (LE int32) and the detail bytes at the detail area and sets
// detail_size = 4 + length. Bytes beyond 508 are cut. -1 on bad arguments
// (record untouched).
int qxfs_log_pack_detail(LogInfo *record, int kind, const void *bytes, int length);

// Fire-and-forget sends. callback is what cgi_start_ipc registers; null
// means one that ignores every message (fine after the handler's waited
// exchange is over). Result as cgi_start_ipc.
int cgi_send_log_info(const LogInfo *record, qx_sock_callback callback = nullptr);
int cgi_send_log_info_mask(const LogInfo *record, uint64_t channel_mask,
                           qx_sock_callback callback = nullptr);

// cgi_init_log_info, then sub type, parameter type and channel; not sent.
// Result as cgi_init_log_info.
int cgi_fill_log_info(LogInfo *record, int64_t sub_type, int32_t param_type, int32_t channel = 0);

// cgi_fill_log_info + send (3485).
int cgi_log_operation(int64_t sub_type, int32_t param_type, int32_t channel = 0,
                      qx_sock_callback callback = nullptr);

// Code 1702 with the group name ("network", "pppoe", ...) in a zero-filled
// 32-byte field (cut to 31 characters).
int cgi_send_settings_changed(const char *group, qx_sock_callback callback = nullptr);

// A callback that ignores everything.
void cgi_ipc_ignore_cb(void *context, const QxMsgHeader *header, const void *payload);

// ---- reading reply payloads safely ----
// A reply's record count is length / record size; a partial trailing record
// is ignored. Records are copied out (the payload may be unaligned).

inline int ipc_record_count(uint32_t length, size_t record_size)
{
    return record_size ? static_cast<int>(length / record_size) : 0;
}
inline int ipc_record_count(const QxMsgHeader *header, size_t record_size)
{
    return header ? ipc_record_count(header->length, record_size) : 0;
}

// Copies record index of type T out of a payload of length bytes; false (out
// cleared) when it is not wholly inside.
template <class T>
bool ipc_get_record(const void *payload, uint32_t length, int index, T *out)
{
    std::memset(out, 0, sizeof(T));
    if (!payload || index < 0 || (static_cast<uint64_t>(index) + 1) * sizeof(T) > length)
        return false;
    std::memcpy(out, static_cast<const unsigned char *>(payload) + static_cast<size_t>(index) * sizeof(T),
                sizeof(T));
    return true;
}

// A little-endian int32 at offset, or fallback when it lies outside.
int32_t ipc_read_i32(const void *payload, uint32_t length, size_t offset, int32_t fallback = 0);

// Copies the text field at offset of width bytes into out (size bytes),
// stopping at the first zero, the field's end or the payload's end, and
// always terminating out. Returns the length copied.
size_t ipc_read_text(const void *payload, uint32_t length, size_t offset, size_t width, char *out,
                     size_t size);

// Same for a char array field of a record already copied out.
template <size_t N>
size_t ipc_field_text(const char (&field)[N], char *out, size_t size)
{
    return ipc_read_text(field, N, 0, N, out, size);
}
