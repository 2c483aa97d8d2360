#pragma once
// The CGI layer: the request variables, the routing of one request to the
// dispatcher by its body kind, and the few form-library calls the handlers
// use (multipart.h for the form entries).

#include "frontend/multipart.h"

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

// Reads the CGI environment into the request variables.
void cgi_read_environment();

// One whole request: environment, body, dispatch, clean-up. Reads the body
// from in and answers on out. Returns the process exit status.
int cgi_main(FILE *in, FILE *out);

// The request name: PATH_INFO cut to CGI_NAME_MAX - 1 characters.
enum { CGI_NAME_MAX = 128 };
void cgi_request_name(char name[CGI_NAME_MAX]);

int cgiDealGet();
int cgiDealPost();
int cgiDealUpload();

char *strrpl(char *dst, const char *src, const char *from, const char *to);

// Response header lines, written to cgiOut.
void cgiHeaderCookieSetString(const char *name, const char *value, int seconds, const char *path, const char *domain);
void cgiHeaderCookieSetInteger(const char *name, int value, int seconds, const char *path, const char *domain);
void cgiHeaderLocation(const char *url);
void cgiHeaderStatus(int code, const char *text);
void cgiHeaderContentType(const char *type);
