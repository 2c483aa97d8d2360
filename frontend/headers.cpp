// Response header lines of the form library: cookies, redirects, status
// and content type, written to cgiOut.

#include "frontend/cgi.h"

#include <cstdio>
#include <ctime>

// Indexed by tm_wday (0 is Sunday) and tm_mon (0 is January) as gmtime_r fills them, so both
// tables follow struct tm's numbering.
static const char *const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Falls back to stdout while cgiOut is still null, so a header can be written before cgi_main has
// stored its streams.
static FILE *out_stream() { return cgiOut ? cgiOut : stdout; }

void cgiHeaderCookieSetString(const char *name, const char *value, int seconds, const char *path, const char *domain)
{
    // The expiry is an absolute UTC time: seconds 3600 at 12:00:00 GMT gives expires at 13:00:00
    // GMT, and a negative count gives a past date.
    time_t when = time(nullptr) + seconds;
    struct tm gt;
    gmtime_r(&when, &gt);
    fprintf(out_stream(), "Set-Cookie: %s=%s; domain=%s; expires=%s, %02d-%s-%04d %02d:%02d:%02d GMT; path=%s\r\n",
            name, value, domain, days[gt.tm_wday], gt.tm_mday, months[gt.tm_mon], gt.tm_year + 1900, gt.tm_hour,
            gt.tm_min, gt.tm_sec, path);
}

void cgiHeaderCookieSetInteger(const char *name, int value, int seconds, const char *path, const char *domain)
{
    // 16 bytes hold any 32-bit int in decimal, since "-2147483648" takes 11 characters plus the
    // terminator.
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    cgiHeaderCookieSetString(name, text, seconds, path, domain);
}

// Location, Status and Content-type each end with an empty line, which closes the header block, so
// cookies must be written before them.
void cgiHeaderLocation(const char *url) { fprintf(out_stream(), "Location: %s\r\n\r\n", url); }

void cgiHeaderStatus(int code, const char *text) { fprintf(out_stream(), "Status: %d %s\r\n\r\n", code, text); }

void cgiHeaderContentType(const char *type) { fprintf(out_stream(), "Content-type: %s\r\n\r\n", type); }
