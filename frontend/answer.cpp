// Answers: built by handlers, written once by the dispatcher.

#include "frontend/answer.h"

#include "frontend/cgi.h"
#include "frontend/web_utils.h"

#include <json-c/json.h>

#include <cerrno>
#include <cstdio>
#include <unistd.h>
#include <utility>

// Takes over the other answer's descriptor, body, cookies and follow-up work. The source is left
// as None with fd -1 and no work, so its destructor closes nothing and its write() writes and runs
// nothing.
Answer::Answer(Answer &&other) noexcept
    : kind_(other.kind_), cgi_kind_(other.cgi_kind_), fd_(other.fd_), body_(std::move(other.body_)),
      cookies_(std::move(other.cookies_)), then_(std::move(other.then_))
{
    other.kind_ = Kind::None;
    other.fd_ = -1;
    other.then_ = nullptr;
}

// The assigned-to answer owns its descriptor, so it closes it first; otherwise that descriptor
// would be lost when fd_ is overwritten. Self-assignment changes nothing.
Answer &Answer::operator=(Answer &&other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            close(fd_);
        kind_ = other.kind_;
        cgi_kind_ = other.cgi_kind_;
        fd_ = other.fd_;
        body_ = std::move(other.body_);
        cookies_ = std::move(other.cookies_);
        then_ = std::move(other.then_);
        other.kind_ = Kind::None;
        other.fd_ = -1;
        other.then_ = nullptr;
    }
    return *this;
}

// Closes a download's descriptor that was never written; write() sets fd_ to -1 after closing, so
// nothing is closed twice.
Answer::~Answer()
{
    if (fd_ >= 0)
        close(fd_);
}

// A null text leaves the default None answer, so write() produces no output for it.
Answer Answer::of_kind(int kind, const char *text)
{
    Answer a;
    if (text) {
        a.kind_ = Kind::Body;
        a.cgi_kind_ = kind;
        a.body_ = text;
    }
    return a;
}

Answer Answer::text(const char *text) { return of_kind(CGI_TEXT, text); }

Answer Answer::json_text(const char *text) { return of_kind(CGI_JSON, text); }

Answer Answer::json(json_object *object)
{
    // The object's JSON text is copied into body_ here, which is why the object may be freed as
    // soon as this returns.
    return object ? of_kind(CGI_JSON, json_object_to_json_string(object)) : Answer();
}

Answer Answer::error(int kind)
{
    Answer a;
    // Any kind other than CGI_TEXT or CGI_JSON leaves a None answer.
    if (kind == CGI_TEXT || kind == CGI_JSON) {
        a.kind_ = Kind::Error;
        a.cgi_kind_ = kind;
    }
    return a;
}

Answer Answer::redirect(const char *url)
{
    Answer a;
    if (url) {
        a.kind_ = Kind::Redirect;
        a.body_ = url;
    }
    return a;
}

Answer &&Answer::with_cookie(const char *name, const char *value, int seconds, const char *path, const char *domain) &&
{
    // Null arguments are stored as empty strings. Cookies are only written for a Redirect answer.
    cookies_.push_back({name ? name : "", value ? value : "", path ? path : "", domain ? domain : "", seconds});
    return std::move(*this);
}

Answer Answer::download(int fd, const char *file_name)
{
    Answer a;
    if (fd >= 0) {
        a.kind_ = Kind::Download;
        a.fd_ = fd;
        a.body_ = file_name ? file_name : "";
    }
    return a;
}

Answer Answer::streamed()
{
    Answer a;
    a.kind_ = Kind::Streamed;
    return a;
}

Answer &&Answer::then(std::function<void()> work) &&
{
    then_ = std::move(work);
    return std::move(*this);
}

// Copies until end of file, a read error, or a short write. A read interrupted by a signal is
// retried.
static void copy_to(int fd, FILE *out)
{
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (fwrite(buf, 1, static_cast<size_t>(n), out) != static_cast<size_t>(n))
            break;
    }
}

// Uses the same stream fallback as the CGI headers, so headers and body reach one stream.
void Answer::write()
{
    FILE *out = cgiOut ? cgiOut : stdout;
    switch (kind_) {
    case Kind::None:
    case Kind::Streamed:
        break;
    case Kind::Body:
        cgi_writeback_webserver(cgi_kind_, body_.c_str());
        break;
    case Kind::Error:
        cgi_error_to_webserver(cgi_kind_);
        break;
    case Kind::Redirect:
        for (const Cookie &c : cookies_)
            cgiHeaderCookieSetString(c.name.c_str(), c.value.c_str(), c.seconds, c.path.c_str(), c.domain.c_str());
        cgiHeaderLocation(body_.c_str());
        break;
    case Kind::Download:
        fputs("Content-Type:application/octet-stream\r\n", out);
        fprintf(out, "Content-Disposition: attachment; filename= %s\r\n\r\n", body_.c_str());
        copy_to(fd_, out);
        // Sets fd_ to -1 after closing, so neither the destructor nor a second write() touches the
        // descriptor again.
        close(fd_);
        fd_ = -1;
        break;
    }
    // Flushes before the follow-up work runs, so the client already has the answer when, for
    // example, a restart cuts the connection.
    fflush(out);
    kind_ = Kind::None;
    body_.clear();
    cookies_.clear();
    if (then_) {
        // then_ is moved out and cleared before it runs, so the work runs once even if it calls
        // write() again.
        std::function<void()> work = std::move(then_);
        then_ = nullptr;
        work();
    }
}
