// The list of interface languages the browser offers.

#include "modules/system/system.h"

#include "json/kit.h"
#include "frontend/web_utils.h"
#include "platform/client_files.h"
#include "platform/paths.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

using namespace webjson;

#define LANGUAGE_LOCK "/tmp/cgilockfile"
#define LANGUAGE_DIR "/opt/app/www/webfile/json"
#define LANGUAGE_FILE LANGUAGE_DIR "/languages.json"
#define LANGUAGE_NEW LANGUAGE_DIR "/languages_bak.json"

namespace {

// A list the pages can show: a default, and entries that each carry a
// value, a name and whether they are the default.
constexpr MemberRule kListRules[] = {nonempty_text("defaultLan")};
constexpr MemberRule kEntryRules[] = {nonempty_text("value"), nonempty_text("name")};

// Writes the list beside the live file and renames it into place only when
// all of it reached the disk, so the web pages never load half a list.
bool replace_language_file(const char *text)
{
    std::string tmp = dev_path(LANGUAGE_NEW);
    std::string dst = dev_path(LANGUAGE_FILE);
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        CGI_LOG("%s: %s", LANGUAGE_NEW, strerror(errno));
        return false;
    }
    bool ok = write_all(fd, text, strlen(text)) && write_all(fd, "\n", 1) && fsync(fd) == 0;
    int saved = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && rename(tmp.c_str(), dst.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        CGI_LOG("%s not replaced: %s", LANGUAGE_FILE, strerror(saved));
        unlink(tmp.c_str());
        return false;
    }
    int dir = open(dev_path(LANGUAGE_DIR).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

} // namespace

Answer on_change_language(const char *param)
{
    if (!param)
        return {};
    JsonPtr req(json_tokener_parse(param));
    json_object *list = array_member(req.get(), "list");
    if (!members_ok(req.get(), kListRules) || array_length(list) == 0)
        return {};
    for (size_t i = 0; i < array_length(list); ++i) {
        json_object *entry = element(list, i);
        json_object *is_default = member(entry, "isDefault");
        if (!members_ok(entry, kEntryRules) || !json_object_is_type(is_default, json_type_boolean))
            return {};
    }

    int lock = file_lock(LANGUAGE_LOCK);
    if (lock < 0)
        CGI_LOG("%s: no lock, changing the list without it", LANGUAGE_LOCK);
    bool replaced = replace_language_file(param);
    file_unlock(lock);
    if (!replaced)
        return {};
    return Answer::text("OK");
}
