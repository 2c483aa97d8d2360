// Send-and-wait protocol with the core daemon, the operation-log record and
// the common reply conversions.

#include "daemon/ipc.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include <json-c/json.h>

#include "frontend/cgi.h"
#include "json/fields.h"
#include "json/kit.h"
#ifdef NVR_DEBUG_CHECKS
#include "platform/checks.h"
#endif
#include "frontend/web_utils.h"

std::atomic<int32_t> g_callback_done{0};

namespace {

// The module callback of the current exchange. The library calls
// deliver() instead, which runs it and then wakes the waiting handler.
std::atomic<qx_sock_callback> g_module_callback{nullptr};
std::mutex g_wait_mu;
// Made on first use, so that a request that never waits runs no code for it
// at start-up.
std::condition_variable &wait_cv()
{
    static std::condition_variable cv;
    return cv;
}

// The request code whose reply the handler waits for; 0 when no exchange is
// open (none started, answered, or given up). Changed only under
// g_deliver_mu or on the delivery thread, which holds it.
std::atomic<int32_t> g_awaited_request{0};

// Held while a module callback runs, so that a handler whose wait ran out can
// close the exchange knowing that no reply handler is half-way through.
std::mutex g_deliver_mu;

// True on the delivery thread while it runs a module callback.
thread_local bool t_in_callback = false;

// The context of the open exchange (see ipc_exchange); null when none is
// open. Written under g_deliver_mu by the handler's thread, and read only by
// reply handlers, which run under it.
void *g_exchange_context = nullptr;

// What the reply handlers of the current exchange answered, under
// g_deliver_mu; taken by the request when the exchange is over.
Answer g_exchange_answer;

void close_exchange_locked()
{
    g_awaited_request = 0;
    g_exchange_context = nullptr;
}

Answer take_answer_locked()
{
    Answer a = std::move(g_exchange_answer);
    g_exchange_answer = Answer();
    return a;
}

void deliver(void *context, const QxMsgHeader *header, const void *payload)
{
    {
        std::lock_guard<std::mutex> running(g_deliver_mu);
        t_in_callback = true;
        qx_sock_callback cb = g_module_callback.load();
        if (cb)
            cb(context, header, payload);
        t_in_callback = false;
    }
    // Taking the lock orders this notify after the waiter's flag check.
    std::lock_guard<std::mutex> lock(g_wait_mu);
    wait_cv().notify_all();
}

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool refused_inside_transaction(int code)
{
#ifdef NVR_DEBUG_CHECKS
    if (store_transactions_open() > 0) {
        CGI_LOG("waited exchange %d refused: a store transaction is open", code);
        return true;
    }
#else
    (void)code;
#endif
    return false;
}

} // namespace

int cgi_ipc_wait_budget(int code)
{
    switch (code) {
    case 3700:
    case 3702:
        return 1500;
    case 1153:
    case 1171:
    case 3102:
    case 3104:
    case 3223:
    case 3259:
    case 3263:
    case 3360:
    case 3365:
    case 3401:
    case 3535:
        return 3000;
    case 1701:
    case 1713:
    case 1716:
    case 3200:
    case 3201:
    case 3202:
    case 3203:
    case 3204:
    case 3205:
    case 3227:
    case 3402:
    case 3409:
    case 3420:
    case 3440:
    case 3528:
        return 6000;
    case 3230:
    case 3350:
    case 3434:
    case 3494:
    case 3495:
        return 15000;
    case 3379:
        return 30000;
    default:
        return 1000;
    }
}

int cgi_ipc_reply_code(int code) { return code == 3109 ? 8103 : code + 5000; }

int ipc_row_request(const IpcReplyRow &row)
{
    if (row.request != 0)
        return row.request;
    return row.code == 8103 ? 3109 : row.code - 5000;
}

// The section's bounds, set by the linker; weak, so that a program without
// any reply table still links.
extern "C" {
extern const IpcReplyTableSpan __start_nvr_ipc_reply_tables[] __attribute__((weak));
extern const IpcReplyTableSpan __stop_nvr_ipc_reply_tables[] __attribute__((weak));
}

namespace {
const IpcReplyTable *g_reply_tables[64];
int g_reply_table_count;

int declared_table_count()
{
    int n = 0;
    if (__start_nvr_ipc_reply_tables)
        for (const IpcReplyTableSpan *s = __start_nvr_ipc_reply_tables; s < __stop_nvr_ipc_reply_tables; ++s)
            n += static_cast<int>(s->count);
    return n;
}
} // namespace

void ipc_register_reply_table(const IpcReplyTable *table)
{
    if (table && g_reply_table_count < static_cast<int>(sizeof g_reply_tables / sizeof g_reply_tables[0]))
        g_reply_tables[g_reply_table_count++] = table;
}

int ipc_reply_table_count() { return declared_table_count() + g_reply_table_count; }

const IpcReplyTable *ipc_reply_table_at(int index)
{
    if (index < 0)
        return nullptr;
    if (__start_nvr_ipc_reply_tables)
        for (const IpcReplyTableSpan *s = __start_nvr_ipc_reply_tables; s < __stop_nvr_ipc_reply_tables; ++s) {
            if (index < static_cast<int>(s->count))
                return &s->tables[index];
            index -= static_cast<int>(s->count);
        }
    return index < g_reply_table_count ? g_reply_tables[index] : nullptr;
}

void ipc_await_reply(int request, void *context)
{
    std::lock_guard<std::mutex> running(g_deliver_mu);
    g_callback_done = 0;
    g_awaited_request = request;
    g_exchange_context = context;
    g_exchange_answer = Answer();
}

void ipc_deliver_reply(qx_sock_callback dispatcher, const QxMsgHeader *header, const void *payload)
{
    std::lock_guard<std::mutex> running(g_deliver_mu);
    t_in_callback = true;
    if (dispatcher)
        dispatcher(nullptr, header, payload);
    t_in_callback = false;
}

namespace {

int start_ipc(qx_sock_callback callback, int code, int length, const void *payload, int nowait, bool keep_open,
              void *context)
{
    // A frame the link can never carry would only be retried for 30 s.
    if (!callback || length < 0 || (length > 0 && !payload) || static_cast<uint32_t>(length) > QX_MAX_PAYLOAD)
        return -1;
    // A reply handler's own sends: its thread delivers the replies, so it
    // cannot wait, and the exchange it answers is not its to reset.
    const bool in_callback = t_in_callback;
    const bool wait = nowait != 1 && !in_callback;
    if (wait && refused_inside_transaction(code))
        return -1;
    if (!in_callback) {
        g_callback_done = 0;
        std::lock_guard<std::mutex> running(g_deliver_mu);
        g_awaited_request = wait ? code : 0;
        g_exchange_context = wait ? context : nullptr;
        if (wait)
            g_exchange_answer = Answer();
        g_module_callback = callback;
    }
    qx_sock_init(deliver, 0, 3, QX_SOCKET_PATH);

    for (int attempt = 0; attempt < CGI_IPC_SEND_ATTEMPTS; ++attempt) {
        int r = qx_sock_send_msg(1, code, payload, static_cast<uint32_t>(length), 0);
        pause_ms(CGI_IPC_SEND_PAUSE_MS);
        if (r == 0)
            break;
    }
    if (!wait)
        return 0;

    // The budget counts 40 ms steps; a step ends early when the reply has
    // been answered. Steps end on a fixed grid from the start, so a long
    // budget does not stretch by the scheduling delay of each of its steps.
    const int budget = cgi_ipc_wait_budget(code);
    {
        const auto start = std::chrono::steady_clock::now();
        std::unique_lock<std::mutex> lock(g_wait_mu);
        for (int waits = 0; waits < budget && g_callback_done.load() == 0; ++waits)
            wait_cv().wait_until(lock, start + std::chrono::milliseconds(CGI_IPC_WAIT_STEP_MS) * (waits + 1),
                                 [] { return g_callback_done.load() != 0; });
    }
    // Out of budget: the handler answers its error next. A reply handler
    // still running may finish (and then the flag counts); later replies
    // reach no handler any more.
    if (!keep_open) {
        std::lock_guard<std::mutex> running(g_deliver_mu);
        close_exchange_locked();
    }
    return 0;
}

} // namespace

int cgi_start_ipc(qx_sock_callback callback, int code, int length, const void *payload, int nowait)
{
    return start_ipc(callback, code, length, payload, nowait, false, nullptr);
}

int ipc_start_stream(qx_sock_callback callback, int code, const void *payload, int length, void *context)
{
    return start_ipc(callback, code, length, payload, 0, true, context);
}

Answer ipc_close_exchange()
{
    std::lock_guard<std::mutex> running(g_deliver_mu);
    close_exchange_locked();
    return take_answer_locked();
}

void *ipc_exchange_context() { return t_in_callback ? g_exchange_context : nullptr; }

int ipc_notice(int code, const void *payload, int length)
{
    return cgi_start_ipc(cgi_ipc_ignore_cb, code, length, payload, 1);
}

int cgi_stop_ipc()
{
    qx_sock_uninit();
    return 0;
}

void ipc_dispatch_reply(const IpcReplyRow *rows, size_t count, const QxMsgHeader *header, const void *payload)
{
    if (!rows || !header || !payload || header->length == 0)
        return;
    const int32_t awaited = g_awaited_request.load();
    if (awaited == 0)
        return;
    for (size_t i = 0; i < count; ++i) {
        const IpcReplyRow &row = rows[i];
        if (row.code != header->code || ipc_row_request(row) != awaited || !row.handler)
            continue;
        const int records = ipc_record_count(header->length, row.record_size);
        const int done = row.handler(records, payload, header->length);
        if (done != IPC_NOT_ANSWERED) {
            // Closed before the flag is set, so the handler's wait cannot end
            // and start another exchange that this one would then close.
            close_exchange_locked();
            g_callback_done = done;
        }
        return;
    }
}

IpcOutcome ipc_exchange(qx_sock_callback callback, int code, const void *payload, int length, int error_kind,
                        void *context)
{
    const int rc = start_ipc(callback, code, length, payload, 0, false, context);
    // The exchange is closed by now (or never opened): no reply handler
    // runs while the answer is taken.
    const int done = rc == 0 ? g_callback_done.load() : 0;
    Answer answer;
    {
        std::lock_guard<std::mutex> running(g_deliver_mu);
        answer = take_answer_locked();
    }
    if (done == 0)
        answer = Answer::error(error_kind);
    cgi_stop_ipc();
    return {rc == 0 ? done : -1, std::move(answer)};
}

int ipc_reply(Answer answer)
{
    // Reply handlers run under g_deliver_mu (the delivery thread, or
    // ipc_deliver_reply), which guards the exchange's answer; a handler's
    // own answer is its result, never this.
    if (!t_in_callback)
        CGI_LOG("an answer outside a reply handler dropped");
    else if (g_exchange_answer.answered())
        CGI_LOG("a second answer of one exchange dropped");
    else
        g_exchange_answer = std::move(answer);
    return IPC_ANSWERED;
}

int ipc_reply_error(int kind) { return ipc_reply(Answer::error(kind)); }

int ipc_reply_text(const char *text) { return ipc_reply(Answer::text(text)); }

int ipc_reply_json(json_object *answer) { return ipc_reply(Answer::json(answer)); }

int ipc_reply_first_int(int count, const void *payload, uint32_t length, const char *key, int kind)
{
    if (count < 1)
        return ipc_reply_error(kind);
    webjson::JsonPtr out(json_object_new_object());
    webjson::add_int(out.get(), key, ipc_read_i32(payload, length, 0));
    return ipc_reply_json(out.get());
}

void cgi_ipc_ignore_cb(void *, const QxMsgHeader *, const void *) {}

int on_cgi_common_json_cb(int count, const void *payload, uint32_t length)
{
    if (count < 1 || !payload)
        return IPC_NOT_ANSWERED;
    webjson::JsonPtr obj(json_object_new_object());
    webjson::add_int(obj.get(), "status", ipc_read_i32(payload, length, 0));
    return ipc_reply_json(obj.get());
}

int ipc_reply_record(int count, const void *payload, const webjson::FieldTable &table, int error_kind)
{
    if (count < 1 || !payload)
        return ipc_reply_error(error_kind);
    webjson::JsonPtr out(json_object_new_object());
    webjson::fields_to_json(out.get(), payload, table.size, table);
    return ipc_reply_json(out.get());
}

int on_cgi_common_text_cb(int, int status, const char *data)
{
    char text[256];
    const char *word = status < 0 ? "CGI ERROR" : "CGI OK";
    if (data)
        std::snprintf(text, sizeof text, "%s status:[%d], data:[%s]", word, status, data);
    else
        std::snprintf(text, sizeof text, "%s status:[%d]", word, status);
    return ipc_reply_text(text);
}

int cgi_init_log_info(LogInfo *record)
{
    if (!record)
        return -1;
    std::memset(record, 0, sizeof *record);
    record->main_type = LOG_MAIN_OPERATION;
    record->remote = 1;
    char user[sizeof record->user_name];
    get_current_username(user, sizeof user);
    webjson::copy_text(record->user_name, user);
    webjson::copy_text(record->client_addr, cgiRemoteAddr);
    return 0;
}

int qxfs_log_pack_detail(LogInfo *record, int kind, const void *bytes, int length)
{
    if (!record || length < 0 || (length > 0 && !bytes))
        return -1;
    if (length > LOG_DETAIL_MAX_BYTES)
        length = LOG_DETAIL_MAX_BYTES;
    int32_t k = kind;
    std::memset(record->detail, 0, sizeof record->detail);
    std::memcpy(record->detail, &k, sizeof k);
    if (length > 0)
        std::memcpy(record->detail + sizeof k, bytes, static_cast<size_t>(length));
    record->detail_size = static_cast<int32_t>(sizeof k) + length;
    return 0;
}

int cgi_send_log_info(const LogInfo *record, qx_sock_callback callback)
{
    if (!record)
        return -1;
    return cgi_start_ipc(callback ? callback : cgi_ipc_ignore_cb, CGI_LOG_CODE, sizeof *record, record, 1);
}

int cgi_send_log_info_mask(const LogInfo *record, uint64_t channel_mask, qx_sock_callback callback)
{
    if (!record)
        return -1;
    LogInfoMask m;
    std::memcpy(&m.log, record, sizeof m.log);
    m.channel_mask = channel_mask;
    return cgi_start_ipc(callback ? callback : cgi_ipc_ignore_cb, CGI_LOG_MASK_CODE, sizeof m, &m, 1);
}

int cgi_fill_log_info(LogInfo *record, int64_t sub_type, int32_t param_type, int32_t channel)
{
    if (cgi_init_log_info(record) != 0)
        return -1;
    record->sub_type = sub_type;
    record->param_type = param_type;
    record->channel = channel;
    return 0;
}

int cgi_log_operation(int64_t sub_type, int32_t param_type, int32_t channel, qx_sock_callback callback)
{
    LogInfo record;
    cgi_fill_log_info(&record, sub_type, param_type, channel);
    return cgi_send_log_info(&record, callback);
}

int cgi_send_settings_changed(const char *group, qx_sock_callback callback)
{
    char name[32];
    webjson::copy_text(name, group);
    return cgi_start_ipc(callback ? callback : cgi_ipc_ignore_cb, CGI_SETTINGS_CHANGED_CODE, sizeof name, name, 1);
}

int32_t ipc_read_i32(const void *payload, uint32_t length, size_t offset, int32_t fallback)
{
    if (!payload || offset > length || length - offset < 4)
        return fallback;
    const auto *p = static_cast<const unsigned char *>(payload) + offset;
    uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
                 static_cast<uint32_t>(p[3]) << 24;
    return static_cast<int32_t>(v);
}

size_t ipc_read_text(const void *payload, uint32_t length, size_t offset, size_t width, char *out, size_t size)
{
    if (!out || size == 0)
        return 0;
    out[0] = '\0';
    if (!payload || offset >= length)
        return 0;
    size_t avail = length - offset;
    if (width > avail)
        width = avail;
    const char *src = static_cast<const char *>(payload) + offset;
    size_t n = 0;
    while (n < width && n + 1 < size && src[n] != '\0') {
        out[n] = src[n];
        ++n;
    }
    out[n] = '\0';
    return n;
}
