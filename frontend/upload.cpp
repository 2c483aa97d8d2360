// Placement of a multipart upload and the parameter text its handler
// receives.

#include "frontend/cgi.h"

#include "frontend/dispatchreq.h"
#include "platform/client_files.h"
#include "platform/paths.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

// Names in /tmp that the system itself keeps there: an upload must never
// take their place.
static bool is_reserved_tmp_name(const char *base)
{
    static const char *const reserved[] = {
        "cgilockfile", "pbdownload", "log", "tmp_diagnostic", "qxcore", "chipinfo.txt", "oem.zip",
    };
    if (!plain_file_name(base, NAME_NOT_HIDDEN))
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
    if (lstat(dest.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return false;
    return rename(dev_path(e->temp_path).c_str(), dest.c_str()) == 0;
}

int cgiDealUpload()
{
    char name[CGI_NAME_MAX];
    cgi_request_name(name);
    if (!name[0])
        return 0;
    const WebReqRow *row = web_request_row(name);
    if (!row)
        return 0; // nothing would receive the file: leave it to be deleted
    const bool prestored = row->upload == WEBREQ_UPLOAD_PRESTORED || row->upload == WEBREQ_UPLOAD_UNREAD;
    char client[128] = "";
    if (!prestored && cgiFormFileName("file", client, sizeof client) != cgiFormSuccess)
        return 0;
    const char *base_name = client;
    for (const char *p = client; *p; p++)
        if (*p == '\\' || *p == '/')
            base_name = p + 1;
    FormEntry *file = cgi_find_form_entry("file");
    if (!prestored && !file)
        return 0;

    char param[1088];
    if (prestored) {
        snprintf(param, sizeof param, "%s & %s", "temp", cgiQueryString);
    } else if (row->upload == WEBREQ_UPLOAD_PART) {
        snprintf(param, sizeof param, "%s & %s", file->temp_path, cgiQueryString);
    } else {
        if (!place_upload(file, base_name))
            return 0;
        // The file now belongs to the handler: it must outlive the request.
        file->temp_path[0] = '\0';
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
