// HTTPS certificates: the signing directory the daemon's certificate tool
// works in, the order of a self-made certificate or a certificate request,
// the request's download, the installation of a certificate signed
// elsewhere, and the "httpsenable" switch. The daemon does the cryptography.

#include "modules/network/network.h"

#include "frontend/cgi.h"
#include "frontend/web_utils.h"
#include "json/fields.h"
#include "json/kit.h"
#include "modules/network/wire.h"
#include "platform/client_files.h"
#include "platform/paths.h"
#include "platform/runner.h"
#include "store/records/network.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace network {

using namespace webjson;

namespace {

#define SSL_DIR "/mnt/nand/ssl"
#define SSL_TMP_DIR "/mnt/nand/ssl/tmp"
#define SSL_CERT SSL_DIR "/ssl_cert.pem"
#define SSL_CERT_SAVE SSL_DIR "/ssl_cert_save.pem"
#define SSL_REQUEST SSL_TMP_DIR "/ssl_cert.csr"
#define SSL_REQUEST_NAME "ssl_cert.csr"

enum { CERT_SELF_MADE = 0 };

bool exists(const char *device_path) { return access(dev_path(device_path).c_str(), F_OK) == 0; }

int remove_entry(const char *path, const struct stat *, int, struct FTW *) { return remove(path); }

// Like "rm -rf": the path and everything below it.
void remove_tree(const std::string &path) { nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS); }

// Whether a file of the certificate folder holds a private key: by the name
// the certificate tool gives keys ("ssl_key.pem", "cakey.pem") or by its
// PEM label, whatever it is called.
bool holds_private_key(int fd, const char *name)
{
    for (const char *p = name; *p; ++p)
        if (strncasecmp(p, "key", 3) == 0)
            return true;
    static const char label[] = "PRIVATE KEY-----";
    char head[16384];
    const ssize_t n = pread(fd, head, sizeof head, 0);
    return n > 0 && memmem(head, static_cast<size_t>(n), label, sizeof label - 1) != nullptr;
}

// The certificate tool may run as another user: the folder's group keeps the
// access it needs, others may write nothing, and a private key is readable
// by its owner and the group only (any local process could otherwise read
// or replace the HTTPS key). Links are not followed, so nothing outside the
// folder changes mode.
int close_up_entry(const char *path, const struct stat *, int type, struct FTW *where)
{
    if (type == FTW_SL || type == FTW_SLN)
        return 0;
    const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENXIO ? 0 : -1; // gone, or a socket: nothing to close up
    struct stat st;
    int rc = -1;
    if (fstat(fd, &st) == 0) {
        mode_t mode = st.st_mode & 07777 & ~static_cast<mode_t>(S_IWOTH);
        if (where->level > 0 && S_ISDIR(st.st_mode))
            mode = 0775;
        else if (where->level > 0 && S_ISREG(st.st_mode))
            mode = holds_private_key(fd, path + where->base) ? 0640 : 0664;
        rc = mode == (st.st_mode & 07777) || fchmod(fd, mode) == 0 ? 0 : -1;
    }
    close(fd);
    return rc;
}

// Applied to what is there before the tool runs and again to what it made.
// False when an entry could not be closed up: a key left open to others is
// no certificate to answer "OK" for.
bool close_up_tree(const std::string &dir)
{
    if (nftw(dir.c_str(), close_up_entry, 16, FTW_PHYS) == 0)
        return true;
    CGI_LOG("%s not closed up", dir.c_str());
    return false;
}

bool write_text_file(const std::string &path, const char *text)
{
    FILE *f = fopen(path.c_str(), "w");
    if (!f)
        return false;
    bool ok = fputs(text, f) >= 0;
    return fclose(f) == 0 && ok;
}

// Like "mkdir -p".
void make_dirs(const std::string &path)
{
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        mkdir(path.substr(0, at).c_str(), 0755);
    mkdir(path.c_str(), 0755);
}

void touch(const std::string &path)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0)
        close(fd);
}

// A fresh signing directory, as the daemon's certificate tool expects it:
// demoCA with newcerts, an empty index.txt and the serial 01.
void prepare_signing_dir()
{
    const std::string ssl = dev_path(SSL_DIR);
    const std::string ca = ssl + "/demoCA";
    make_dirs(ssl);
    remove_tree(ca);
    mkdir(ca.c_str(), 0755);
    mkdir((ca + "/newcerts").c_str(), 0755);
    touch(ca + "/index.txt");
    write_text_file(ca + "/serial", "01\n");
    close_up_tree(ssl);
}

// The upload path of "/7084": "/tmp/" and a plain name of an existing
// regular file. Anything else (another folder, a link, "..") is not an
// upload and is never handed to a tool or moved.
bool is_upload_path(const char *param) { return param && !upload_name(param).empty(); }

bool present(const char *device_path)
{
    struct stat st;
    return lstat(dev_path(device_path).c_str(), &st) == 0;
}

#define ORDER_T(m) WIRE_MEMBER_NULL(CertOrder, m, nullptr, #m)
constexpr WireField kOrder[] = {
    WIRE_MEMBER(CertOrder, InstallType, nullptr, "InstallType"),
    ORDER_T(Country),
    ORDER_T(CommonName),
    ORDER_T(Password),
    ORDER_T(Province),
    ORDER_T(Region),
    ORDER_T(Organization),
    ORDER_T(Company),
    ORDER_T(Email),
};
// Only a self-made certificate has a validity.
constexpr WireField kSelfMadeOrder[] = {
    WIRE_MEMBER(CertOrder, Validity, nullptr, "Validity"),
    ORDER_T(startTime),
    ORDER_T(endTime),
};
#undef ORDER_T
constexpr WireTable kOrderTable = WIRE_TABLE(kOrder, sizeof(CertOrder));
constexpr WireTable kSelfMadeOrderTable = WIRE_TABLE(kSelfMadeOrder, sizeof(CertOrder));
static_assert(wire_fields_fit(kOrderTable) && wire_fields_fit(kSelfMadeOrderTable));

// The installed certificate's parameters, and the request's under names of
// their own.
constexpr WireField kCertParams[] = {
    WIRE_MEMBER(ssl_params, country, "country", nullptr),
    WIRE_MEMBER(ssl_params, common_name, "common_name", nullptr),
    WIRE_MEMBER(ssl_params, email, "email", nullptr),
    WIRE_MEMBER(ssl_params, dates, "dates", nullptr),
};
constexpr WireField kRequestParams[] = {
    WIRE_MEMBER(ssl_params, country, "country_req", nullptr),
    WIRE_MEMBER(ssl_params, common_name, "common_name_req", nullptr),
    WIRE_MEMBER(ssl_params, email, "email_req", nullptr),
};
constexpr WireTable kCertParamsTable = WIRE_TABLE(kCertParams, sizeof(ssl_params));
constexpr WireTable kRequestParamsTable = WIRE_TABLE(kRequestParams, sizeof(ssl_params));
static_assert(wire_fields_fit(kCertParamsTable) && wire_fields_fit(kRequestParamsTable));

// "checkfile" says whether the file is there; its stored parameters follow
// only when it is. False when it is not.
bool add_file_params(json_object *o, const char *device_path, int kind, const WireTable &table)
{
    if (!exists(device_path)) {
        add_text(o, "checkfile", "NOFILE");
        return false;
    }
    ssl_params rec;
    read_ssl_params(QXDB_PATH, &rec, kind);
    add_text(o, "checkfile", "OK");
    fields_to_json(o, &rec, sizeof rec, table);
    return true;
}

} // namespace

Answer on_create_https_cert(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    json_object *o = body.get();
    CertOrder order;
    memset(&order, 0, sizeof order);
    fields_from_json(o, &order, kOrderTable);
    if (order.InstallType == CERT_SELF_MADE)
        fields_from_json(o, &order, kSelfMadeOrderTable);

    prepare_signing_dir();
    return exchange(3316, &order, sizeof order, CGI_TEXT).answer;
}

int on_resp_create_cert(int, const void *, uint32_t)
{
    // The tool has written its key and certificate by now.
    if (!close_up_tree(dev_path(SSL_DIR)))
        return ipc_reply_error(CGI_TEXT);
    return ipc_reply_text("OK");
}

Answer on_get_cert_info(const char *)
{
    JsonPtr out(json_object_new_object());
    json_object *o = out.get();
    add_int(o, "enable", get_param_int(QXDB_PATH, "httpsenable", 0));
    // HTTPS cannot run without its certificate.
    if (!add_file_params(o, SSL_CERT, SSL_PARAMS_CERT, kCertParamsTable))
        set_param_int(QXDB_PATH, "httpsenable", 0);
    return Answer::json(o);
}

Answer on_download_cert_req(const char *)
{
    if (!exists(SSL_REQUEST))
        return Answer::text("NotFile");
    return Answer::download(open(dev_path(SSL_REQUEST).c_str(), O_RDONLY | O_CLOEXEC), SSL_REQUEST_NAME);
}

Answer on_delete_cert_req(const char *)
{
    ipc_notice(3317);
    cgi_stop_ipc();
    return Answer::text("OK");
}

Answer on_install_cert(const char *param)
{
    if (!is_upload_path(param))
        return {};
    const std::string upload = dev_path(param);
    const char *const argv[] = {"qxprofile", "-i", upload.c_str(), nullptr};
    run_command(argv);
    // The installed certificate is kept aside before the new one takes its
    // place; one that cannot be kept is not replaced. A fresh device has no
    // certificate folder yet.
    make_dirs(dev_path(SSL_DIR));
    const bool kept = !present(SSL_CERT) || copy_file(dev_path(SSL_CERT), dev_path(SSL_CERT_SAVE), 0644) == 0;
    if (!kept || RemoveFile(param, SSL_CERT) != 0) {
        // An upload that is not installed must not stay in the RAM-backed /tmp.
        unlink(upload.c_str());
        return Answer::error(CGI_TEXT);
    }
    return exchange(3318, nullptr, 0, CGI_TEXT).answer;
}

int on_resp_install_cert(int count, const void *payload, uint32_t length)
{
    return ipc_reply_text(count >= 1 && ipc_read_i32(payload, length, 0) == 1 ? "OK" : "Error");
}

Answer on_delete_cert(const char *)
{
    set_param_int(QXDB_PATH, "httpsenable", 0);
    for (const char *path : {SSL_CERT, SSL_DIR "/" SSL_REQUEST_NAME})
        remove_tree(dev_path(path));
    ssl_params rec;
    memset(&rec, 0, sizeof rec);
    rec.type = SSL_PARAMS_CERT;
    copy_text(rec.country, " ");
    copy_text(rec.common_name, " ");
    copy_text(rec.email, " ");
    copy_text(rec.dates, " ");
    write_ssl_params(QXDB_PATH, &rec);

    int32_t off = 0;
    ipc_notice(3320);
    ipc_notice(3322, off);
    cgi_stop_ipc();
    return Answer::text("OK");
}

Answer on_set_https_enable(const char *param)
{
    JsonPtr body = parse_object(param);
    int32_t enable = body ? get_int(body.get(), "httpsenable") : 0;
    if (enable != 0 && !exists(SSL_CERT))
        return Answer::text("NOFILE");
    // Stored before the daemon is told, so that it reads the new value.
    set_param_int(QXDB_PATH, "httpsenable", enable);
    ipc_notice(3322, enable);
    cgi_stop_ipc();
    return Answer::text("OK");
}

Answer on_get_https_enable(const char *)
{
    JsonPtr out(json_object_new_object());
    add_int(out.get(), "enable", get_param_int(QXDB_PATH, "httpsenable", 0));
    return Answer::json(out.get());
}

Answer on_get_cert_req_info(const char *)
{
    JsonPtr out(json_object_new_object());
    add_file_params(out.get(), SSL_REQUEST, SSL_PARAMS_REQUEST, kRequestParamsTable);
    return Answer::json(out.get());
}

} // namespace network
