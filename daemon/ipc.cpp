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
#include "frontend/json_util.h"
#include "frontend/web_utils.h"

std::atomic<int32_t> g_callback_done{0};

namespace {

// The module callback of the current exchange. The library calls
// deliver() instead, which runs it and then wakes the waiting handler, so
// modules only ever set the flag.
std::atomic<qx_sock_callback> g_module_callback{nullptr};
std::mutex g_wait_mu;
std::condition_variable g_wait_cv;

// Held while a module callback runs, so a handler whose wait ran out can
// make sure no late reply writes a second answer after its error answer.
std::mutex g_deliver_mu;

// True on the delivery thread while it runs a module callback.
thread_local bool t_in_callback = false;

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
    g_wait_cv.notify_all();
}

void pause_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

int cgi_ipc_wait_budget(int code)
{
    switch (code) {
    case 3700: case 3702:
        return 1500;
    case 1153: case 1171: case 3102: case 3104: case 3223: case 3259: case 3263: case 3360:
    case 3365: case 3401: case 3535:
        return 3000;
    case 1701: case 1713: case 1716: case 3200: case 3201: case 3202: case 3203: case 3204:
    case 3205: case 3227: case 3402: case 3409: case 3420: case 3440: case 3528:
        return 6000;
    case 3230: case 3350: case 3434: case 3494: case 3495:
        return 15000;
    case 3379:
        return 30000;
    default:
        return 1000;
    }
}

int cgi_ipc_reply_code(int code)
{
    return code == 3109 ? 8103 : code + 5000;
}

int cgi_start_ipc(qx_sock_callback callback, int code, int length, const void *payload, int nowait)
{
    // A frame the link can never carry would only be retried for 30 s.
    if (!callback || length < 0 || (length > 0 && !payload) || static_cast<uint32_t>(length) > QX_MAX_PAYLOAD)
        return -1;
    g_module_callback = callback;
    qx_sock_init(deliver, 0, 3, QX_SOCKET_PATH);
    g_callback_done = 0;

    for (int attempt = 0; attempt < CGI_IPC_SEND_ATTEMPTS; ++attempt) {
        int r = qx_sock_send_msg(1, code, payload, static_cast<uint32_t>(length), 0);
        pause_ms(CGI_IPC_SEND_PAUSE_MS);
        if (r == 0)
            break;
    }
    // A callback that sends cannot wait: its own thread would deliver the reply.
    if (nowait == 1 || t_in_callback)
        return 0;

    // The budget counts 40 ms steps; a step ends early when the callback
    // has set the flag.
    const int budget = cgi_ipc_wait_budget(code);
    {
        // Steps end on a fixed grid from the start, so a long budget does not
        // stretch by the scheduling delay of each of its steps.
        const auto start = std::chrono::steady_clock::now();
        std::unique_lock<std::mutex> lock(g_wait_mu);
        for (int waits = 0; waits < budget && g_callback_done.load() == 0; ++waits)
            g_wait_cv.wait_until(lock, start + std::chrono::milliseconds(CGI_IPC_WAIT_STEP_MS) * (waits + 1),
                                 [] { return g_callback_done.load() != 0; });
    }
    // Out of budget: the handler answers its error next. A callback still
    // running may finish (and then the flag counts); later replies are not
    // delivered any more.
    std::lock_guard<std::mutex> running(g_deliver_mu);
    if (g_callback_done.load() == 0)
        g_module_callback = nullptr;
    return 0;
}

int cgi_stop_ipc()
{
    qx_sock_uninit();
    return 0;
}

void cgi_ipc_ignore_cb(void *, const QxMsgHeader *, const void *)
{
}

void on_cgi_common_json_cb(int count, const void *payload)
{
    if (count < 1 || !payload)
        return;
    int32_t status;
    std::memcpy(&status, payload, sizeof status);
    json_object *obj = json_object_new_object();
    json_object_object_add(obj, "status", json_object_new_int(status));
    webjson::answer_json(obj);
    json_object_put(obj);
    g_callback_done = 1;
}

void on_cgi_common_text_cb(int, int status, const char *data)
{
    char text[256];
    const char *word = status < 0 ? "CGI ERROR" : "CGI OK";
    if (data)
        std::snprintf(text, sizeof text, "%s status:[%d], data:[%s]", word, status, data);
    else
        std::snprintf(text, sizeof text, "%s status:[%d]", word, status);
    cgi_writeback_webserver(CGI_TEXT, text);
    g_callback_done = 1;
}

int cgi_init_log_info(LogInfo *record)
{
    if (!record)
        return -1;
    std::memset(record, 0, sizeof *record);
    record->main_type = LOG_MAIN_OPERATION;
    record->remote = 1;
    get_current_username(record->user_name, sizeof record->user_name);
    record->user_name[sizeof record->user_name - 1] = '\0';
    if (cgiRemoteAddr)
        std::snprintf(record->client_addr, sizeof record->client_addr, "%.45s", cgiRemoteAddr);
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
    char name[32] = {};
    if (group)
        std::snprintf(name, sizeof name, "%s", group);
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
