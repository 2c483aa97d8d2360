// CGI request intake: environment, body kinds, the multipart reader and the
// routing of one request to the dispatcher.

#include "frontend/cgi.h"

#include "frontend/dispatchreq.h"
#include "platform/paths.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Each field starts as an empty string rather than null, and cgi_read_environment keeps it that
// way for unset variables. Callers can therefore use strcmp and strlen on them without checks.
const char *cgiServerSoftware = "";
const char *cgiServerName = "";
const char *cgiGatewayInterface = "";
const char *cgiServerProtocol = "";
const char *cgiServerPort = "";
const char *cgiRequestMethod = "";
const char *cgiPathInfo = "";
const char *cgiPathTranslated = "";
const char *cgiScriptName = "";
const char *cgiQueryString = "";
const char *cgiRemoteHost = "";
const char *cgiRemoteAddr = "";
const char *cgiAuthType = "";
const char *cgiRemoteUser = "";
const char *cgiRemoteIdent = "";
const char *cgiServerAddr = "";
const char *cgiContentType = "";
// Set from CONTENT_LENGTH for a POST. For a GET, cgi_main overwrites it with the query length. The
// multipart reader never reads past it.
int cgiContentLength = 0;
const char *cgiAccept = "";
const char *cgiUserAgent = "";
const char *cgiReferrer = "";
const char *cgiCookie = "";
const char *cgiMultipartBoundary = "";
FILE *cgiIn = nullptr;
FILE *cgiOut = nullptr;

// Owns the text that cgiContentType and cgiMultipartBoundary point into. Both pointers stay valid
// until the next split_content_type call.
static char cgiContentTypeData[1024];
// Head of the singly linked list of parsed multipart parts, in body order. It is filled by
// parse_multipart_body and emptied by free_form_entries.
static FormEntry *g_form_first = nullptr;

// kPostMax bounds the POST body kept (30719 characters plus the terminator). kPostLines bounds the
// fgets calls made to fill it. kHeaderMax bounds every multipart header name, value and token.
enum { kNameMax = 128, kQueryMax = 1024, kPostMax = 30720, kPostLines = 128, kHeaderMax = 1024 };

static const char *env_text(const char *name)
{
    const char *v = getenv(name);
    return v ? v : "";
}

// Copies the header, cut to 1023 characters, and ends the main type at the first ';'. It then
// scans the parameters for boundary=. For "multipart/form-data; boundary=xyz" this gives
// cgiContentType "multipart/form-data" and cgiMultipartBoundary "xyz". Without a boundary
// parameter the boundary stays "".
static void split_content_type(const char *content_type)
{
    size_t len = strlen(content_type);
    if (len > sizeof cgiContentTypeData - 1)
        len = sizeof cgiContentTypeData - 1;
    memcpy(cgiContentTypeData, content_type, len);
    cgiContentTypeData[len] = '\0';
    cgiContentType = cgiContentTypeData;
    cgiMultipartBoundary = "";
    char *p = cgiContentTypeData;
    // Each ';' is replaced by a terminator. Any parameter text after the first ';' therefore never
    // becomes part of cgiContentType.
    while ((p = strchr(p, ';')) != nullptr) {
        *p++ = '\0';
        while (*p && isspace(static_cast<unsigned char>(*p)))
            p++;
        if (strncasecmp(p, "boundary=", 9) == 0) {
            char *b = p + 9;
            char *e = b;
            // The boundary ends at the first white space, which is cut off in place.
            while (*e && !isspace(static_cast<unsigned char>(*e)))
                e++;
            *e = '\0';
            cgiMultipartBoundary = b;
            break;
        }
    }
}

void cgi_read_environment()
{
    cgiServerSoftware = env_text("SERVER_SOFTWARE");
    cgiServerName = env_text("SERVER_NAME");
    cgiGatewayInterface = env_text("GATEWAY_INTERFACE");
    cgiServerProtocol = env_text("SERVER_PROTOCOL");
    cgiServerPort = env_text("SERVER_PORT");
    cgiRequestMethod = env_text("REQUEST_METHOD");
    cgiPathInfo = env_text("PATH_INFO");
    cgiPathTranslated = env_text("PATH_TRANSLATED");
    cgiScriptName = env_text("SCRIPT_NAME");
    cgiQueryString = env_text("QUERY_STRING");
    cgiRemoteHost = env_text("REMOTE_HOST");
    cgiRemoteAddr = env_text("REMOTE_ADDR");
    cgiAuthType = env_text("AUTH_TYPE");
    cgiRemoteUser = env_text("REMOTE_USER");
    cgiRemoteIdent = env_text("REMOTE_IDENT");
    cgiServerAddr = env_text("HTTP_HOST");
    split_content_type(env_text("CONTENT_TYPE"));
    // atoi yields 0 for an empty or non-numeric value. parse_multipart_body then treats the body
    // as having no parts.
    cgiContentLength = atoi(env_text("CONTENT_LENGTH"));
    cgiAccept = env_text("HTTP_ACCEPT");
    cgiUserAgent = env_text("HTTP_USER_AGENT");
    cgiReferrer = env_text("HTTP_REFERER");
    cgiCookie = env_text("HTTP_COOKIE");
}

// Copies at most size-1 characters and always terminates.
static void copy_cut(char *dst, size_t size, const char *src)
{
    size_t n = strlen(src);
    if (n > size - 1)
        n = size - 1;
    memcpy(dst, src, n);
    dst[n] = '\0';
}

// Replaces every non-overlapping occurrence of from, scanning left to right, and writes into dst.
// dst must hold the result; when to is longer than from, that exceeds strlen(src). An empty or
// null from copies src unchanged.
char *strrpl(char *dst, const char *src, const char *from, const char *to)
{
    if (!dst || !src)
        return dst;
    size_t flen = from ? strlen(from) : 0;
    size_t tlen = to ? strlen(to) : 0;
    char *out = dst;
    while (*src) {
        if (flen && strncmp(src, from, flen) == 0) {
            memcpy(out, to, tlen);
            out += tlen;
            src += flen;
        } else {
            *out++ = *src++;
        }
    }
    *out = '\0';
    return dst;
}

static void request_name(char name[kNameMax])
{
    copy_cut(name, kNameMax, cgiPathInfo);
}

// The request name is PATH_INFO, cut to 127 characters. An empty name dispatches nothing and
// returns 0.
int cgiDealGet()
{
    char name[kNameMax];
    request_name(name);
    if (!name[0])
        return 0;
    char query[kQueryMax];
    copy_cut(query, sizeof query, cgiQueryString);
    // Replacing never lengthens the text, so the query buffer's size holds.
    char param[kQueryMax];
    // Replaces "%22" with a double quote, so {%22a%22:1} reaches the handler as {"a":1}. No other
    // escapes are decoded.
    strrpl(param, query, "%22", "\"");
    return DispatchWebReq(name, param);
}

int cgiDealPost()
{
    char name[kNameMax];
    request_name(name);
    if (!name[0])
        return 0;
    // One request reads one body; the text stays valid until exit.
    static char buf[kPostMax];
    // The static buffer is cleared first because the loop finds the end of the text read so far
    // with strlen.
    memset(buf, 0, sizeof buf);
    FILE *in = cgiIn ? cgiIn : stdin;
    // Reads line by line. It stops at end of input, after 128 reads, or once 30719 characters are
    // held; any further body is not read.
    for (int reads = 0; reads < kPostLines; reads++) {
        size_t len = strlen(buf);
        if (len >= kPostMax - 1)
            break;
        if (!fgets(buf + len, static_cast<int>(kPostMax - len), in))
            break;
    }
    return DispatchWebReq(name, buf);
}

// ---------------------------------------------------------------------------
// Multipart reader

namespace {

struct MultipartReader {
    FILE *in;
    // Counts bytes handed out by mp_read, minus those returned by mp_put_back. This keeps bytes
    // served twice from counting twice against cgiContentLength.
    int taken;          // bytes taken from the input, less those pushed back
    // Push-back buffer used as a ring of 1024 bytes. Bytes from ring_start onward, ring_len of
    // them, are served before new input.
    unsigned char ring[1024];
    int ring_start;
    int ring_len;
};

// Reads up to len bytes: pushed-back bytes first, then new input, never more
// than the content length in all. Fewer than asked means the body ended.
int mp_read(MultipartReader *r, unsigned char *buf, int len)
{
    int got = 0;
    while (got < len && r->ring_len > 0) {
        buf[got++] = r->ring[r->ring_start];
        r->ring_start = (r->ring_start + 1) % static_cast<int>(sizeof r->ring);
        r->ring_len--;
    }
    int want = len - got;
    // The got bytes just served from the ring were previously subtracted from taken, so taken+got
    // is what the input has delivered so far. For example, with a content length of 100, 100 bytes
    // read and 2 pushed back, taken is 98. Rereading those 2 gives room 0, and no fread is made.
    int room = cgiContentLength - (r->taken + got);
    if (want > room)
        want = room > 0 ? room : 0;
    if (want > 0) {
        size_t n = fread(buf + got, 1, static_cast<size_t>(want), r->in);
        got += static_cast<int>(n);
    }
    r->taken += got;
    return got;
}

// Puts bytes back in front of what is still waiting, so that they are served
// again in their original order. Returns false when the ring is full.
bool mp_put_back(MultipartReader *r, const unsigned char *data, int len)
{
    const int size = static_cast<int>(sizeof r->ring);
    if (r->ring_len + len > size)
        return false;
    // Stores the bytes backwards in front of ring_start, so they come out again in their original
    // order, ahead of anything already waiting.
    for (int i = len - 1; i >= 0; i--) {
        r->ring_start = (r->ring_start + size - 1) % size;
        r->ring[r->ring_start] = data[i];
        r->ring_len++;
    }
    r->taken -= len;
    return true;
}

enum { kParseOk = 0, kParseMemory = 1, kParseIo = 2 };

// A sink with neither file nor collect set discards the bytes. This is how the preamble before the
// first boundary is skipped.
struct Sink {
    FILE *file;      // file part: written here
    bool collect;    // non-file part: collected in memory
    char *mem;
    size_t mem_len;
    size_t mem_size;
};

int sink_put(Sink *s, unsigned char c)
{
    if (s->file) {
        if (putc(c, s->file) == EOF)
            return kParseIo;
    } else if (s->collect) {
        // Keeps at least one free byte, which read_to_boundary uses for the terminator. The buffer
        // doubles from 256 bytes.
        if (s->mem_len + 1 >= s->mem_size) {
            size_t nsize = s->mem_size ? s->mem_size * 2 : 256;
            char *n = static_cast<char *>(realloc(s->mem, nsize));
            if (!n)
                return kParseMemory;
            s->mem = n;
            s->mem_size = nsize;
        }
        s->mem[s->mem_len++] = static_cast<char>(c);
    }
    return kParseOk;
}

// Copies bytes up to the next boundary marker into the sink; count_out
// receives the number of data bytes.
int read_to_boundary(MultipartReader *r, Sink *sink, int *count_out, bool first)
{
    // The first boundary may start the body, so it is matched without the leading CRLF. Every
    // later boundary includes the CRLF that ends the part's data, so that CRLF never reaches the
    // sink.
    std::string marker = first ? "--" : "\r\n--";
    marker += cgiMultipartBoundary;
    const size_t mlen = marker.size();
    size_t match = 0;
    int count = 0;
    // Collected values start with a 256-byte buffer. The terminator written after the boundary
    // therefore always has a buffer to go to.
    if (sink->collect && !sink->mem) {
        sink->mem = static_cast<char *>(malloc(256));
        if (!sink->mem)
            return kParseMemory;
        sink->mem_size = 256;
        sink->mem_len = 0;
    }
    for (;;) {
        unsigned char c;
        // The input ended before the marker was complete, so the part is unterminated and the
        // result is kParseIo.
        if (mp_read(r, &c, 1) != 1)
            return kParseIo;
        if (c == static_cast<unsigned char>(marker[match])) {
            if (++match == mlen)
                break;
            continue;
        }
        // On a mismatch inside a partial match, only the marker's first byte is data for sure. The
        // rest of the matched bytes and c are pushed back to be rescanned. With marker "\r\n--AB"
        // and input "\r\n-x", '\r' goes to the sink and "\n-x" is read again.
        if (match > 0) {
            int rc = sink_put(sink, static_cast<unsigned char>(marker[0]));
            if (rc != kParseOk)
                return rc;
            count++;
            std::string back = marker.substr(1, match - 1);
            back.push_back(static_cast<char>(c));
            if (!mp_put_back(r, reinterpret_cast<const unsigned char *>(back.data()),
                             static_cast<int>(back.size())))
                return kParseIo;
            match = 0;
            continue;
        }
        int rc = sink_put(sink, c);
        if (rc != kParseOk)
            return rc;
        count++;
    }
    // Reads the two bytes after the marker. CRLF (another part follows) is consumed. A "--" (the
    // closing boundary) is pushed back so the caller's part loop sees it and stops.
    unsigned char two[2];
    if (mp_read(r, two, 2) != 2)
        return kParseIo;
    if (two[0] == '-' && !mp_put_back(r, two, 2))
        return kParseIo;
    if (sink->collect) {
        sink->mem[sink->mem_len] = '\0';
        // Shrinks the collected value to its length plus the terminator. If realloc fails, the
        // larger buffer is kept, which is still valid.
        char *shrunk = static_cast<char *>(realloc(sink->mem, sink->mem_len + 1));
        if (shrunk)
            sink->mem = shrunk;
    }
    *count_out = count;
    return kParseOk;
}

// Reads one header line: the name (white space dropped) up to the first ':'
// after a non-empty name, then the value with every later ':' and the white
// space after it dropped. Returns true when both name and value are non-empty.
bool read_header_line(MultipartReader *r, char *name, char *value)
{
    size_t nlen = 0, vlen = 0;
    bool in_value = false, skip_ws = false;
    for (;;) {
        unsigned char c;
        if (mp_read(r, &c, 1) != 1)
            break;
        // Accepts CRLF, a bare LF, or a bare CR as the end of a line. A byte after a bare CR is
        // returned to the input.
        if (c == '\r') {
            if (mp_read(r, &c, 1) == 1 && c != '\n')
                mp_put_back(r, &c, 1);
            break;
        }
        if (c == '\n')
            break;
        if (!in_value) {
            // A ':' before any name character is dropped rather than ending the name. Name
            // characters beyond 1023 are dropped.
            if (c == ':' && nlen > 0) {
                in_value = true;
                skip_ws = true;
            } else if (!isspace(c) && nlen < kHeaderMax - 1) {
                name[nlen++] = static_cast<char>(c);
            }
            continue;
        }
        // Every later ':' is removed from the value and restarts the skipping of white space. For
        // example, "a: b:c" gives the value "bc".
        if (c == ':') {
            skip_ws = true;
            continue;
        }
        if (skip_ws && isspace(c))
            continue;
        skip_ws = false;
        if (vlen < kHeaderMax - 1)
            value[vlen++] = static_cast<char>(c);
    }
    name[nlen] = '\0';
    value[vlen] = '\0';
    return nlen > 0 && vlen > 0;
}

const char *skip_space(const char *p)
{
    while (*p && isspace(static_cast<unsigned char>(*p)))
        p++;
    return p;
}

// Appends c to out when there is room (at most 1023 characters).
void put_limited(char *out, size_t *len, char c)
{
    if (*len < kHeaderMax - 1)
        out[(*len)++] = c;
}

// Reads a quoted token (up to its closing quote, then on to the next ';')
// or a plain one (up to the next ';') into out; returns where it stopped.
const char *read_header_token(const char *p, char *out)
{
    size_t len = 0;
    // For a quoted token, any text between the closing quote and the next ';' is skipped.
    if (*p == '"') {
        p++;
        while (*p && *p != '"')
            put_limited(out, &len, *p++);
        while (*p && *p != ';')
            p++;
    } else {
        while (*p && *p != ';')
            put_limited(out, &len, *p++);
    }
    out[len] = '\0';
    return p;
}

// Splits "main; p1=v1; p2=\"v2\"" into the main token and the wanted
// parameters (outputs of parameters that never appear stay empty).
void split_header_value(const char *text, char *main_token, const char *const *names,
                        char *const *outputs, int count)
{
    for (int i = 0; i < count; i++)
        outputs[i][0] = '\0';
    const char *p = read_header_token(skip_space(text), main_token);
    char pname[kHeaderMax], pvalue[kHeaderMax];
    while (*p == ';') {
        p = skip_space(p + 1);
        size_t nlen = 0;
        // A parameter name is only its letters and digits, up to 1023 of them.
        while (*p && isalnum(static_cast<unsigned char>(*p)))
            put_limited(pname, &nlen, *p++);
        pname[nlen] = '\0';
        p = skip_space(p);
        // A parameter without '=' ends the parsing. Parameters after it are not read.
        if (*p != '=')
            return;
        p = skip_space(p + 1);
        p = read_header_token(p, pvalue);
        for (int i = 0; i < count; i++) {
            // Names match without regard to case. If a wanted parameter appears twice, the later
            // value wins.
            if (strcasecmp(pname, names[i]) == 0) {
                memcpy(outputs[i], pvalue, strlen(pvalue) + 1);
                break;
            }
        }
    }
}

// Makes "/tmp/cgicXXXXXX" unique, owner read and write only. The device
// path is returned in device_path; the file itself lies under the root.
bool create_temp_file(char device_path[32])
{
    std::string pattern = dev_path("/tmp/cgicXXXXXX");
    // mkstemp creates the file exclusively and fills in the six X characters. The descriptor is
    // closed at once because the caller reopens the file by path.
    int fd = mkstemp(pattern.data());
    if (fd < 0)
        return false;
    close(fd);
    if (chmod(pattern.c_str(), 0600) != 0) {
        unlink(pattern.c_str());
        return false;
    }
    // The last 10 characters are "cgic" plus the six generated ones, giving a 15-character path
    // such as /tmp/cgicAB12CD, well within 32.
    snprintf(device_path, 32, "/tmp/%s", pattern.c_str() + pattern.size() - 10);
    return true;
}

// Frees every string field and the entry. It does not touch the temporary file; free_form_entries
// unlinks that first.
void free_entry(FormEntry *e)
{
    free(e->name);
    free(e->value);
    free(e->file_name);
    free(e->content_type);
    free(e->temp_path);
    free(e);
}

} // namespace

FormEntry *cgi_form_entries()
{
    return g_form_first;
}

// Returns kParseOk, kParseMemory or kParseIo. Entries built before a failure stay in the list, and
// free_form_entries releases them.
int parse_multipart_body()
{
    // A zero content length leaves nothing to read, so the list stays empty.
    if (cgiContentLength == 0)
        return kParseOk;
    MultipartReader reader{};
    reader.in = cgiIn ? cgiIn : stdin;
    MultipartReader *r = &reader;
    {
        Sink none{};
        int count = 0;
        int rc = read_to_boundary(r, &none, &count, true);
        // No first boundary inside the body means there are no parts. This counts as success with
        // an empty list.
        if (rc == kParseIo)
            return kParseOk;
        if (rc != kParseOk)
            return rc;
    }
    // Points at the link that receives the next entry, so entries are appended in body order
    // without walking the list.
    FormEntry **tail = &g_form_first;
    // Large header buffers live on the heap: the reader runs with a small stack.
    std::string hname(kHeaderMax, '\0'), hvalue(kHeaderMax, '\0');
    std::string disposition(kHeaderMax, '\0'), pname(kHeaderMax, '\0'), fname(kHeaderMax, '\0'),
        ctype(kHeaderMax, '\0'), scratch(kHeaderMax, '\0');
    for (;;) {
        unsigned char two[2];
        // After a part, either "--" of the closing boundary or the start of the next part's
        // headers follows. Running out of input also ends the parsing successfully.
        if (mp_read(r, two, 2) != 2 || (two[0] == '-' && two[1] == '-'))
            return kParseOk;
        // The two bytes are the start of the first header line and must be read again.
        mp_put_back(r, two, 2);
        disposition[0] = pname[0] = fname[0] = ctype[0] = '\0';
        // Header reading stops at the first line without both a name and a value, normally the
        // blank line before the data.
        while (read_header_line(r, hname.data(), hvalue.data())) {
            if (strcasecmp(hname.c_str(), "Content-Disposition") == 0) {
                static const char *const wanted[] = {"name", "filename"};
                char *const outs[] = {pname.data(), fname.data()};
                split_header_value(hvalue.c_str(), disposition.data(), wanted, outs, 2);
            } else if (strcasecmp(hname.c_str(), "Content-Type") == 0) {
                split_header_value(hvalue.c_str(), ctype.data(), nullptr, nullptr, 0);
            }
        }
        if (strcasecmp(disposition.c_str(), "form-data") != 0)
            continue;
        char temp_device[32] = "";
        Sink sink{};
        std::string temp_file;
        // A part with a filename parameter is streamed to a new temporary file. Any other part is
        // collected in memory as its value.
        if (fname[0]) {
            if (!create_temp_file(temp_device))
                return kParseIo;
            temp_file = dev_path(temp_device);
            sink.file = fopen(temp_file.c_str(), "w+b");
            if (!sink.file) {
                unlink(temp_file.c_str());
                return kParseIo;
            }
        } else {
            sink.collect = true;
        }
        int count = 0;
        int rc = read_to_boundary(r, &sink, &count, false);
        // A failing fclose turns an otherwise successful part into kParseIo. An earlier error code
        // is kept.
        if (sink.file && fclose(sink.file) != 0 && rc == kParseOk)
            rc = kParseIo;
        if (rc != kParseOk) {
            if (!temp_file.empty())
                unlink(temp_file.c_str());
            free(sink.mem);
            return rc;
        }
        FormEntry *e = static_cast<FormEntry *>(calloc(1, sizeof(FormEntry)));
        if (e) {
            e->name = strdup(pname.c_str());
            // For a file part the value is an empty string. The data is in the file, and
            // value_length still counts its bytes.
            e->value = sink.collect ? sink.mem : strdup("");
            e->value_length = count;
            e->file_name = strdup(fname.c_str());
            e->content_type = strdup(ctype.c_str());
            e->temp_path = strdup(temp_device);
        }
        if (!e || !e->name || !e->value || !e->file_name || !e->content_type || !e->temp_path) {
            if (e) {
                // A collected value is sink.mem, which is freed below. It is cleared from the
                // entry first so free_entry does not free it a second time. A file part's strdup'd
                // value is freed here instead.
                if (!sink.collect)
                    free(e->value);
                e->value = nullptr;
                free_entry(e);
            }
            free(sink.mem);
            if (!temp_file.empty())
                unlink(temp_file.c_str());
            return kParseMemory;
        }
        *tail = e;
        tail = &e->next;
    }
}

void free_form_entries()
{
    FormEntry *e = g_form_first;
    g_form_first = nullptr;
    while (e) {
        FormEntry *next = e->next;
        // An empty temp_path means there is no file, or that cgiDealUpload handed the file to the
        // handler, so nothing is unlinked.
        if (e->temp_path && e->temp_path[0])
            unlink(dev_path(e->temp_path).c_str());
        free_entry(e);
        e = next;
    }
}

static FormEntry *find_entry(const char *name)
{
    for (FormEntry *e = g_form_first; e; e = e->next)
        if (strcmp(e->name, name) == 0)
            return e;
    return nullptr;
}

// Returns cgiFormNotFound when no part has that name, cgiFormNoFileName for a part without a file,
// and cgiFormTruncated when the name did not fit. In every case except an unusable buffer, the
// buffer holds the terminated, possibly cut name.
int cgiFormFileName(const char *name, char *buffer, int size)
{
    if (!buffer || size <= 0)
        return cgiFormNotFound;
    FormEntry *e = name ? find_entry(name) : nullptr;
    if (!e) {
        buffer[0] = '\0';
        return cgiFormNotFound;
    }
    copy_cut(buffer, static_cast<size_t>(size), e->file_name);
    if (!e->file_name[0])
        return cgiFormNoFileName;
    if (strlen(e->file_name) > static_cast<size_t>(size - 1))
        return cgiFormTruncated;
    return cgiFormSuccess;
}

// These request names are dispatched without looking for a "file" part.
static bool is_prestored_upload(const char *name)
{
    return strcmp(name, "/1010") == 0 || strcmp(name, "/6082") == 0 || strcmp(name, "/2079") == 0;
}

// Names in /tmp that the system itself keeps there: an upload must never
// take their place.
static bool is_reserved_tmp_name(const char *base)
{
    static const char *const reserved[] = {
        "cgilockfile", "pbdownload", "log", "tmp_diagnostic", "qxcore", "chipinfo.txt", "oem.zip",
    };
    // base is a single path component, because the caller strips everything up to the last '/' or
    // '\'. Refusing names that start with '.' also covers "." and "..".
    if (base[0] == '\0' || base[0] == '.')
        return true; // "", ".", ".." and hidden files such as ".export_down_file"
    if (strncmp(base, "cgic", 4) == 0)
        return true; // another request's part file
    for (const char *r : reserved)
        if (strcmp(base, r) == 0)
            return true;
    return false;
}

// Places an uploaded part at "/tmp/<base>" without a shell and without
// following a link; an existing plain upload of the same name is replaced.
static bool place_upload(const FormEntry *e, const char *base)
{
    if (is_reserved_tmp_name(base) || !e->temp_path[0])
        return false;
    std::string dest = dev_path((std::string("/tmp/") + base).c_str());
    struct stat st;
    // An existing link, directory or other non-regular entry at the destination blocks the upload.
    // rename replaces only a regular file and does not follow a final link.
    if (lstat(dest.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return false;
    // Both paths lie under the same /tmp, so rename moves the file without copying it.
    return rename(dev_path(e->temp_path).c_str(), dest.c_str()) == 0;
}

int cgiDealUpload()
{
    char name[kNameMax];
    request_name(name);
    if (!name[0])
        return 0;
    // For prestored uploads the client file name is not required. They receive "temp" in place of
    // a path.
    const bool prestored = is_prestored_upload(name);
    char client[128] = "";
    if (!prestored && cgiFormFileName("file", client, sizeof client) != cgiFormSuccess)
        return 0;
    const char *base = client;
    // Keeps the part after the last '/' or '\'. "C:\dir\a.bin" gives "a.bin", and a name ending in
    // a separator gives "", which place_upload refuses.
    for (const char *p = client; *p; p++)
        if (*p == '\\' || *p == '/')
            base = p + 1;
    char base_name[128];
    copy_cut(base_name, sizeof base_name, base);
    FormEntry *file = find_entry("file");
    if (!prestored && !file)
        return 0;

    char param[1088];
    if (prestored) {
        snprintf(param, sizeof param, "%s & %s", "temp", cgiQueryString);
    } else if (strcmp(name, "/1019") == 0 || strcmp(name, "/oem") == 0) {
        snprintf(param, sizeof param, "%s & %s", file->temp_path, cgiQueryString);
    } else {
        if (!place_upload(file, base_name))
            return 0;
        // The file now belongs to the handler: it must outlive the request.
        file->temp_path[0] = '\0';
        // Passes up to 255 characters after "param:", up to the next '&'. The query
        // "x&param:abc&y" with file a.bin gives "/tmp/a.bin & abc".
        const char *extra = strstr(cgiQueryString, "param:");
        if (extra) {
            extra += 6;
            size_t n = strcspn(extra, "&");
            if (n > 255)
                n = 255;
            snprintf(param, sizeof param, "/tmp/%s & %.*s", base_name, static_cast<int>(n), extra);
        } else {
            snprintf(param, sizeof param, "/tmp/%s", base_name);
        }
    }
    return DispatchWebReq(name, param);
}

static const char *const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

static FILE *out_stream()
{
    return cgiOut ? cgiOut : stdout;
}

void cgiHeaderCookieSetString(const char *name, const char *value, int seconds, const char *path,
                              const char *domain)
{
    // The expiry is the current time plus seconds, written in GMT. The weekday and month names
    // come from the tables above, indexed by tm_wday (0-6) and tm_mon (0-11).
    time_t when = time(nullptr) + seconds;
    struct tm gt;
    gmtime_r(&when, &gt);
    fprintf(out_stream(),
            "Set-Cookie: %s=%s; domain=%s; expires=%s, %02d-%s-%04d %02d:%02d:%02d GMT; path=%s\r\n",
            name, value, domain, days[gt.tm_wday], gt.tm_mday, months[gt.tm_mon], gt.tm_year + 1900,
            gt.tm_hour, gt.tm_min, gt.tm_sec, path);
}

void cgiHeaderCookieSetInteger(const char *name, int value, int seconds, const char *path,
                               const char *domain)
{
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    cgiHeaderCookieSetString(name, text, seconds, path, domain);
}

void cgiHeaderLocation(const char *url)
{
    // This header and the two below end the header block with a blank line. Any cookie header must
    // therefore be written before them, as Answer::write does.
    fprintf(out_stream(), "Location: %s\r\n\r\n", url);
}

void cgiHeaderStatus(int code, const char *text)
{
    fprintf(out_stream(), "Status: %d %s\r\n\r\n", code, text);
}

void cgiHeaderContentType(const char *type)
{
    fprintf(out_stream(), "Content-type: %s\r\n\r\n", type);
}

// Returns 1 only when multipart parsing fails, and otherwise 0. Methods and content types other
// than those tested here dispatch nothing.
int cgi_main(FILE *in, FILE *out)
{
    cgi_read_environment();
    cgiIn = in;
    cgiOut = out;
    int status = 0;
    if (strcasecmp(cgiRequestMethod, "post") == 0) {
        if (strcasecmp(cgiContentType, "application/x-www-form-urlencoded") == 0 ||
            strcasecmp(cgiContentType, "application/json") == 0) {
            cgiDealPost();
        } else if (strcasecmp(cgiContentType, "multipart/form-data") == 0) {
            // For /1010 the body is not parsed, so no form entries exist for that request.
            int rc = strcmp(cgiPathInfo, "/1010") == 0 ? 0 : parse_multipart_body();
            if (rc != 0)
                status = 1;
            else
                cgiDealUpload();
        }
    } else if (strcasecmp(cgiRequestMethod, "get") == 0) {
        // For a GET, the content length becomes the query's length.
        cgiContentLength = static_cast<int>(strlen(cgiQueryString));
        cgiDealGet();
    }
    fflush(out_stream());
    // Runs after the output is flushed. It deletes the temporary files of parts still owned by the
    // request.
    free_form_entries();
    return status;
}
