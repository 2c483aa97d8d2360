// Log-in, log-out and the log-in that starts from a link sent by e-mail.

#include "modules/system/system.h"

#include "frontend/cgi.h"
#include "json/kit.h"
#include "frontend/web_utils.h"
#include "platform/paths.h"

#include <sys/random.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

using namespace webjson;

namespace {

// Fills buf from the kernel's random source; false when none can be had.
bool random_bytes(unsigned char *buf, size_t size)
{
    size_t got = 0;
    while (got < size) {
        ssize_t n = getrandom(buf + got, size - got, 0);
        if (n > 0) {
            got += static_cast<size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            break;
        }
    }
    if (got == size)
        return true;
    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    while (got < size) {
        ssize_t n = read(fd, buf + got, size - got);
        if (n > 0)
            got += static_cast<size_t>(n);
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(fd);
    return got == size;
}

// 32 decimal digits. The browser shows the identifier back to the daemon's
// pages, so it must not be guessable from the time of the log-in.
bool make_session_id(char out[33])
{
    int n = 0;
    while (n < 32) {
        unsigned char pool[48];
        if (!random_bytes(pool, sizeof pool))
            return false;
        for (unsigned char b : pool) {
            // 250 is the largest multiple of 10 below 256: no digit is favoured.
            if (b < 250 && n < 32)
                out[n++] = static_cast<char>('0' + b % 10);
        }
    }
    out[32] = '\0';
    return true;
}

void ensure_dir(const char *device_path)
{
    if (IsDirExisted(device_path) == 0)
        return;
    std::string path = dev_path(device_path);
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
        CGI_LOG("mkdir %s: %s", device_path, strerror(errno));
}

// The user a log-in names: the whole name as far as the record keeps it.
// The store's name lookup goes by the first 31 characters only, which would
// let one user's password open another account with a similar long name.
bool find_login_user(const char *name, user_info *out)
{
    static user_info users[MAX_USER_NUM];
    int count = 0;
    if (read_users(QXDB_PATH, users, MAX_USER_NUM, &count) != 0)
        return false;
    for (int i = 0; i < count; ++i) {
        if (users[i].enable && strncmp(users[i].name, name, sizeof users[i].name - 1) == 0) {
            *out = users[i];
            return true;
        }
    }
    return false;
}

// The log-in's result type: -1 unknown user or wrong digest, -2 a user type
// that may not log in, else the user's type.
int login_type(const char *name, const char *digest, user_info *user)
{
    if (!find_login_user(name, user))
        return -1;
    if (user->type == 3)
        return -2;
    if (strcasecmp(digest, user->password) != 0)
        return -1;
    return user->type;
}

} // namespace

Answer on_user_login(const char *param)
{
    if (!param)
        return {};
    JsonPtr req(json_tokener_parse(param));
    if (!req)
        return {};

    // The certificate pages expect these folders once anyone has logged in.
    ensure_dir("/mnt/nand/ssl");
    ensure_dir("/mnt/nand/ssl/tmp");

    char name[256];
    char digest[33];
    copy_member_text(name, req.get(), "userName", NULL_TEXT);
    copy_member_text(digest, req.get(), "md5", NULL_TEXT);

    user_info user{};
    int type = login_type(name, digest, &user);
    JsonPtr answer(json_object_new_object());
    json_object *a = answer.get();
    json_object_object_add(a, "type", json_object_new_int(type));
    if (type < 0)
        return Answer::text(json_object_to_json_string(a));

    char session[33];
    if (!make_session_id(session)) {
        CGI_LOG("no random source for a session identifier");
        return Answer::error(CGI_TEXT);
    }
    char hardware[64];
    char software[64];
    char model[64];
    get_param_value(QXDB_PATH, "hardware_version", hardware, sizeof hardware, "V1.1");
    get_param_value(QXDB_PATH, "software_version", software, sizeof software, "7x.7.0.9");
    get_param_value(QXDB_PATH, "model", model, sizeof model, "");

    json_object_object_add(a, "userName", json_object_new_string(user.name));
    add_user_permission_members(a, &user, "remotePermisson");
    json_object_object_add(a, "sessionId", json_object_new_string(session));
    json_object_object_add(a, "failoverMode", json_object_new_int(get_param_int(QXDB_PATH, "failover_mode", 0)));
    json_object_object_add(a, "sameChannel",
                           json_object_new_int(get_param_int(QXDB_PATH, "same_channel_exist", 0) == 2 ? 1 : 0));
    json_object_object_add(a, "hardwareVersion", json_object_new_string(hardware));
    json_object_object_add(a, "softwareVersion", json_object_new_string(software));
    json_object_object_add(a, "model", json_object_new_string(model));

    // The browser has no user cookie yet: the record names the user logging in.
    LogInfo record;
    cgi_fill_log_info(&record, LOG_SUB_LOGIN, LOG_PARAM_NONE);
    copy_text(record.user_name, name);
    cgi_send_log_info(&record, on_system_ipc_callback);
    cgi_stop_ipc();

    return Answer::text(json_object_to_json_string(a));
}

Answer on_user_logout(const char *param)
{
    (void)param;
    cgi_log_operation(LOG_SUB_LOGOUT, LOG_PARAM_NONE, 0, on_system_ipc_callback);
    cgi_stop_ipc();
    return Answer::text("OK");
}

// The cookie domain: the host up to its port, and never past a character
// that could end the header line or start another attribute.
static void cookie_domain(const char *host, char out[50])
{
    size_t n = 0;
    for (; host && host[n] && n < 49; ++n) {
        unsigned char c = static_cast<unsigned char>(host[n]);
        if (c == ':' || c == ';' || c == ',' || c == ' ' || c < 0x20 || c == 0x7f)
            break;
        out[n] = static_cast<char>(c);
    }
    out[n] = '\0';
}

int on_user_login_from_mail_cb(int count, const void *payload, uint32_t length)
{
    // No status: answer as if no reply had come.
    if (count < 1)
        return ipc_reply_error(CGI_TEXT);
    if (ipc_read_i32(payload, length, 0) != 0)
        return ipc_reply(Answer::redirect("../../html/home.html"));
    char domain[50];
    cookie_domain(cgiServerAddr, domain);
    static const struct {
        const char *name;
        const char *value;
    } cookies[] = {
        {"userName", "temp"}, {"userType", "2"}, {"permission", "0"}, {"sessionId", "0"}, {"language", "en-US"},
    };
    Answer answer = Answer::redirect("../../html/index.html");
    for (const auto &c : cookies)
        answer = std::move(answer).with_cookie(c.name, c.value, 600, "/", domain);
    return ipc_reply(std::move(answer));
}

Answer on_user_login_from_mail(const char *param)
{
    if (!param)
        return {};
    char payload[256];
    copy_text(payload, param);
    return ipc_exchange(on_system_ipc_callback, SYS_MAIL_LOGIN_CODE, payload, sizeof payload, CGI_TEXT).answer;
}
