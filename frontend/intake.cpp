// CGI request intake: the environment, the body kinds and the routing of
// one request to the dispatcher. The multipart reader is in multipart.cpp,
// the placement of uploads in upload.cpp.

#include "frontend/cgi.h"

#include "frontend/dispatchreq.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// Every environment text starts as "" and env_text keeps "" for unset variables, so readers can
// strlen or compare them without a null check.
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
int cgiContentLength = 0;
const char *cgiAccept = "";
const char *cgiUserAgent = "";
const char *cgiReferrer = "";
const char *cgiCookie = "";
const char *cgiMultipartBoundary = "";
FILE *cgiIn = nullptr;
FILE *cgiOut = nullptr;

// Holds a copy of CONTENT_TYPE. split_content_type writes terminators into it, and both
// cgiContentType and cgiMultipartBoundary point into this buffer.
static char cgiContentTypeData[1024];

// kQueryMax bounds the GET query copy, kPostMax the POST body buffer, and kPostLines the number of
// fgets calls per body.
enum { kQueryMax = 1024, kPostMax = 30720, kPostLines = 128 };

static const char *env_text(const char *name)
{
    const char *v = getenv(name);
    return v ? v : "";
}

// Copies the text, cut to 1023 characters, and ends cgiContentType at the first ';'. For example,
// "multipart/form-data; boundary=abc" leaves "multipart/form-data" and the boundary "abc".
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
    while ((p = strchr(p, ';')) != nullptr) {
        *p++ = '\0';
        while (*p && isspace(static_cast<unsigned char>(*p)))
            p++;
        // Only the first boundary parameter counts. Its value ends at white space or at the end of
        // the text, and any quotes stay in place.
        if (strncasecmp(p, "boundary=", 9) == 0) {
            char *b = p + 9;
            char *e = b;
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
    // atoi reads an unset or non-numeric length as 0, which the multipart reader treats as an
    // empty body.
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

// Copies src into dst and replaces each non-overlapping match of from, scanning left to right;
// "a%22b" becomes "a\"b". A null or empty from copies src unchanged. dst's size is never checked,
// so it must fit the result.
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

// The handler name is PATH_INFO cut to CGI_NAME_MAX-1 characters. Callers return 0 without
// dispatching when it is empty.
void cgi_request_name(char name[CGI_NAME_MAX]) { copy_cut(name, CGI_NAME_MAX, cgiPathInfo); }

int cgiDealGet()
{
    char name[CGI_NAME_MAX];
    cgi_request_name(name);
    if (!name[0])
        return 0;
    char query[kQueryMax];
    // The query is cut to 1023 characters, so it fits param below.
    copy_cut(query, sizeof query, cgiQueryString);
    // Replacing never lengthens the text, so the query buffer's size holds.
    char param[kQueryMax];
    strrpl(param, query, "%22", "\"");
    return DispatchWebReq(name, param);
}

int cgiDealPost()
{
    char name[CGI_NAME_MAX];
    cgi_request_name(name);
    if (!name[0])
        return 0;
    // One request reads one body; the text stays valid until exit.
    static char buf[kPostMax];
    // The buffer is cleared on each call so that strlen finds the end of the text read so far, and
    // each fgets appends after it.
    memset(buf, 0, sizeof buf);
    FILE *in = cgiIn ? cgiIn : stdin;
    // Reading ends at the end of input, at a full buffer or after 128 lines, whichever comes
    // first. A 200-line body keeps only its first 128 lines.
    for (int reads = 0; reads < kPostLines; reads++) {
        size_t len = strlen(buf);
        if (len >= kPostMax - 1)
            break;
        // The size passed is the room left, including the terminator, so buf stays terminated
        // however long a line is.
        if (!fgets(buf + len, static_cast<int>(kPostMax - len), in))
            break;
    }
    return DispatchWebReq(name, buf);
}

// The environment must be read before the method and type checks, and the streams stored before
// any handler writes. Only GET and the three POST body types are dispatched. Returns 1 only when
// the multipart parse fails.
int cgi_main(FILE *in, FILE *out)
{
    cgi_read_environment();
    cgiIn = in;
    cgiOut = out;
    int status = 0;
    if (strcasecmp(cgiRequestMethod, "post") == 0) {
        // The match is exact on the bare media type, so "application/json; charset=utf-8" still
        // matches after split_content_type has cut the parameters.
        if (strcasecmp(cgiContentType, "application/x-www-form-urlencoded") == 0 ||
            strcasecmp(cgiContentType, "application/json") == 0) {
            cgiDealPost();
        } else if (strcasecmp(cgiContentType, "multipart/form-data") == 0) {
            // A body nobody would receive is not read: its parts would only
            // be written to temp files and deleted again.
            char name[CGI_NAME_MAX];
            cgi_request_name(name);
            const WebReqRow *row = web_request_row(name);
            int rc = 0;
            // With no row, or an unread row, the parse is skipped and rc stays 0. An unread row
            // still reaches cgiDealUpload, which passes "temp" instead of a part.
            if (row && row->upload != WEBREQ_UPLOAD_UNREAD)
                rc = parse_multipart_body();
            if (rc != 0)
                status = 1;
            else if (row)
                cgiDealUpload();
        }
    } else if (strcasecmp(cgiRequestMethod, "get") == 0) {
        // For GET, the content length is set to the query's length.
        cgiContentLength = static_cast<int>(strlen(cgiQueryString));
        cgiDealGet();
    }
    fflush(cgiOut ? cgiOut : stdout);
    // Runs after the handler and also deletes any part temp files still listed.
    free_form_entries();
    return status;
}
