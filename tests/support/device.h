#pragma once
// Request-test fixture: a fresh device root with stub commands on PATH, and
// a runner that starts the real build/bin/webcgi as a CGI process in it.

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace nvrtest {

// A throw-away device root (NVR_ROOT) with the usual folders and a folder of
// stub commands. Removed with everything in it when it goes out of scope.
class DeviceRoot {
public:
    DeviceRoot();
    ~DeviceRoot();
    DeviceRoot(const DeviceRoot &) = delete;
    DeviceRoot &operator=(const DeviceRoot &) = delete;

    const std::string &root() const { return root_; }
    const std::string &stub_dir() const { return stubs_; }
    // The rooted form of a device path.
    std::string path(const std::string &device_path) const;

    void write_file(const std::string &device_path, const std::string &bytes) const;
    std::string read_file(const std::string &device_path) const;
    bool exists(const std::string &device_path) const;
    std::vector<std::string> list_dir(const std::string &device_path) const;

    // A stub command on PATH: records each call's arguments, then runs the
    // given shell body (default: exit 0).
    void add_stub(const std::string &name, const std::string &body = "exit 0") const;
    // Each call of a stub as its argument vector (without argv[0]).
    std::vector<std::vector<std::string>> calls(const std::string &name) const;

private:
    std::string root_;
    std::string stubs_;
};

struct CgiRequest {
    std::string method = "GET";
    std::string path_info;                  // "/1000"
    std::string query;                      // QUERY_STRING
    std::string content_type;               // CONTENT_TYPE (unset when empty)
    std::string body;                       // standard input
    bool content_length = true;             // set CONTENT_LENGTH to the body size
    std::map<std::string, std::string> env; // further variables (HTTP_COOKIE, REMOTE_ADDR, ...)
    // When not zero, the program is killed once it has run this long, so a
    // request that waits out a long budget fails its test instead of
    // holding the run for minutes.
    std::chrono::milliseconds timeout{0};
    // Sync points (fsync, fdatasync). With count_syncs the program runs
    // traced and CgiResult::syncs tells how many it entered; cut_at_sync
    // n > 0 also kills it as it enters the n-th, before that sync is made,
    // so nothing of the program's own clean-up runs, as after a power cut
    // there. Not with a timeout.
    bool count_syncs = false;
    int cut_at_sync = 0;
};

struct CgiResult {
    int status = -1;    // exit status, or 128 + signal
    std::string output; // everything on standard output
    std::string header; // output up to and including the first "\r\n\r\n" ("" if none)
    std::string body;   // the rest
    std::string stderr_text;
    bool timed_out = false;               // killed at the request's timeout
    std::chrono::milliseconds elapsed{0}; // from start to exit
    int syncs = 0;                        // sync points entered (count_syncs, cut_at_sync)
};

// Runs build/bin/webcgi in the device root with a CGI environment built from
// the request (REQUEST_METHOD, PATH_INFO, QUERY_STRING, CONTENT_TYPE,
// CONTENT_LENGTH, REMOTE_ADDR 127.0.0.1 unless given), NVR_ROOT and
// PATH = stubs:/usr/bin:/bin. Nothing else of the test's environment leaks in.
CgiResult run_webcgi(const DeviceRoot &dev, const CgiRequest &req);
// Same with another CGI program (a test build of the front end).
CgiResult run_program(const DeviceRoot &dev, const std::string &program, const CgiRequest &req);

// Convenience forms.
CgiResult cgi_get(const DeviceRoot &dev, const std::string &path_info, const std::string &query = "",
                  const std::map<std::string, std::string> &env = {});
CgiResult cgi_post_json(const DeviceRoot &dev, const std::string &path_info, const std::string &body,
                        const std::map<std::string, std::string> &env = {});

// Path of a program in build/bin.
std::string bin_path(const std::string &name);

} // namespace nvrtest
