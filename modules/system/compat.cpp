// Requests that keep the older interface styles: sections of the language
// files, the factory and service options of "/vb.htm", the refused download
// and the bulk camera addresses of production tests.

#include "modules/system/system.h"

#include "frontend/web_utils.h"
#include "json/kit.h"
#include "modules/change.h"
#include "platform/client_files.h"
#include "platform/paths.h"
#include "platform/runner.h"
#include "store/records/cameras.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace webjson;

#define LANGUAGE_SECTION_DIR "/opt/app/www/webfile/json"
#define LANGUAGE_SECTION_MAX 307199
#define CHIPINFO_FILE "/tmp/chipinfo.txt"
#define OEM_DIR "/mnt/nand2"
#define APP_BIN_DIR "/opt/app/bin"
#define WEB_DIR "/opt/app/www"
#define ERASE_MARK_DIR "/mnt/nand/app"

namespace {

// What the text answer is written under, between the answers of several
// "/vb.htm" options.
const char kTextHeader[] = "Content-type: text/plain\r\n\r\n";

// The value of key ("lang=") anywhere in the text, up to the next '&', cut
// to max characters; false when the key is absent.
bool query_value(const char *text, const char *key, size_t max, std::string *out)
{
    const char *p = strstr(text, key);
    if (!p)
        return false;
    p += strlen(key);
    const char *end = strchr(p, '&');
    size_t len = end ? static_cast<size_t>(end - p) : strlen(p);
    out->assign(p, len < max ? len : max);
    return true;
}

// A language names one file of the folder: nothing that leads elsewhere.
// The device's own files may be links, as long as they end inside it.
FILE *open_language_file(const std::string &lang)
{
    const int fd = open_in_folder(LANGUAGE_SECTION_DIR, lang + ".json", FolderLinks::inside, NAME_NO_DOTS_OR_BACKSLASH);
    FILE *f = fd >= 0 ? fdopen(fd, "r") : nullptr;
    if (!f && fd >= 0)
        close(fd);
    return f;
}

void touch(const std::string &path)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        futimens(fd, nullptr);
        close(fd);
    }
}

// Every file of the folder, as a shell's "rm dir/*" removes them: hidden
// names and folders stay.
void remove_files_in(const std::string &dir)
{
    DIR *d = opendir(dir.c_str());
    if (!d)
        return;
    std::vector<std::string> names;
    while (dirent *e = readdir(d))
        if (e->d_name[0] != '.')
            names.push_back(e->d_name);
    closedir(d);
    for (const std::string &name : names) {
        const std::string path = dir + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
            unlink(path.c_str());
    }
}

void set_or_add_param(const char *key, const char *value)
{
    if (check_param_key(QXDB_PATH, key) == 0)
        set_param_value(QXDB_PATH, key, value);
    else
        add_param_value(QXDB_PATH, key, value);
}

// ---- the device identity ----

enum { IDENTITY_LEN = 32 };

// The identity tool's "Read old:" line, after its first 9 characters, as
// the tool printed it (line end included). 0 when found, else 255.
int get_chip_info(std::string *info)
{
    info->clear();
    const std::string file = dev_path(CHIPINFO_FILE);
    const char *const argv[] = {"qxchip_update", "-r", "32", nullptr};
    run_command_to_file(argv, file.c_str(), false);
    int rc = 255;
    if (FILE *f = fopen(file.c_str(), "r")) {
        char line[1024];
        while (fgets(line, sizeof line, f)) {
            if (strstr(line, "Read old:")) {
                *info = strlen(line) > 9 ? line + 9 : "";
                rc = 0;
                break;
            }
        }
        fclose(f);
    }
    unlink(file.c_str());
    return rc;
}

// The current identity without its line end; false when it cannot be read
// or is not a whole identity, so no update starts from a wrong one.
bool read_identity(char identity[IDENTITY_LEN + 1])
{
    std::string info;
    if (get_chip_info(&info) != 0)
        return false;
    while (!info.empty() && (info.back() == '\n' || info.back() == '\r'))
        info.pop_back();
    if (info.size() != IDENTITY_LEN)
        return false;
    memcpy(identity, info.c_str(), IDENTITY_LEN + 1);
    return true;
}

// The identity goes on the tool's command line: letters and digits only.
bool identity_chars_ok(const std::string &value)
{
    for (char c : value)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

void write_identity(const char *identity)
{
    const char *const argv[] = {"qxchip_update", identity, nullptr};
    run_command(argv);
}

// ---- options of "/vb.htm" ----

struct HttpOption {
    const char *name;
    Answer (*handler)(const std::string &value);
};

Answer option_setlang(const std::string &value)
{
    const int32_t lang = atoi(value.c_str());
    ipc_notice(SYS_SET_LANGUAGE_CODE, lang);
    cgi_stop_ipc();
    return Answer::text("OK");
}

Answer option_setdefault(const std::string &) { return {}; }

Answer option_decode(const std::string &value)
{
    set_or_add_param("decode", value.c_str());
    return Answer::text("OK");
}

Answer option_hotplug(const std::string &value)
{
    set_or_add_param("hdmihotplug", value.c_str());
    return Answer::text("OK");
}

// Restores the factory branding: the kept logo and interface resources, the
// original web pages, and markers that make the next start clear the
// addresses, the users and everything else the OEM set.
Answer option_oemclean(const std::string &)
{
    copy_file(dev_path(OEM_DIR "/logo.jpg_bk"), dev_path(APP_BIN_DIR "/logo.jpg"), 0644);
    copy_file(dev_path(OEM_DIR "/gui.rcc_bk"), dev_path(APP_BIN_DIR "/gui.rcc"), 0644);
    remove_files_in(dev_path(OEM_DIR));
    const std::string archive = dev_path(WEB_DIR "/web.tar.gz");
    const std::string target = dev_path(WEB_DIR) + "/";
    const char *const tar[] = {"tar", "-zxvf", archive.c_str(), "-C", target.c_str(), nullptr};
    run_command_to_file(tar, "/dev/null", false);
    touch(dev_path(ERASE_MARK_DIR "/eraseip"));
    touch(dev_path(ERASE_MARK_DIR "/eraseuser"));
    set_param_int(QXDB_PATH, "oem_type", 0);
    touch(dev_path(ERASE_MARK_DIR "/eraseall"));
    const char *const sync_argv[] = {"sync", nullptr};
    run_command(sync_argv);
    return Answer::text("OK");
}

Answer option_paratest(const std::string &value)
{
    if (value != "chipinfo")
        return Answer::text("Param ERROR");
    std::string info;
    get_chip_info(&info);
    for (char &c : info)
        if (c == '\n')
            c = '\r';
    return Answer::text(("OK chipinfo=" + info + "\n").c_str());
}

Answer option_chipupdate(const std::string &given)
{
    std::string value = given.substr(0, 63);
    char identity[IDENTITY_LEN + 1];
    if (value.empty() || value.size() > IDENTITY_LEN || !identity_chars_ok(value) || !read_identity(identity))
        return Answer::text("NG chipupdate");
    if (value.size() >= 21 && value.size() < IDENTITY_LEN)
        value.append(IDENTITY_LEN - value.size(), '0');
    // Each segment's characters go after its letter, where the identity
    // holds them; a value too short for its segment is refused rather than
    // leaving the identity half written.
    struct Segment {
        char letter;
        size_t at;
        size_t len;
    };
    static const Segment segments[] = {{'N', 3, 6}, {'H', 10, 2}, {'E', 13, 7}, {'S', 21, 11}};
    bool done = false;
    if (value.compare(0, 3, "QXN") == 0) {
        if (value.size() == IDENTITY_LEN) {
            memcpy(identity, value.c_str(), IDENTITY_LEN);
            done = true;
        }
    } else {
        for (const Segment &s : segments) {
            if (value[0] == s.letter && value.size() >= s.len + 1) {
                memcpy(identity + s.at, value.c_str() + 1, s.len);
                done = true;
            }
        }
    }
    if (!done)
        return Answer::text("NG chipupdate");
    write_identity(identity);
    return Answer::text("OK chipupdate");
}

Answer option_modelupdate(const std::string &given)
{
    struct Segment {
        char letter;
        size_t at;
        size_t len;
    };
    static const Segment segments[] = {{'N', 2, 7}, {'H', 9, 3}, {'E', 12, 8}, {'S', 20, 12}};
    std::string value = given;
    const Segment *seg = nullptr;
    for (const Segment &s : segments)
        if (!value.empty() && value[0] == s.letter)
            seg = &s;
    char identity[IDENTITY_LEN + 1];
    if (!seg || value.size() > seg->len || !identity_chars_ok(value) || !read_identity(identity))
        return Answer::text("NG modelupdate");
    value.append(seg->len - value.size(), '0');
    memcpy(identity + seg->at, value.c_str(), seg->len);
    write_identity(identity);
    return Answer::text("OK modelupdate");
}

Answer option_softversion(const std::string &)
{
    char version[128];
    get_param_value(QXDB_PATH, "software_version", version, sizeof version, "7x.7.0.9");
    return Answer::text(version);
}

const HttpOption HttpOptionTable[] = {
    {"setlang", option_setlang},       {"setdefault", option_setdefault},   {"decode", option_decode},
    {"hotplug", option_hotplug},       {"oemclean", option_oemclean},       {"paratest", option_paratest},
    {"chipupdate", option_chipupdate}, {"modelupdate", option_modelupdate}, {"softversion", option_softversion},
};

// Options that take no argument; "debug" and "reset" have no row and are
// answered "ERROR" like any unknown name.
const char *const HTTP_OPTION_NO_ARG[] = {"oemclean", "debug", "softversion", "reset"};

enum { CMD_HASH_BUCKETS = 64 };

struct HashNode {
    const HttpOption *option;
    HashNode *next;
};

struct CmdHash {
    HashNode *bucket[CMD_HASH_BUCKETS] = {};
    HashNode nodes[sizeof HttpOptionTable / sizeof HttpOptionTable[0]];
};

unsigned cmd_hash_of(const char *name, size_t len)
{
    uint32_t h = 0;
    for (size_t i = 0; i < len; ++i)
        h = h * 37 + static_cast<unsigned char>(name[i]);
    return h % CMD_HASH_BUCKETS;
}

// Later rows go to the head of their chain, so they are found first.
void hash_table_init(CmdHash *table)
{
    size_t i = 0;
    for (const HttpOption &opt : HttpOptionTable) {
        HashNode *node = &table->nodes[i++];
        const unsigned b = cmd_hash_of(opt.name, strlen(opt.name));
        node->option = &opt;
        node->next = table->bucket[b];
        table->bucket[b] = node;
    }
}

const HttpOption *hash_table_find(const CmdHash *table, const std::string &name)
{
    for (const HashNode *n = table->bucket[cmd_hash_of(name.data(), name.size())]; n; n = n->next)
        if (name == n->option->name)
            return n->option;
    return nullptr;
}

void hash_table_destory(CmdHash *table) { memset(table->bucket, 0, sizeof table->bucket); }

} // namespace

// ---- "/json" ----

Answer on_get_language_section(const char *param)
{
    std::string lang, page, sub;
    query_value(param, "lang=", 63, &lang);
    if (!query_value(param, "page=", 127, &page) || page.empty())
        return Answer::text("ERROR PAGE.");
    const bool has_sub = query_value(param, "sub=", 127, &sub) && !sub.empty();
    FILE *f = open_language_file(lang);
    if (!f)
        return Answer::text("ERROR LANG.");
    const std::string start = has_sub ? "{//" + page + "=" + sub + ".json" : "{//" + page + ".json";
    const std::string end = has_sub ? "}//" + page + "=" + sub + ".json" : "}//" + page + ".json";

    std::string out;
    bool inside = false;
    char line[1024];
    auto append = [&out](const char *text) {
        const size_t room = LANGUAGE_SECTION_MAX - out.size();
        out.append(text, strnlen(text, room));
    };
    while (fgets(line, sizeof line, f) && line[0] != '\0') {
        if (!inside) {
            if (strstr(line, start.c_str())) {
                inside = true;
                append("{\n");
            }
        } else if (strstr(line, end.c_str())) {
            append("\n}");
            break;
        } else {
            append(line);
        }
    }
    fclose(f);
    return Answer::json_text(out.c_str());
}

// ---- "/vb.htm" ----

Answer on_http_option(const char *param)
{
    CmdHash table;
    hash_table_init(&table);
    const std::string text = param;

    std::vector<std::pair<std::string, std::string>> pairs;
    bool no_arg = false;
    for (const char *name : HTTP_OPTION_NO_ARG)
        if (text == name)
            no_arg = true;
    if (no_arg) {
        pairs.emplace_back(text, "1");
    } else {
        const std::string head = text.substr(0, 255);
        size_t count = 0;
        for (char c : head)
            count += c == '=';
        // Every name and value lies within the first 64 characters.
        size_t pos = 0;
        for (size_t i = 0; i < count; ++i) {
            const size_t eq = text.find('=', pos);
            if (eq == std::string::npos || eq > 64) {
                pairs.clear();
                break;
            }
            size_t amp = text.find('&', eq + 1);
            const size_t value_end = amp == std::string::npos ? text.size() : amp;
            if (value_end > 64) {
                pairs.clear();
                break;
            }
            pairs.emplace_back(text.substr(pos, eq - pos), text.substr(eq + 1, value_end - eq - 1));
            pos = value_end + 1;
        }
        if (pairs.size() != count || count == 0) {
            hash_table_destory(&table);
            return Answer::text("PARAM ERROR");
        }
    }
    // Each option answers in turn, every answer under its own header: the
    // service tools that send several options read them so.
    std::string answers;
    bool answered = false;
    auto add = [&](const Answer &a) {
        if (!a.answered())
            return;
        if (answered)
            answers += kTextHeader;
        answers += a.body();
        answered = true;
    };
    for (const auto &[name, value] : pairs) {
        const HttpOption *opt = hash_table_find(&table, name);
        if (!opt) {
            add(Answer::text("ERROR"));
            break;
        }
        add(opt->handler(value));
    }
    hash_table_destory(&table);
    return answered ? Answer::text(answers) : Answer();
}

// ---- "/dw.cgi" ----

Answer on_download_refused(const char *param)
{
    (void)param;
    return Answer::text("NG download");
}

// ---- "/ipc" ----

Answer on_set_ipc_addresses(const char *param)
{
    JsonPtr req = parse_object(param);
    if (!req)
        return {};
    char start[32];
    copy_member_text(start, req.get(), "startip", NULL_TEXT);
    in_addr addr;
    // Without a start address there is nothing to number from.
    if (inet_pton(AF_INET, start, &addr) != 1)
        return {};
    const uint32_t host = ntohl(addr.s_addr);
    const int groups = get_int(req.get(), "chnNum");
    const int per_group = get_int(req.get(), "chnFre");
    int limit = get_param_int(QXDB_PATH, "max_cameras", 32);
    if (limit < 0)
        limit = 0;
    if (limit > CAMERA_CHANNEL_NUM)
        limit = CAMERA_CHANNEL_NUM;
    {
        StoreTransaction tx(QXDB_PATH);
        int k = 0;
        // The last octet never passes 255: no address of another network.
        for (int i = 0; i < groups && k < limit && (host & 0xff) + static_cast<uint32_t>(i) <= 255; ++i) {
            char ip[32];
            const uint32_t a = host + static_cast<uint32_t>(i);
            snprintf(ip, sizeof ip, "%u.%u.%u.%u", a >> 24, a >> 16 & 0xff, a >> 8 & 0xff, a & 0xff);
            for (int j = 0; j < per_group && k < limit; ++j, ++k) {
                camera rec;
                read_camera(QXDB_PATH, &rec, k);
                copy_text(rec.ipAddr, ip);
                write_camera(QXDB_PATH, &rec);
            }
        }
        if (!change_stored(tx))
            return {};
    }
    return Answer::text("OK");
}
