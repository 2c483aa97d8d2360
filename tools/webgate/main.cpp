// webgate: what the device's web server does before it starts webcgi, for
// the simulated device. Firmware uploads ("/1010" for the recorder, "/6082"
// and "/2079" for cameras) are stored at their fixed places in "/dev/shm"
// first; then webcgi (found beside this program) runs with the same
// environment and the same request body.

#include "platform/paths.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// Fills body with up to CONTENT_LENGTH bytes of standard input and returns true in every case; a
// missing, zero, negative or unparsable length (for example "abc", which strtol reads as 0) leaves
// it empty.
bool read_body(std::string *body)
{
    const char *len_text = getenv("CONTENT_LENGTH");
    long want = len_text ? strtol(len_text, nullptr, 10) : 0;
    if (want <= 0)
        return true;
    body->resize(static_cast<size_t>(want));
    size_t got = 0;
    while (got < body->size()) {
        ssize_t n = read(0, body->data() + got, body->size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        // End of input or a read error stops the loop, and the resize below shrinks body to the
        // bytes that arrived; EINTR retries.
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    body->resize(got);
    return true;
}

// The bytes of the first part that carries a file name.
bool first_file_part(const std::string &body, const std::string &boundary, std::string *data)
{
    // A part starts at "--" plus the boundary; its head runs to the first blank line and its data
    // ends before the CRLF that precedes the next marker.
    const std::string marker = "--" + boundary;
    size_t pos = 0;
    while ((pos = body.find(marker, pos)) != std::string::npos) {
        size_t head_end = body.find("\r\n\r\n", pos);
        if (head_end == std::string::npos)
            return false;
        std::string head = body.substr(pos, head_end - pos);
        size_t start = head_end + 4;
        size_t end = body.find("\r\n" + marker, start);
        if (end == std::string::npos)
            return false;
        if (head.find("filename=") != std::string::npos) {
            *data = body.substr(start, end - start);
            return true;
        }
        // end points at the CRLF before the next marker, so the search resumes at that marker.
        pos = end + 2;
    }
    return false;
}

bool store_upload(const std::string &body, const char *device_path)
{
    const char *type = getenv("CONTENT_TYPE");
    const char *b = type ? strstr(type, "boundary=") : nullptr;
    if (!b)
        return false;
    // 9 is the length of "boundary="; the value stops at a semicolon, space or tab, so
    // "multipart/form-data; boundary=xyz; a" gives xyz.
    std::string boundary = b + 9;
    boundary = boundary.substr(0, boundary.find_first_of("; \t"));
    std::string data;
    if (!first_file_part(body, boundary, &data))
        return false;
    std::string target = dev_path(device_path);
    // Writing to a .part file and renaming it only after write and close succeed means a reader of
    // the target sees either the old file or the whole new one; on failure the .part file is
    // removed.
    std::string temp = target + ".part";
    FILE *f = fopen(temp.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
    ok = fclose(f) == 0 && ok;
    if (ok)
        ok = rename(temp.c_str(), target.c_str()) == 0;
    if (!ok)
        unlink(temp.c_str());
    return ok;
}

std::string webcgi_path()
{
    char self[PATH_MAX];
    // readlink does not terminate its text, so one byte is kept for the terminator; if the link
    // cannot be read, a bare "webcgi" is returned, which execl takes relative to the current
    // directory.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return "webcgi";
    self[n] = '\0';
    std::string dir(self);
    // For example /usr/bin/webgate gives /usr/bin/webcgi.
    return dir.substr(0, dir.rfind('/')) + "/webcgi";
}

} // namespace

int main()
{
    const char *name = getenv("PATH_INFO");
    const char *target = nullptr;
    if (name && strcmp(name, "/1010") == 0)
        target = "/dev/shm/updateFM.bin";
    else if (name && (strcmp(name, "/6082") == 0 || strcmp(name, "/2079") == 0))
        target = "/dev/shm/updateIPCFM.bin";
    const char *type = getenv("CONTENT_TYPE");
    std::string program = webcgi_path();
    // Only multipart uploads to the three firmware paths are read here; any other request leaves
    // standard input untouched for webcgi.
    if (target && type && strncasecmp(type, "multipart/form-data", 19) == 0) {
        std::string body;
        read_body(&body);
        // A failed store is only logged; webcgi still runs with the body.
        if (!store_upload(body, target))
            fprintf(stderr, "webgate: no file part stored for %s\n", name);
        // webcgi reads the same body again from a fresh descriptor.
        int fd = memfd_create("body", 0);
        // The body goes into an in-memory file, rewound to offset 0 and duplicated onto descriptor
        // 0, so the program started below reads it from the start.
        if (fd >= 0) {
            size_t done = 0;
            while (done < body.size()) {
                ssize_t w = write(fd, body.data() + done, body.size() - done);
                if (w <= 0)
                    break;
                done += static_cast<size_t>(w);
            }
            lseek(fd, 0, SEEK_SET);
            dup2(fd, 0);
            close(fd);
        }
    }
#ifdef NVR_EMULATOR
    // A cross build's simulated device runs webcgi under the emulator that
    // runs this program.
    std::string words = std::string(NVR_EMULATOR) + " ";
    std::vector<std::string> args;
    // The appended space lets the loop find the last word, and empty pieces from repeated spaces
    // are skipped; "EMU -L /x" gives EMU, -L and /x, then the webcgi path.
    for (size_t at = 0, end; (end = words.find(' ', at)) != std::string::npos; at = end + 1)
        if (end > at)
            args.push_back(words.substr(at, end - at));
    args.push_back(program);
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // execv does not search PATH, so the first word of NVR_EMULATOR must be a path to the
    // emulator.
    execv(argv[0], argv.data());
#else
    // execl keeps the current environment, so webcgi sees the same CGI variables.
    execl(program.c_str(), program.c_str(), static_cast<char *>(nullptr));
#endif
    // Reached only when the exec fails.
    fprintf(stderr, "webgate: cannot run %s: %s\n", program.c_str(), strerror(errno));
    return 1;
}
