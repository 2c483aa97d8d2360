/*
 * Test support that runs a CGI program as a child process inside a throw-away device root and
 * records the commands it calls. DeviceRoot creates a temporary base folder holding the rooted
 * device tree, a folder of stub scripts, a folder of call logs and, while a request runs, its
 * stdin, stdout and stderr files; the destructor removes the whole base. run_program builds the
 * child's whole environment and argument vector, forks, and either waits with an optional kill
 * deadline or runs the child under ptrace to count or cut at fsync and fdatasync calls. It then
 * splits the captured output into header and body.
 */
#include "tests/support/device.h"

#include "tests/support/emulator.h"
#include "tests/support/file_text.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <stdexcept>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace nvrtest {

namespace {

// Creates every prefix of path that ends before a '/', then the whole path, ignoring errors such
// as an existing folder. For "/a/b" the search starts at index 1, so it makes "/a" and then "/a/b"
// (substr with npos takes the rest), never "".
void make_dirs(const std::string &path)
{
    std::string cur;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        cur = path.substr(0, pos);
        if (!cur.empty())
            mkdir(cur.c_str(), 0755);
    }
}

// Writes the whole string, retrying partial writes; a failing write stops silently and leaves a
// short file.
void spit(const std::string &path, const std::string &bytes, mode_t mode = 0644)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        throw std::runtime_error("cannot write " + path + ": " + strerror(errno));
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
        if (w <= 0)
            break;
        done += static_cast<size_t>(w);
    }
    close(fd);
    // open's mode is reduced by the umask, so chmod sets the exact bits, such as 0755 for stub
    // scripts.
    chmod(path.c_str(), mode);
}

// nftw callback; with FTW_DEPTH a folder's entries come before the folder, so remove finds it
// empty.
int remove_entry(const char *path, const struct stat *, int, struct FTW *) { return remove(path); }

// Drops the last path component: root_ is "<tmpdir>/root", so this gives the mkdtemp folder that
// also holds stubs, calls and the io files.
std::string base_of(const std::string &root) { return root.substr(0, root.rfind('/')); }

// Waits for the child to end until deadline; kills it and returns false
// when it is still running then. Without process descriptors (old kernels)
// it only waits.
// Runs a child that stopped itself before its exec under trace until it
// ends, counting the syncs it enters and killing it as it enters the
// cut-th (0: none). The wait status; *syncs the count.
int trace_syncs(pid_t pid, int cut, int *syncs)
{
    // The first stop is the SIGSTOP the child raises after PTRACE_TRACEME; a child that already
    // exited, for example with status 126 from a failed setup, is returned as it is.
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFSTOPPED(status))
        return status;
    // TRACESYSGOOD marks syscall stops as SIGTRAP|0x80 so they differ from real traps, TRACEEXEC
    // turns exec into an event stop instead of a plain SIGTRAP, and EXITKILL kills the child if
    // the tracer dies.
    const intptr_t options = PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL;
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void *>(options));
    int deliver = 0;
    for (;;) {
        // Resumes the child to its next syscall entry or exit, handing on any signal held back
        // from the previous stop.
        ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void *>(static_cast<intptr_t>(deliver)));
        deliver = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFSTOPPED(status))
            return status;
        const int sig = WSTOPSIG(status);
        if (sig == (SIGTRAP | 0x80)) {
            __ptrace_syscall_info info{};
            // Each syscall stops twice, and only entry stops are counted. Killing at the entry
            // means that sync never runs. With cut 0 the pre-incremented count is at least 1, so
            // it never matches.
            if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, reinterpret_cast<void *>(sizeof info), &info) > 0 &&
                info.op == PTRACE_SYSCALL_INFO_ENTRY &&
                (info.entry.nr == SYS_fsync || info.entry.nr == SYS_fdatasync) && ++*syncs == cut) {
                kill(pid, SIGKILL);
                while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
                return status;
            }
        } else if (sig != SIGTRAP && sig != SIGSTOP) {
            deliver = sig; // the program's own signals go on to it
        }
    }
}

// Uses a process descriptor, which poll reports readable once the child has exited, and polls it
// for the milliseconds left, retrying after EINTR. It only kills the child; reaping is left to the
// caller's waitpid.
bool await_exit(pid_t pid, std::chrono::steady_clock::time_point deadline)
{
    int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        return true;
    bool ended = false;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        int r = poll(&p, 1, static_cast<int>(left.count()));
        if (r > 0) {
            ended = true;
            break;
        }
        if (r < 0 && errno != EINTR) {
            ended = true; // cannot tell: leave it to the plain wait
            break;
        }
    }
    close(fd);
    if (!ended)
        kill(pid, SIGKILL);
    return ended;
}

} // namespace

DeviceRoot::DeviceRoot()
{
    const char *tmp = getenv("TMPDIR");
    // mkdtemp replaces the XXXXXX in place in the string's buffer, so pattern afterwards holds the
    // created folder's name.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/nvrdev.XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    root_ = pattern + "/root";
    stubs_ = pattern + "/stubs";
    static const char *const dirs[] = {
        "/tmp", "/dev/shm", "/mnt/nand/app", "/mnt/nand2", "/var/run", "/opt/app/www/webfile/json", "/proc/net",
    };
    for (const char *d : dirs)
        make_dirs(root_ + d);
    make_dirs(stubs_);
    make_dirs(pattern + "/calls");
}

// FTW_PHYS keeps symlinks from being followed, so only entries inside the base folder are removed.
DeviceRoot::~DeviceRoot() { nftw(base_of(root_).c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS); }

std::string DeviceRoot::path(const std::string &device_path) const
{
    // Only absolute device paths are rooted: "/tmp/x" becomes root_ + "/tmp/x", while "" or a
    // relative path comes back unchanged.
    return device_path.empty() || device_path[0] != '/' ? device_path : root_ + device_path;
}

void DeviceRoot::write_file(const std::string &device_path, const std::string &bytes) const
{
    std::string p = path(device_path);
    // Parent folders are created first, so any device path can be written without setting up its
    // folders.
    make_dirs(p.substr(0, p.rfind('/')));
    spit(p, bytes);
}

std::string DeviceRoot::read_file(const std::string &device_path) const { return file_text(path(device_path)); }

bool DeviceRoot::exists(const std::string &device_path) const
{
    struct stat st;
    // lstat makes a symlink count as existing even when its target is missing.
    return lstat(path(device_path).c_str(), &st) == 0;
}

// Returns the names in readdir order, unsorted, without "." and ".."; a missing folder gives an
// empty list.
std::vector<std::string> DeviceRoot::list_dir(const std::string &device_path) const
{
    std::vector<std::string> names;
    DIR *d = opendir(path(device_path).c_str());
    if (!d)
        return names;
    while (struct dirent *e = readdir(d)) {
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
            names.push_back(e->d_name);
    }
    closedir(d);
    return names;
}

void DeviceRoot::add_stub(const std::string &name, const std::string &body) const
{
    std::string log = base_of(root_) + "/calls/" + name + ".log";
    // Arguments are separated by the unit separator and calls by a newline,
    // so blanks inside arguments survive.
    std::string script = "#!/bin/sh\n"
                         "for a in \"$@\"; do printf '%s\\037' \"$a\"; done >> '" +
                         log +
                         "'\n"
                         "printf '\\n' >> '" +
                         log + "'\n" + body + "\n";
    // Stubs live in stubs_, which run_program puts first on PATH, so they shadow system commands
    // of the same name.
    spit(stubs_ + "/" + name, script, 0755);
}

// Parses the stub's log back into calls, one per line. Every argument is followed by \037, so `x a
// "b c"` logs "a\037b c\037\n" and parses to {"a", "b c"} with no trailing empty argument; a call
// without arguments gives an empty vector.
std::vector<std::vector<std::string>> DeviceRoot::calls(const std::string &name) const
{
    std::vector<std::vector<std::string>> out;
    std::string text = file_text(base_of(root_) + "/calls/" + name + ".log");
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::vector<std::string> args;
        size_t a = start;
        while (a < end) {
            size_t sep = text.find('\037', a);
            // A separator found past this line's end belongs to a later call, so the argument is
            // cut at the line end.
            if (sep == std::string::npos || sep > end)
                sep = end;
            args.push_back(text.substr(a, sep - a));
            a = sep + 1;
        }
        out.push_back(args);
        start = end + 1;
    }
    return out;
}

std::string bin_path(const std::string &name) { return std::string(NVR_BIN_DIR) + "/" + name; }

CgiResult run_program(const DeviceRoot &dev, const std::string &program, const CgiRequest &req)
{
    CgiResult res;
    std::string base = base_of(dev.root());
    static int serial = 0;
    // The pid and the per-process counter keep the io files of consecutive runs, and of parallel
    // test processes sharing a base, from colliding.
    std::string tag = base + "/io." + std::to_string(getpid()) + "." + std::to_string(++serial);
    // The body goes to a file that becomes the child's stdin, so the program reads it to end of
    // file.
    spit(tag + ".in", req.body, 0600);

    std::vector<std::string> env;
    env.push_back("NVR_ROOT=" + dev.root());
    env.push_back("PATH=" + dev.stub_dir() + ":/usr/bin:/bin");
    env.push_back("GATEWAY_INTERFACE=CGI/1.1");
    env.push_back("REQUEST_METHOD=" + req.method);
    env.push_back("PATH_INFO=" + req.path_info);
    env.push_back("QUERY_STRING=" + req.query);
    if (!req.content_type.empty())
        env.push_back("CONTENT_TYPE=" + req.content_type);
    if (req.content_length)
        env.push_back("CONTENT_LENGTH=" + std::to_string(req.body.size()));
    if (!req.env.count("REMOTE_ADDR"))
        env.push_back("REMOTE_ADDR=127.0.0.1");
    for (const auto &kv : req.env)
        env.push_back(kv.first + "=" + kv.second);
    // Sanitizer settings of the test run reach the program under test. A
    // traced program cannot be traced again by the leak check at its exit.
    const bool traced = req.count_syncs || req.cut_at_sync > 0;
    for (const char *keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TZ"}) {
        std::string value = getenv(keep) ? getenv(keep) : "";
        if (traced && strcmp(keep, "ASAN_OPTIONS") == 0)
            value += (value.empty() ? "" : ":") + std::string("detect_leaks=0");
        // A variable set in the test environment is passed on even when empty; an unset
        // ASAN_OPTIONS still goes out as "ASAN_OPTIONS=detect_leaks=0" for a traced run.
        if (getenv(keep) || !value.empty())
            env.push_back(std::string(keep) + "=" + value);
    }
    // envp and argv point into the env and args strings, which stay alive in the child up to
    // execve.
    std::vector<char *> envp;
    for (auto &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    // Under a cross build the emulator is argv[0] and the program its first argument.
    std::vector<std::string> args = emulated({program});
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        int in = open((tag + ".in").c_str(), O_RDONLY);
        int out = open((tag + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open((tag + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Exit code 126 marks a failure to set up the child and 127 a failed exec, so both can be
        // told apart from the program's own codes.
        if (in < 0 || out < 0 || err < 0)
            _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (chdir(dev.root().c_str()) != 0)
            _exit(126);
        // The self-stop lets the parent set ptrace options before execve, so the program's first
        // syscalls are already traced.
        if (traced && (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0 || raise(SIGSTOP) != 0))
            _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    if (traced) {
        status = trace_syncs(pid, req.cut_at_sync, &res.syncs);
    } else {
        if (req.timeout.count() > 0)
            res.timed_out = !await_exit(pid, start + req.timeout);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    res.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // A killed child is reported shell-style: SIGKILL (9) gives 137.
    res.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    res.output = file_text(tag + ".out");
    res.stderr_text = file_text(tag + ".err");
    unlink((tag + ".in").c_str());
    unlink((tag + ".out").c_str());
    unlink((tag + ".err").c_str());
    // "Status: 200\r\n\r\n{}" splits into header "Status: 200\r\n\r\n" and body "{}"; without a
    // blank line everything is body.
    size_t split = res.output.find("\r\n\r\n");
    if (split != std::string::npos) {
        res.header = res.output.substr(0, split + 4);
        res.body = res.output.substr(split + 4);
    } else {
        res.body = res.output;
    }
    return res;
}

CgiResult run_webcgi(const DeviceRoot &dev, const CgiRequest &req) { return run_program(dev, bin_path("webcgi"), req); }

CgiResult cgi_get(const DeviceRoot &dev, const std::string &path_info, const std::string &query,
                  const std::map<std::string, std::string> &env)
{
    CgiRequest req;
    req.path_info = path_info;
    req.query = query;
    req.env = env;
    // A GET carries no CONTENT_LENGTH at all; the method stays CgiRequest's default GET.
    req.content_length = false;
    return run_webcgi(dev, req);
}

CgiResult cgi_post_json(const DeviceRoot &dev, const std::string &path_info, const std::string &body,
                        const std::map<std::string, std::string> &env)
{
    // content_length keeps its default, so CONTENT_LENGTH is the body's byte count.
    CgiRequest req;
    req.method = "POST";
    req.path_info = path_info;
    req.content_type = "application/json";
    req.body = body;
    req.env = env;
    return run_webcgi(dev, req);
}

} // namespace nvrtest
