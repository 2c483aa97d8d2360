#pragma once
// Request tests of the maintenance and device-log requests: uploads as the
// browser sends them, and the log records and files they leave.

#include "daemon/ipc.h"
#include "modules/system/maint_wire.h"
#include "platform/trans.h"
#include "tests/support/file_text.h"
#include "tests/system/system_fixture.h"

#include <filesystem>
#include <set>

#include <string>
#include <vector>

namespace systest {

class MaintTest : public SystemTest {
protected:
    // A multipart upload of one file to the request, with a query.
    CgiResult upload(const std::string &path_info, const std::string &file_name, const std::string &data,
                     const std::string &query = "")
    {
        const std::string b = "XyZzy";
        CgiRequest r;
        r.method = "POST";
        r.path_info = path_info;
        r.query = query;
        r.content_type = "multipart/form-data; boundary=" + b;
        r.body = "--" + b + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + file_name +
                 "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + data + "\r\n--" + b + "--\r\n";
        r.env = {{"HTTP_COOKIE", kCookie}, {"REMOTE_ADDR", kRemoteAddr}};
        return run(r);
    }

    // The operation-log records the request sent, as who-did-what.
    std::vector<LogFields> log_records()
    {
        std::vector<LogFields> out;
        for (const DaemonMessage &m : daemon.messages(CGI_LOG_CODE))
            out.push_back(LogFields::of(FakeDaemon::log_record(m)));
        return out;
    }

    LogFields op(int64_t sub_type) { return LogFields{sub_type, 900, 0, kUser, kRemoteAddr}; }

    // Every path under the device root (device paths), links not followed.
    std::set<std::string> tree() const
    {
        std::set<std::string> out;
        namespace fs = std::filesystem;
        for (auto it = fs::recursive_directory_iterator(dev.root()); it != fs::recursive_directory_iterator(); ++it)
            out.insert(it->path().string().substr(dev.root().size()));
        return out;
    }

    // What a request added under the root outside /tmp (the store's own
    // journal files aside).
    std::vector<std::string> added_outside_tmp(const std::set<std::string> &before) const
    {
        std::vector<std::string> out;
        for (const std::string &p : tree())
            if (!before.count(p) && p.rfind("/tmp/", 0) != 0 && p.rfind(QXDB_PATH, 0) != 0)
                out.push_back(p);
        return out;
    }

    // The name tables of the device, as the demo installs them.
    void install_translations() const
    {
        for (const char *lang : {"en", "de"})
            dev.write_file(std::string(TRANS_DIR "/") + lang + ".txt",
                           nvrtest::file_text(std::string(NVR_SOURCE_DIR "/data/trans/") + lang + ".txt"));
    }
};

} // namespace systest
