#pragma once
// What a request answers. A handler returns one Answer and the dispatcher
// writes it, once, after the handler is done; a reply handler's answer
// reaches its request through the exchange (daemon/ipc.h). So no request
// can write two answers, and none is written half.
//
//     return Answer::text("OK");
//     return Answer::json(obj.get());            // serialised here
//     return Answer::error(CGI_JSON);            // {status:"CGI ERROR"}
//     return {};                                 // nothing at all
//     return Answer::download(fd, "config.bin"); // the file behind fd
//
// A request that streams a download as it is produced (chunks of a
// recording, rows of a log export) writes it itself and returns
// Answer::streamed().

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct json_object;

class Answer {
public:
    enum class Kind : uint8_t {
        None,     // nothing is written
        Body,     // cgi_writeback_webserver(cgi_kind, body)
        Error,    // cgi_error_to_webserver(cgi_kind)
        Redirect, // cookies, then the Location header
        Download, // the octet-stream headers, then the file behind fd
        Streamed, // the handler wrote its download itself
    };

    Answer() = default;
    Answer(Answer &&other) noexcept;
    Answer &operator=(Answer &&other) noexcept;
    Answer(const Answer &) = delete;
    Answer &operator=(const Answer &) = delete;
    ~Answer();

    // text/plain. A null text answers nothing, as cgi_writeback_webserver
    // writes nothing for it.
    static Answer text(const char *text);
    static Answer text(const std::string &text) { return Answer::text(text.c_str()); }
    // application/json: the object's JSON text, taken now (the caller may
    // free the object at once); null answers nothing.
    static Answer json(json_object *object);
    // A ready JSON text under application/json.
    static Answer json_text(const char *text);
    // The body under the header of kind (CGI_TEXT, CGI_JSON, or another
    // kind for no header), as cgi_writeback_webserver writes it.
    static Answer of_kind(int kind, const char *text);
    // "CGI ERROR" (CGI_TEXT) or {status:"CGI ERROR"} (CGI_JSON); nothing
    // for any other kind.
    static Answer error(int kind);
    // A redirect: the cookies set with with_cookie, then "Location: url".
    static Answer redirect(const char *url);
    Answer &&with_cookie(const char *name, const char *value, int seconds, const char *path, const char *domain) &&;
    // The file open at fd as an attachment named file_name; the answer owns
    // fd and closes it. The file may be unlinked once it is open. fd < 0
    // answers nothing.
    static Answer download(int fd, const char *file_name);
    // The handler has written its answer itself (a streamed download).
    static Answer streamed();

    // Work that must follow the answer (a restart that would cut the
    // connection): the dispatcher runs it once the answer is written.
    Answer &&then(std::function<void()> work) &&;

    Kind kind() const { return kind_; }
    int cgi_kind() const { return cgi_kind_; }
    const std::string &body() const { return body_; }
    // Whether writing it writes anything (or wrote: a streamed answer).
    bool answered() const { return kind_ != Kind::None; }

    // Writes the answer to the request's output and runs its follow-up
    // work; the dispatcher's one call. An answer is written once: a second
    // call writes nothing.
    void write();

private:
    struct Cookie {
        std::string name, value, path, domain;
        int seconds;
    };
    Kind kind_ = Kind::None;
    int cgi_kind_ = 0;
    int fd_ = -1;
    std::string body_;
    std::vector<Cookie> cookies_;
    std::function<void()> then_;
};
