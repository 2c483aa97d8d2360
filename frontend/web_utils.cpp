// Answers, the debug trace and the small helpers every handler shares.

#include "frontend/web_utils.h"

#include "frontend/cgi.h"
#include "platform/client_files.h"
#include "platform/paths.h"

#include <json-c/json.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

static FILE *answer_stream() { return cgiOut ? cgiOut : stdout; }

// CGI_TEXT and CGI_JSON write their header first. Any other kind writes the text alone, leaving
// the headers to the caller. A null text writes nothing and returns -1.
int cgi_writeback_webserver(int kind, const char *text)
{
    if (!text)
        return -1;
    FILE *out = answer_stream();
    if (kind == CGI_TEXT)
        fputs("Content-type: text/plain\r\n\r\n", out);
    else if (kind == CGI_JSON)
        fputs("Content-type: application/json\r\n\r\n", out);
    fwrite(text, 1, strlen(text), out);
    // The flush pushes the answer out at once, since several answers may share the stream.
    fflush(out);
    return 0;
}

int cgi_error_to_webserver(int kind)
{
    if (kind == CGI_TEXT)
        cgi_writeback_webserver(CGI_TEXT, "CGI ERROR");
    else if (kind == CGI_JSON)
        cgi_writeback_webserver(CGI_JSON, "{status:\"CGI ERROR\"}");
    return 0;
}

int cgi_answer_json(json_object *answer)
{
    return answer ? cgi_writeback_webserver(CGI_JSON, json_object_to_json_string(answer)) : -1;
}

// Formats the message, then prefixes the local time and call site. The whole line is appended to
// the log file, which is opened and closed on each call. Returns -1 when formatting or opening
// fails.
int cgi_log(const char *file, int line, const char *func, const char *fmt, ...)
{
    char message[2048] = "";
    if (fmt) {
        va_list ap;
        va_start(ap, fmt);
        // The message is cut to 2047 characters, and null names print as "".
        vsnprintf(message, sizeof message, fmt, ap);
        va_end(ap);
    }

    time_t now = time(nullptr);
    struct tm lt;
    localtime_r(&now, &lt);
    char stamp[64];
    snprintf(stamp, sizeof stamp, "%4d-%02d-%02d %02d:%02d:%02d", lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday,
             lt.tm_hour, lt.tm_min, lt.tm_sec);
    char text[2048];
    // A line longer than the buffer is cut, never dropped.
    if (snprintf(text, sizeof text, "[kaldo debug] %s  %s:%d in %s: %s\n", stamp, file ? file : "", line,
                 func ? func : "", message) < 0)
        return -1;

    FILE *f = fopen(dev_path("/mnt/nand/cgi_log.txt").c_str(), "a");
    if (!f)
        return -1;
    fputs(text, f);
    fflush(f);
    fclose(f);
    return 0;
}

int file_lock(const char *path)
{
    if (!path)
        return -1;
    int fd = open(dev_path(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    // A length of 0 from SEEK_SET locks the whole file, and F_SETLKW waits for other holders. Only
    // EINTR retries; any other error leaves the loop and the descriptor is returned without a
    // lock.
    while (fcntl(fd, F_SETLKW, &fl) != 0) {
        if (errno != EINTR)
            break;
    }
    return fd;
}

int file_unlock(int fd)
{
    if (fd < 0)
        return fd;
    struct flock fl {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    // Closing the descriptor drops the lock as well, so the explicit unlock only frees it a little
    // earlier.
    fcntl(fd, F_SETLK, &fl);
    close(fd);
    return 0;
}

// Writes "" first, so a missing key leaves an empty buffer. For "userName=admin; x=1", at+9 is
// "admin; x=1", which is cut at ';' to "admin".
int get_current_username(char *buffer, int size)
{
    if (!buffer || size <= 0)
        return -1;
    buffer[0] = '\0';
    const char *at = strstr(cgiCookie ? cgiCookie : "", "userName");
    if (!at)
        return -1;
    // The value starts after "userName" and the one character that follows
    // it; a cookie that ends right after the key has no value at all.
    const char *value = at[8] ? at + 9 : at + 8;
    size_t n = strcspn(value, ";");
    if (n > static_cast<size_t>(size - 1))
        n = static_cast<size_t>(size - 1);
    memcpy(buffer, value, n);
    buffer[n] = '\0';
    // Drops everything up to the first '=' still in the copy, so a copied "a=b" yields "b".
    char *eq = strchr(buffer, '=');
    if (eq)
        memmove(buffer, eq + 1, strlen(eq + 1) + 1);
    return 0;
}

int IsFileExisted(const char *path)
{
    if (!path || !path[0])
        return -1;
    return access(dev_path(path).c_str(), F_OK) == 0 ? 0 : -1;
}

int IsDirExisted(const char *path)
{
    if (!path || !path[0])
        return -1;
    struct stat st;
    // lstat does not follow links, so a link to a folder reads as not a folder.
    if (lstat(dev_path(path).c_str(), &st) != 0)
        return -1;
    return S_ISDIR(st.st_mode) ? 0 : -1;
}

int DeleteFile(const char *path)
{
    if (!path)
        return -1;
    // Returns 0 whether or not the unlink succeeded, so a file that is already gone is not an
    // error.
    unlink(dev_path(path).c_str());
    return 0;
}

int RemoveFile(const char *from, const char *to)
{
    if (!from || !to)
        return -1;
    std::string src = dev_path(from);
    std::string dst = dev_path(to);
    struct stat st;
    // Like mv, a folder as the target receives the file under its own name.
    if (stat(dst.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        const char *slash = strrchr(src.c_str(), '/');
        dst += '/';
        dst += slash ? slash + 1 : src.c_str();
    }
    if (rename(src.c_str(), dst.c_str()) == 0)
        return 0;
    // Copies only when rename reports EXDEV, meaning the paths lie on different file systems. Any
    // other rename error returns -1 at once.
    if (errno != EXDEV || copy_file(src, dst) != 0)
        return -1;
    // Across file systems the copy is whole before the source goes; a source
    // that stays is a move that did not happen.
    return unlink(src.c_str()) == 0 ? 0 : -1;
}
