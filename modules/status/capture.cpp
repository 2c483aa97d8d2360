// The packet capture of the diagnostics page: a ring of two capture files
// of an interface's traffic written by tcpdump in the background under a
// watchdog, and their download as one archive. Every client text is checked
// before it names a file or becomes an argument; no shell runs.

#include "modules/status/status.h"

#include "frontend/web_utils.h"
#include "json/kit.h"
#include "platform/net.h"
#include "platform/net_query.h"
#include "platform/client_files.h"
#include "platform/paths.h"
#include "platform/runner.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace status {

using namespace webjson;

namespace {

constexpr const char kCapturePrefix[] = "rvpcap-";
constexpr const char kArchive[] = "packet.tar";
constexpr size_t kStampDigits = 14; // %Y%m%d%H%M%S

enum { IP_CHARS = 63, PORT_CHARS = 31, NIC_CHARS = 7, PATH_CHARS = 127 };

bool is_nic(const std::string &nic)
{
    if (nic.empty() || nic.size() > NIC_CHARS)
        return false;
    for (unsigned char c : nic)
        if (!isalnum(c) && c != '.' && c != '_' && c != '-')
            return false;
    return true;
}

bool is_address(const std::string &ip)
{
    unsigned char buf[16];
    return inet_pton(AF_INET, ip.c_str(), buf) == 1 || inet_pton(AF_INET6, ip.c_str(), buf) == 1;
}

bool is_port(const std::string &port)
{
    if (port.empty() || port.size() > 5)
        return false;
    for (unsigned char c : port)
        if (!isdigit(c))
            return false;
    int n = atoi(port.c_str());
    return n >= 1 && n <= 65535;
}

bool is_directory(const std::string &device_path)
{
    struct stat st;
    return stat(dev_path(device_path.c_str()).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// An absolute folder without ".." and without a trailing '/' (but "/").
bool is_capture_folder(const std::string &dir)
{
    if (dir.empty() || dir[0] != '/' || dir.find("..") != std::string::npos)
        return false;
    return is_directory(dir);
}

std::string member_text(json_object *body, const char *key, size_t chars)
{
    std::string text = get_text(body, key, "");
    return text.substr(0, chars);
}

std::string join_path(const std::string &dir, const std::string &name)
{
    return dir == "/" ? "/" + name : dir + "/" + name;
}

void run_quiet(std::initializer_list<const char *> args)
{
    std::vector<const char *> argv(args);
    argv.push_back(nullptr);
    run_command_to_file(argv.data(), "/dev/null", false);
}

// Removes the earlier captures of dir (the files the capture tool names
// from the prefix), nothing else.
void remove_old_captures(const std::string &dir)
{
    std::string rooted = dev_path(dir.c_str());
    DIR *d = opendir(rooted.c_str());
    if (!d)
        return;
    while (struct dirent *e = readdir(d)) {
        if (strncmp(e->d_name, kCapturePrefix, sizeof kCapturePrefix - 1) != 0)
            continue;
        std::string path = rooted + "/" + e->d_name;
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            unlink(path.c_str());
    }
    closedir(d);
}

// The capture filter: the interface's own addresses, narrowed to the
// client's host and port when given.
std::string capture_filter(const char *ipv4, const char *ipv6, const std::string &ip, const std::string &port)
{
    std::string filter;
    if (ipv4[0])
        filter = std::string("host ") + ipv4;
    if (ipv6[0])
        filter += (filter.empty() ? "host " : " || host ") + std::string(ipv6);
    if (!ip.empty())
        filter += (filter.empty() ? "host " : " && host ") + ip;
    if (!port.empty())
        filter += (filter.empty() ? "port " : " && port ") + port;
    return filter;
}

} // namespace

Answer on_cgi_start_capture(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    json_object *b = body.get();
    std::string ip = member_text(b, "ip", IP_CHARS);
    std::string port = member_text(b, "port", PORT_CHARS);
    std::string nic = member_text(b, "nic", NIC_CHARS);
    std::string dir = member_text(b, "mntPath", PATH_CHARS);
    // Each of them becomes a filter word, an option or a folder: refused
    // unless it is what it claims to be.
    if (!is_nic(nic) || (!ip.empty() && !is_address(ip)) || (!port.empty() && !is_port(port)) ||
        !is_capture_folder(dir))
        return {};
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();

    char name[sizeof kCapturePrefix + kStampDigits + 8];
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    strftime(name, sizeof name, "rvpcap-%Y%m%d%H%M%S", &local);

    IfNetConf conf{};
    if_get_netconf(nic.c_str(), &conf);
    conf.addr[sizeof conf.addr - 1] = '\0';
    char ipv6[64] = "", prefix[16] = "";
    if (net_get_ipv6_ifaddr(0, nic.c_str(), ipv6, sizeof ipv6, prefix, sizeof prefix) != 0)
        net_get_ipv6_ifaddr(1, nic.c_str(), ipv6, sizeof ipv6, prefix, sizeof prefix);

    run_quiet({"killall", "tcpdump"});
    run_quiet({"killall", "webmonitor"});
    remove_old_captures(dir);

    std::string filter = capture_filter(conf.addr, ipv6, ip, port);
    std::string out = dev_path(join_path(dir, name).c_str());
    std::vector<const char *> tcpdump = {"tcpdump", "-i", nic.c_str(), "-s0"};
    if (!filter.empty())
        tcpdump.push_back(filter.c_str());
    for (const char *arg : {"-W", "2", "-C", "25", "-w"})
        tcpdump.push_back(arg);
    tcpdump.push_back(out.c_str());
    tcpdump.push_back(nullptr);
    run_command_background(tcpdump.data());

    std::string watchdog = dev_path("/www/webmonitor");
    const char *const webmonitor[] = {watchdog.c_str(), "tcpdump", "300", nullptr};
    run_command_background(webmonitor);

    JsonPtr answer(json_object_new_object());
    add_text(answer.get(), "dirPath", dir.c_str());
    add_text(answer.get(), "fileName", name);
    return Answer::json(answer.get());
}

Answer on_cgi_stop_capture(const char *)
{
    const char *const argv[] = {"killall", "tcpdump", nullptr};
    run_command_background(argv);
    return Answer::text("OK");
}

namespace {

// "<absolute folder>/rvpcap-<14 digits>", the folder without "..": the only
// path the download accepts. dir and name get its two parts.
bool split_capture_path(const std::string &path, std::string &dir, std::string &name)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return false;
    dir = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
    if (name.size() != sizeof kCapturePrefix - 1 + kStampDigits ||
        name.compare(0, sizeof kCapturePrefix - 1, kCapturePrefix) != 0)
        return false;
    for (size_t i = sizeof kCapturePrefix - 1; i < name.size(); ++i)
        if (!isdigit(static_cast<unsigned char>(name[i])))
            return false;
    return is_capture_folder(dir);
}

bool is_regular(const std::string &rooted)
{
    struct stat st;
    return lstat(rooted.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

Answer on_cgi_download_capture(const char *param)
{
    if (!param)
        return {};
    if (!param[0])
        return Answer::error(CGI_TEXT);
    std::string dir, name;
    if (!split_capture_path(param, dir, name))
        return {};
    std::string rooted_dir = dev_path(dir.c_str());
    std::vector<std::string> pcaps; // names within the folder
    for (const char *suffix : {"0", "1", ""}) {
        std::string file = name + suffix;
        std::string from = rooted_dir + "/" + file;
        if (is_regular(from) && rename(from.c_str(), (from + ".pcap").c_str()) == 0)
            pcaps.push_back(file + ".pcap");
        else if (is_regular(from + ".pcap"))
            pcaps.push_back(file + ".pcap"); // renamed by an earlier try
    }
    if (pcaps.empty())
        return {};
    // Only this capture goes into the archive, never one left from before.
    std::string archive = rooted_dir + "/" + kArchive;
    unlink(archive.c_str());
    {
        std::vector<const char *> tar = {"tar", "-cvf", archive.c_str(), "-C", rooted_dir.c_str()};
        for (const std::string &p : pcaps)
            tar.push_back(p.c_str());
        tar.push_back(nullptr);
        run_command_to_file(tar.data(), "/dev/null", false);
    }
    const int fd = open_in_folder(dir.c_str(), kArchive);
    if (fd < 0)
        return {};
    // The open archive is sent whole; its name and the captures go now.
    unlink(archive.c_str());
    for (const std::string &p : pcaps)
        unlink((rooted_dir + "/" + p).c_str());
    return Answer::download(fd, kArchive);
}

} // namespace status
