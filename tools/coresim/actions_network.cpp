// Computed replies of the network module: the certificate order (3316)
// really makes the key and the self-made certificate or the certificate
// request under the device root, and stores their subject as the daemon
// does, so the demo shows a real certificate and downloads a real request.

#include "tools/coresim/actions.h"

#include "platform/paths.h"
#include "store/records/network.h"
#include "store/store.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

// The order's fields (offsets of the 892-byte 3316 payload).
struct Order {
    // Fields absent from the payload keep 0 or the empty string.
    int32_t install_type = 0;
    int32_t validity = 0;
    std::string country, common_name, province, region, organization, company, email;
};

// Reads at most width bytes starting at offset, stopping at the first NUL; the caller's 892-byte
// length check keeps every read inside the payload.
std::string field(const uint8_t *p, size_t offset, size_t width)
{
    const char *s = reinterpret_cast<const char *>(p) + offset;
    return std::string(s, strnlen(s, width));
}

// The text "(null)" counts as absent, just as an empty text does.
bool usable(const std::string &text) { return !text.empty() && text != "(null)"; }

// Length -1 makes OpenSSL measure the string itself, and location -1 appends the entry after those
// already added.
void add_entry(X509_NAME *name, const char *key, const std::string &value)
{
    if (usable(value))
        X509_NAME_add_entry_by_txt(name, key, MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(value.c_str()), -1,
                                   -1, 0);
}

// The subject; a country that is not two characters is left out, as the
// certificate format demands.
X509_NAME *subject_of(const Order &o)
{
    X509_NAME *name = X509_NAME_new();
    // The payload field is three bytes wide, so a country holds at most three characters, and only
    // exactly two are used.
    if (o.country.size() == 2)
        add_entry(name, "C", o.country);
    add_entry(name, "ST", o.province);
    add_entry(name, "L", o.region);
    add_entry(name, "O", o.organization);
    add_entry(name, "OU", o.company);
    // When the common name is absent, the certificate's CN becomes "NVR", while the stored subject
    // keeps the order's own text.
    add_entry(name, "CN", usable(o.common_name) ? o.common_name : std::string("NVR"));
    add_entry(name, "emailAddress", o.email);
    return name;
}

// The file is closed even when the writer fails, and success needs both the write and the close.
bool write_pem(const std::string &path, bool (*writer)(FILE *, void *), void *object)
{
    FILE *f = fopen(path.c_str(), "w");
    if (!f)
        return false;
    bool ok = writer(f, object);
    return fclose(f) == 0 && ok;
}

bool key_writer(FILE *f, void *k)
{
    return PEM_write_PrivateKey(f, static_cast<EVP_PKEY *>(k), nullptr, nullptr, 0, nullptr, nullptr) == 1;
}
bool cert_writer(FILE *f, void *c) { return PEM_write_X509(f, static_cast<X509 *>(c)) == 1; }
bool req_writer(FILE *f, void *r) { return PEM_write_X509_REQ(f, static_cast<X509_REQ *>(r)) == 1; }

// Prints the time into a memory BIO and reads back at most 63 bytes; a failed read gives an empty
// text.
std::string time_text(const ASN1_TIME *t)
{
    BIO *bio = BIO_new(BIO_s_mem());
    ASN1_TIME_print(bio, t);
    char buf[64] = "";
    int n = BIO_read(bio, buf, sizeof buf - 1);
    BIO_free(bio);
    return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

// snprintf cuts each text to its record field's size and always NUL-terminates it.
void store_subject(int type, const Order &o, const std::string &dates)
{
    ssl_params rec;
    memset(&rec, 0, sizeof rec);
    rec.type = type;
    snprintf(rec.country, sizeof rec.country, "%s", o.country.c_str());
    snprintf(rec.common_name, sizeof rec.common_name, "%s", o.common_name.c_str());
    snprintf(rec.province, sizeof rec.province, "%s", o.province.c_str());
    snprintf(rec.region, sizeof rec.region, "%s", o.region.c_str());
    snprintf(rec.organization, sizeof rec.organization, "%s", o.organization.c_str());
    snprintf(rec.company, sizeof rec.company, "%s", o.company.c_str());
    snprintf(rec.email, sizeof rec.email, "%s", o.email.c_str());
    snprintf(rec.dates, sizeof rec.dates, "%s", dates.c_str());
    write_ssl_params(QXDB_PATH, &rec);
}

bool self_made(const Order &o, EVP_PKEY *key, const std::string &ssl)
{
    X509 *cert = X509_new();
    X509_NAME *name = subject_of(o);
    // Validity in days, limited to 1..7300 with 365 otherwise: 730 gives 730 * 86400 = 63072000
    // seconds.
    long days = o.validity > 0 && o.validity <= 7300 ? o.validity : 365;
    // The chain stops at the first failing step; version value 2 means X.509 v3, the serial is 1,
    // and issuer equal to subject makes the certificate self-signed from now on.
    bool ok = X509_set_version(cert, 2) == 1 && ASN1_INTEGER_set(X509_get_serialNumber(cert), 1) == 1 &&
              X509_gmtime_adj(X509_getm_notBefore(cert), 0) &&
              X509_gmtime_adj(X509_getm_notAfter(cert), days * 86400) && X509_set_subject_name(cert, name) == 1 &&
              X509_set_issuer_name(cert, name) == 1 && X509_set_pubkey(cert, key) == 1 &&
              X509_sign(cert, key, EVP_sha256()) > 0 && write_pem(ssl + "/ssl_cert.pem", cert_writer, cert);
    // The subject and validity dates are stored only once the certificate file has been written.
    if (ok)
        store_subject(SSL_PARAMS_CERT, o,
                      time_text(X509_get0_notBefore(cert)) + " - " + time_text(X509_get0_notAfter(cert)));
    // The setters copy the name, so this copy is still ours to free.
    X509_NAME_free(name);
    X509_free(cert);
    return ok;
}

bool request(const Order &o, EVP_PKEY *key, const std::string &ssl)
{
    // The request goes into a tmp subdirectory under the ssl directory.
    mkdir((ssl + "/tmp").c_str(), 0755);
    X509_REQ *req = X509_REQ_new();
    X509_NAME *name = subject_of(o);
    bool ok = X509_REQ_set_version(req, 0) == 1 && X509_REQ_set_subject_name(req, name) == 1 &&
              X509_REQ_set_pubkey(req, key) == 1 && X509_REQ_sign(req, key, EVP_sha256()) > 0 &&
              write_pem(ssl + "/tmp/ssl_cert.csr", req_writer, req);
    if (ok)
        store_subject(SSL_PARAMS_REQUEST, o, "");
    X509_NAME_free(name);
    X509_REQ_free(req);
    return ok;
}

bool create_cert(const SimRequest &req, const SimSend &send)
{
    int32_t result = -1;
    // A payload shorter than the 892-byte order still gets a reply, with result -1.
    if (req.payload && req.length >= 892) {
        const uint8_t *p = req.payload;
        Order o;
        memcpy(&o.install_type, p, 4);
        // Validity lies at offset 72, between the common name (7..70) and the province (92).
        memcpy(&o.validity, p + 72, 4);
        o.country = field(p, 4, 3);
        o.common_name = field(p, 7, 64);
        o.province = field(p, 92, 64);
        o.region = field(p, 156, 64);
        o.organization = field(p, 220, 64);
        o.company = field(p, 284, 64);
        o.email = field(p, 348, 64);

        const std::string ssl = dev_path("/mnt/nand/ssl");
        // The directories are made one level at a time, since mkdir does not create parents;
        // existing directories make it fail harmlessly.
        for (const char *dir : {"/mnt", "/mnt/nand", "/mnt/nand/ssl"})
            mkdir(dev_path(dir).c_str(), 0755);
        // A 2048-bit RSA key, written before the certificate or request; a failure here leaves
        // result at -1.
        EVP_PKEY *key = EVP_RSA_gen(2048);
        // Install type 0 makes a self-signed certificate, and any other value makes a certificate
        // request.
        if (key && write_pem(ssl + "/ssl_key.pem", key_writer, key) &&
            (o.install_type == 0 ? self_made(o, key, ssl) : request(o, key, ssl)))
            result = 0;
        EVP_PKEY_free(key);
    }
    // An answer is always sent, 0 or -1, under code 8316.
    send(req.code + 5000, &result, sizeof result);
    return true;
}

} // namespace

CORESIM_ACTION(3316, create_cert);
