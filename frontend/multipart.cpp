// The multipart/form-data reader: a byte reader bounded by the content
// length with a put-back ring, part header lines, one temp file per file
// part, and the form-entry list built from the parts.

#include "frontend/multipart.h"

#include "frontend/cgi.h"
#include "platform/paths.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

static FormEntry *g_form_first = nullptr;

namespace {

enum { kHeaderMax = 1024 };

struct MultipartReader {
    FILE *in;
    int taken; // bytes taken from the input, less those pushed back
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
    for (int i = len - 1; i >= 0; i--) {
        r->ring_start = (r->ring_start + size - 1) % size;
        r->ring[r->ring_start] = data[i];
        r->ring_len++;
    }
    r->taken -= len;
    return true;
}

enum { kParseOk = 0, kParseMemory = 1, kParseIo = 2 };

struct Sink {
    FILE *file;   // file part: written here
    bool collect; // non-file part: collected in memory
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
    std::string marker = first ? "--" : "\r\n--";
    marker += cgiMultipartBoundary;
    const size_t mlen = marker.size();
    size_t match = 0;
    int count = 0;
    if (sink->collect && !sink->mem) {
        sink->mem = static_cast<char *>(malloc(256));
        if (!sink->mem)
            return kParseMemory;
        sink->mem_size = 256;
        sink->mem_len = 0;
    }
    for (;;) {
        unsigned char c;
        if (mp_read(r, &c, 1) != 1)
            return kParseIo;
        if (c == static_cast<unsigned char>(marker[match])) {
            if (++match == mlen)
                break;
            continue;
        }
        if (match > 0) {
            int rc = sink_put(sink, static_cast<unsigned char>(marker[0]));
            if (rc != kParseOk)
                return rc;
            count++;
            std::string back = marker.substr(1, match - 1);
            back.push_back(static_cast<char>(c));
            if (!mp_put_back(r, reinterpret_cast<const unsigned char *>(back.data()), static_cast<int>(back.size())))
                return kParseIo;
            match = 0;
            continue;
        }
        int rc = sink_put(sink, c);
        if (rc != kParseOk)
            return rc;
        count++;
    }
    unsigned char two[2];
    if (mp_read(r, two, 2) != 2)
        return kParseIo;
    if (two[0] == '-' && !mp_put_back(r, two, 2))
        return kParseIo;
    if (sink->collect) {
        sink->mem[sink->mem_len] = '\0';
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
        if (c == '\r') {
            if (mp_read(r, &c, 1) == 1 && c != '\n')
                mp_put_back(r, &c, 1);
            break;
        }
        if (c == '\n')
            break;
        if (!in_value) {
            if (c == ':' && nlen > 0) {
                in_value = true;
                skip_ws = true;
            } else if (!isspace(c) && nlen < kHeaderMax - 1) {
                name[nlen++] = static_cast<char>(c);
            }
            continue;
        }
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
void split_header_value(const char *text, char *main_token, const char *const *names, char *const *outputs, int count)
{
    for (int i = 0; i < count; i++)
        outputs[i][0] = '\0';
    const char *p = read_header_token(skip_space(text), main_token);
    char pname[kHeaderMax], pvalue[kHeaderMax];
    while (*p == ';') {
        p = skip_space(p + 1);
        size_t nlen = 0;
        while (*p && isalnum(static_cast<unsigned char>(*p)))
            put_limited(pname, &nlen, *p++);
        pname[nlen] = '\0';
        p = skip_space(p);
        if (*p != '=')
            return;
        p = skip_space(p + 1);
        p = read_header_token(p, pvalue);
        for (int i = 0; i < count; i++) {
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
    int fd = mkstemp(pattern.data());
    if (fd < 0)
        return false;
    close(fd);
    if (chmod(pattern.c_str(), 0600) != 0) {
        unlink(pattern.c_str());
        return false;
    }
    snprintf(device_path, 32, "/tmp/%s", pattern.c_str() + pattern.size() - 10);
    return true;
}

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

FormEntry *cgi_form_entries() { return g_form_first; }

int parse_multipart_body()
{
    if (cgiContentLength == 0)
        return kParseOk;
    MultipartReader reader{};
    reader.in = cgiIn ? cgiIn : stdin;
    MultipartReader *r = &reader;
    {
        Sink none{};
        int count = 0;
        int rc = read_to_boundary(r, &none, &count, true);
        if (rc == kParseIo)
            return kParseOk;
        if (rc != kParseOk)
            return rc;
    }
    FormEntry **tail = &g_form_first;
    // Large header buffers live on the heap: the reader runs with a small stack.
    std::string hname(kHeaderMax, '\0'), hvalue(kHeaderMax, '\0');
    std::string disposition(kHeaderMax, '\0'), pname(kHeaderMax, '\0'), fname(kHeaderMax, '\0'),
        ctype(kHeaderMax, '\0'), scratch(kHeaderMax, '\0');
    for (;;) {
        unsigned char two[2];
        if (mp_read(r, two, 2) != 2 || (two[0] == '-' && two[1] == '-'))
            return kParseOk;
        mp_put_back(r, two, 2);
        disposition[0] = pname[0] = fname[0] = ctype[0] = '\0';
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
            e->value = sink.collect ? sink.mem : strdup("");
            e->value_length = count;
            e->file_name = strdup(fname.c_str());
            e->content_type = strdup(ctype.c_str());
            e->temp_path = strdup(temp_device);
        }
        if (!e || !e->name || !e->value || !e->file_name || !e->content_type || !e->temp_path) {
            if (e) {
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
        if (e->temp_path && e->temp_path[0])
            unlink(dev_path(e->temp_path).c_str());
        free_entry(e);
        e = next;
    }
}

FormEntry *cgi_find_form_entry(const char *name)
{
    if (!name)
        return nullptr;
    for (FormEntry *e = g_form_first; e; e = e->next)
        if (strcmp(e->name, name) == 0)
            return e;
    return nullptr;
}

int cgiFormFileName(const char *name, char *buffer, int size)
{
    if (!buffer || size <= 0)
        return cgiFormNotFound;
    FormEntry *e = cgi_find_form_entry(name);
    if (!e) {
        buffer[0] = '\0';
        return cgiFormNotFound;
    }
    snprintf(buffer, static_cast<size_t>(size), "%s", e->file_name);
    if (!e->file_name[0])
        return cgiFormNoFileName;
    if (strlen(e->file_name) > static_cast<size_t>(size - 1))
        return cgiFormTruncated;
    return cgiFormSuccess;
}
