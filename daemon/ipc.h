#pragma once
// Talking to the core daemon: one message out, optionally a reply back
// through a reply callback; the operation-log record every change sends;
// the settings-changed notice; safe readers for reply payloads.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "frontend/answer.h"
#include "json/field_table.h"
#include "platform/qxsocket.h"

struct json_object;

// The daemon's socket, a device path.
#define QX_SOCKET_PATH "/var/run/qxsocket"

// Set to 0 by every cgi_start_ipc from the handler's thread, before the
// module callback is installed; set to a reply handler's result once that
// handler has answered (see IpcReplyRow). Written on the delivery thread,
// read by the handler, hence atomic. A waiting cgi_start_ipc wakes as soon
// as the reply that set it has been handled.
extern std::atomic<int32_t> g_callback_done;

enum {
    CGI_IPC_SEND_ATTEMPTS = 3000, // about 30 s of retries
    CGI_IPC_SEND_PAUSE_MS = 10,   // after every attempt, the successful one too
    CGI_IPC_WAIT_STEP_MS = 40,    // one wait of the budget
};

// Sends one message and, unless nowait is 1, waits up to the code's budget
// for its reply to be answered. -1 (nothing sent) when the callback is
// missing or the payload arguments are unusable (negative length, a length
// without payload, more than 16 MiB), and, in builds with debug checks, for
// a waited exchange while a store transaction of this thread is open (it
// would hold the store's lock for up to the whole budget); otherwise 0,
// whatever happened.
//
// Called from inside a reply handler (to send a log record or a notice) it
// only sends: it neither waits nor touches the done flag or the exchange.
int cgi_start_ipc(qx_sock_callback callback, int code, int length, const void *payload, int nowait);

// Closes the link to the daemon. Always 0.
int cgi_stop_ipc();

// The same waited send for a request whose replies are a stream of chunks
// that may outlast the code's budget (the recording download): after the
// budget the exchange stays open, so later chunks still reach their
// handler, until ipc_close_exchange(). context as for ipc_exchange; it must
// live until the exchange is closed. Result as cgi_start_ipc.
int ipc_start_stream(qx_sock_callback callback, int code, const void *payload, int length, void *context = nullptr);
// Ends the open exchange: no later reply reaches any handler. Returns what
// its reply handlers answered (nothing for a stream they wrote themselves).
Answer ipc_close_exchange();

// Number of 40 ms waits allowed for a reply to code.
int cgi_ipc_wait_budget(int code);

// Reply code expected for request code (C + 5000; 3109 is answered by 8103).
int cgi_ipc_reply_code(int code);

// ---- replies ----
//
// A module declares its replies once, as a table; its reply dispatcher is
// one call:
//
//     const IpcReplyRow kReplies[] = {
//         {8221, sizeof(ImageEnhanceReply), on_get_ipc_ipcimage_enhancement_cb},
//         {9003, 1, on_get_qt_cmd_result_cb, 4002}, // a second reply code of 4002
//     };
//     void on_camera_ipc_callback(void *, const QxMsgHeader *h, const void *p)
//     { ipc_dispatch_reply(kReplies, h, p); }
//
// A reply reaches its handler only while the request waits for it: the last
// waited cgi_start_ipc sent the row's request code and no handler has
// answered it yet. A zero-length reply reaches no handler. The handler gets
// count = payload length / record size (0 for a reply shorter than one
// record: the handler answers that case itself, as its request says).
//
// The handler answers through ipc_reply_json, ipc_reply_text or
// ipc_reply_error, which hand the answer to the exchange (the waiting
// request returns it), and returns what the done flag becomes: IPC_ANSWERED
// (1) once it has answered, or another positive value where its request tells
// outcomes apart (a status from the reply, 2 for a success). Then the
// exchange is closed: no later reply reaches any handler, so no request
// writes a second answer. IPC_NOT_ANSWERED (0) means the handler wrote
// nothing final and the request keeps waiting for further replies (a reply
// without records that its request ignores, or the chunks of a stream up
// to its last one).
typedef int (*IpcReplyHandler)(int count, const void *payload, uint32_t length);

enum { IPC_NOT_ANSWERED = 0, IPC_ANSWERED = 1 };

struct IpcReplyRow {
    int32_t code;         // reply code
    uint32_t record_size; // bytes per record; 1 for a text that runs to the payload's end
    IpcReplyHandler handler;
    int32_t request = 0; // request code it answers; 0: the code whose reply code this is
};

void ipc_dispatch_reply(const IpcReplyRow *rows, size_t count, const QxMsgHeader *header, const void *payload);
template <size_t N>
void ipc_dispatch_reply(const IpcReplyRow (&rows)[N], const QxMsgHeader *header, const void *payload)
{
    ipc_dispatch_reply(rows, N, header, payload);
}

// The request code whose wait a reply row answers.
int ipc_row_request(const IpcReplyRow &row);

// Every module's reply table, for the tools and the reply fuzz target that
// drive the dispatchers without a daemon. IPC_REPLY_TABLE(module name,
// dispatcher, rows) beside the table declares it, and IPC_REPLY_TABLES(array)
// an array of them: both leave an entry in the "nvr_ipc_reply_tables" section
// of the program, so nothing runs at start-up to list them.
// ipc_register_reply_table adds one at run time (after those).
struct IpcReplyTable {
    const char *module;
    qx_sock_callback dispatcher;
    const IpcReplyRow *rows;
    size_t count;
};
struct IpcReplyTableSpan {
    const IpcReplyTable *tables;
    size_t count;
};
void ipc_register_reply_table(const IpcReplyTable *table);
int ipc_reply_table_count();
const IpcReplyTable *ipc_reply_table_at(int index);
#define IPC_REPLY_TABLES(tables)                                                                                       \
    [[gnu::used, gnu::section("nvr_ipc_reply_tables")]] static const IpcReplyTableSpan ipc_reply_tables_entry_         \
    {                                                                                                                  \
        tables, sizeof(tables) / sizeof((tables)[0])                                                                   \
    }
#define IPC_REPLY_TABLE(name, dispatcher, rows)                                                                        \
    static const IpcReplyTable ipc_reply_table_[1] = {{name, dispatcher, rows, sizeof(rows) / sizeof((rows)[0])}};     \
    IPC_REPLY_TABLES(ipc_reply_table_)

// For the tools and tests that feed a dispatcher without a daemon: opens an
// exchange waiting for the replies of request (with context, as
// ipc_exchange would) without sending it, and runs a dispatcher on one
// reply as the library's delivery thread does; ipc_close_exchange() then
// gives what was answered.
void ipc_await_reply(int request, void *context = nullptr);
void ipc_deliver_reply(qx_sock_callback dispatcher, const QxMsgHeader *header, const void *payload);

// What one waited exchange came to: the done flag (0 when no reply was
// answered, -1 when nothing could be sent) and the request's answer.
struct IpcOutcome {
    int done;
    Answer answer;
};

// One waited exchange of a handler: sends code with the payload through the
// module's callback and waits for the reply to be answered. The answer is
// what the reply handler answered; when none answered within the budget,
// the error of error_kind (CGI_TEXT or CGI_JSON; -1 for none), after making
// sure no late reply can answer any more. Closes the link. Nothing could be
// sent (see cgi_start_ipc): done -1 and the error.
//
// context is what the reply handlers of this exchange need of their request
// (the channel asked about, a language, a place for what the reply carries
// back); they read it with ipc_exchange_context(). It usually lives on the
// handler's stack: the exchange is closed before ipc_exchange returns, so
// no reply handler sees it afterwards.
IpcOutcome ipc_exchange(qx_sock_callback callback, int code, const void *payload, int length, int error_kind,
                        void *context = nullptr);

// For a reply handler: the context of the exchange its reply answers; null
// when the exchange was started without one, and anywhere but in a reply
// handler (the request's thread has its context at hand). Set before the
// request is sent and read by the delivery thread under the same lock, so
// the hand-over needs nothing of the module.
void *ipc_exchange_context();
template <class T>
T *ipc_exchange_context_as()
{
    return static_cast<T *>(ipc_exchange_context());
}

// ---- one-way notices ----
//
// A notice tells the daemon of a change and waits for nothing, so no reply
// reaches a handler and no module callback is needed. The payload is one
// fixed-width wire value (a struct, an int32_t, an array), sent as its
// bytes; the second form sends length bytes of payload (a text, or a struct
// of which the daemon reads a prefix), the third none. Safe from a reply
// handler too. Result as cgi_start_ipc.
int ipc_notice(int code, const void *payload, int length);
inline int ipc_notice(int code) { return ipc_notice(code, nullptr, 0); }
template <class T>
int ipc_notice(int code, const T &payload)
{
    static_assert(!std::is_pointer_v<T>, "a notice sends the value, not where it lies: pass *p or (p, length)");
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= QX_MAX_PAYLOAD);
    return ipc_notice(code, &payload, static_cast<int>(sizeof payload));
}

// A channel mask as the notices carry it: two little-endian words,
// channels 0-31 first.
struct IpcChannelMask {
    uint32_t low;
    uint32_t high;
};
static_assert(sizeof(IpcChannelMask) == 8);
inline IpcChannelMask ipc_channel_mask(uint64_t mask)
{
    return {static_cast<uint32_t>(mask), static_cast<uint32_t>(mask >> 32)};
}

// Answers of reply handlers, handed to the open exchange; each returns
// IPC_ANSWERED. The first answer of an exchange stands: a second one is
// dropped (and traced), never written.
int ipc_reply(Answer answer);
int ipc_reply_error(int kind);           // Answer::error(kind)
int ipc_reply_text(const char *text);    // Answer::text(text)
int ipc_reply_json(json_object *answer); // Answer::json(answer)
// {key: the reply's first int32}, or the error of kind for a reply shorter
// than one record: the answer of many set requests.
int ipc_reply_first_int(int count, const void *payload, uint32_t length, const char *key, int kind);

// Common reply conversions (see their users). json: {"status": first int32}
// when count >= 1, else nothing (IPC_NOT_ANSWERED). text: "CGI OK
// status:[%d]" / "CGI ERROR status:[%d]" plus ", data:[%s]", cut to 255.
int on_cgi_common_json_cb(int count, const void *payload, uint32_t length);
// A reply of one record answered whole from its field table; the error of
// error_kind when the reply holds no whole record.
int ipc_reply_record(int count, const void *payload, const webjson::FieldTable &table, int error_kind);
int on_cgi_common_text_cb(int count, int status, const char *data);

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

// Operation-log sub types (main type 4): what was done. The one list;
// modules name these, never the numbers or names of their own.
enum LogSubType : int32_t {
    LOG_SUB_RESTART = 200,
    LOG_SUB_LOGIN = 201,
    LOG_SUB_LOGOUT = 202,
    LOG_SUB_UPGRADE = 203,
    LOG_SUB_SETTINGS = 204, // the parameter type says which settings
    LOG_SUB_CHANNEL_205 = 205,
    LOG_SUB_PTZ = 206,
    LOG_SUB_FORMAT = 207,
    LOG_SUB_LIVE = 208,
    LOG_SUB_PLAYBACK = 209,
    LOG_SUB_CAMERA_ADD = 210,
    LOG_SUB_CAMERA_DELETE = 211,
    LOG_SUB_CAMERA_STREAM = 212,
    LOG_SUB_CONFIG_EXPORT = 213,
    LOG_SUB_CONFIG_IMPORT = 214,
    LOG_SUB_RESTORE = 215,
    LOG_SUB_PICTURE = 217,
    LOG_SUB_CHANNEL_218 = 218,
    LOG_SUB_NAS_ADD = 219,
    LOG_SUB_NAS_DELETE = 220,
    LOG_SUB_NAS_EDIT = 221,
    LOG_SUB_REMOVE_DISK = 224,
    LOG_SUB_TIME = 225,
    LOG_SUB_IP_CONFLICT = 406, // main type 32
};

// Operation-log parameter types: which settings a change touched.
enum LogParamType : int32_t {
    LOG_PARAM_NAS = 0, // the network-disk sub types carry none
    LOG_PARAM_NONE = 900,
    LOG_PARAM_CAMERA_ADD = 901,
    LOG_PARAM_CAMERA_DELETE = 902,
    LOG_PARAM_CAMERA_EDIT = 903,
    LOG_PARAM_PTZ = 904,
    LOG_PARAM_RECORD_MODES = 905,
    LOG_PARAM_RECORD_OPTIONS = 906,
    LOG_PARAM_RECORD_SCHEDULE = 907,
    LOG_PARAM_VIDEO_LOSS = 908,
    LOG_PARAM_MOTION = 909,
    LOG_PARAM_ALARM_IN = 910,
    LOG_PARAM_ALARM_OUT = 911,
    LOG_PARAM_GENERAL = 913,
    LOG_PARAM_NETWORK = 914,
    LOG_PARAM_PPPOE = 915,
    LOG_PARAM_DDNS = 916,
    LOG_PARAM_EMAIL = 917,
    LOG_PARAM_PORTS = 918,
    LOG_PARAM_DISK = 919,
    LOG_PARAM_HOLIDAY = 920,
    LOG_PARAM_USER_ADD = 921,
    LOG_PARAM_USER_DELETE = 922,
    LOG_PARAM_CAMERA_IO = 923,
    LOG_PARAM_VOLUME = 924,
    LOG_PARAM_AUDIO_FILE = 925,
};

// Kinds of the typed detail a record may carry (qxfs_log_pack_detail).
enum LogDetailKind : int32_t {
    LOG_DETAIL_NAS = 101,     // network disk added or deleted
    LOG_DETAIL_FORMAT = 102,  // disk format
    LOG_DETAIL_PICTURE = 107, // live picture colours
    LOG_DETAIL_NAS_EDIT = 110,
    LOG_DETAIL_CAMERA = 111, // camera added or edited
};

struct LogInfo {
    int32_t main_type; // 4 "Operation" for everything sent from here
    int32_t reserved0;
    int64_t sub_type; // 200..225
    int32_t reserved1;
    uint32_t time;        // 0 when sent; filled in records the daemon returns
    int32_t param_type;   // 900..925, 0 for the network-disk sub types
    int32_t remote;       // 1: the operation came over the network
    int32_t channel;      // counted from 1; 0 for none
    char client_addr[46]; // REMOTE_ADDR, terminated
    char user_name[64];   // the cookie's user name, terminated
    char reserved2[2];
    int32_t detail_size; // bytes used in detail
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
int cgi_send_log_info_mask(const LogInfo *record, uint64_t channel_mask, qx_sock_callback callback = nullptr);

// cgi_init_log_info, then sub type, parameter type and channel; not sent.
// Result as cgi_init_log_info.
int cgi_fill_log_info(LogInfo *record, int64_t sub_type, int32_t param_type, int32_t channel = 0);

// cgi_fill_log_info + send (3485).
int cgi_log_operation(int64_t sub_type, int32_t param_type, int32_t channel = 0, qx_sock_callback callback = nullptr);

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
    std::memcpy(out, static_cast<const unsigned char *>(payload) + static_cast<size_t>(index) * sizeof(T), sizeof(T));
    return true;
}

// A little-endian int32 at offset, or fallback when it lies outside.
int32_t ipc_read_i32(const void *payload, uint32_t length, size_t offset, int32_t fallback = 0);

// Copies the text field at offset of width bytes into out (size bytes),
// stopping at the first zero, the field's end or the payload's end, and
// always terminating out. Returns the length copied.
size_t ipc_read_text(const void *payload, uint32_t length, size_t offset, size_t width, char *out, size_t size);

// Same for a char array field of a record already copied out.
template <size_t N>
size_t ipc_field_text(const char (&field)[N], char *out, size_t size)
{
    return ipc_read_text(field, N, 0, N, out, size);
}
