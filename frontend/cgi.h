#pragma once
// CGI request intake: the request variables, the multipart form entries and
// the few form-library calls the handlers use.

#include <cstdio>

extern const char *cgiServerSoftware;
extern const char *cgiServerName;
extern const char *cgiGatewayInterface;
extern const char *cgiServerProtocol;
extern const char *cgiServerPort;
extern const char *cgiRequestMethod;
extern const char *cgiPathInfo;
extern const char *cgiPathTranslated;
extern const char *cgiScriptName;
extern const char *cgiQueryString;
extern const char *cgiRemoteHost;
extern const char *cgiRemoteAddr;
extern const char *cgiAuthType;
extern const char *cgiRemoteUser;
extern const char *cgiRemoteIdent;
extern const char *cgiServerAddr;
extern const char *cgiContentType;
extern int cgiContentLength;
extern const char *cgiAccept;
extern const char *cgiUserAgent;
extern const char *cgiReferrer;
extern const char *cgiCookie;
extern const char *cgiMultipartBoundary;
extern FILE *cgiIn;
extern FILE *cgiOut;

struct FormEntry {
    char *name;
    char *value;
    int value_length;
    char *file_name;
    char *content_type;
    char *temp_path; // rooted path of the part's temp file, "" for none
    FormEntry *next;
};

// cgiFormFileName results
enum {
    cgiFormSuccess = 0,
    cgiFormTruncated = 1,
    cgiFormNotFound = 4,
    cgiFormNoFileName = 8,
};

// Reads the CGI environment into the request variables.
void cgi_read_environment();

// One whole request: environment, body, dispatch, clean-up. Reads the body
// from in and answers on out. Returns the process exit status.
int cgi_main(FILE *in, FILE *out);

int cgiDealGet();
int cgiDealPost();
int cgiDealUpload();

// 0 = parsed (possibly empty), 1 = out of memory, 2 = input/output error.
int parse_multipart_body();
void free_form_entries();
FormEntry *cgi_form_entries();

char *strrpl(char *dst, const char *src, const char *from, const char *to);

int cgiFormFileName(const char *name, char *buffer, int size);
void cgiHeaderCookieSetString(const char *name, const char *value, int seconds, const char *path,
                              const char *domain);
void cgiHeaderCookieSetInteger(const char *name, int value, int seconds, const char *path,
                               const char *domain);
void cgiHeaderLocation(const char *url);
void cgiHeaderStatus(int code, const char *text);
void cgiHeaderContentType(const char *type);
