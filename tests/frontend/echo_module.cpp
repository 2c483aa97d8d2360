// A test build of the front end: the real intake and registry with one
// module whose handler echoes what reached it, so the intake can be checked
// through a real CGI process without any real handler.

#include "frontend/cgi.h"
#include "frontend/dispatchreq.h"
#include "frontend/web_utils.h"
#include "platform/paths.h"

#include <string>
#include <unistd.h>

static Answer echo_handler(const char *param)
{
    std::string out = "param=[";
    out += param ? param : "(none)";
    out += "]\n";
    for (FormEntry *e = cgi_form_entries(); e; e = e->next) {
        out += "entry name=[" + std::string(e->name) + "] len=" + std::to_string(e->value_length) + " file=[" +
               e->file_name + "] type=[" + e->content_type + "] temp=[" + e->temp_path + "]";
        if (!e->file_name[0])
            out += " value=[" + std::string(e->value) + "]";
        else if (e->temp_path[0])
            out += access(dev_path(e->temp_path).c_str(), F_OK) == 0 ? " exists" : " missing";
        out += "\n";
    }
    // What the intake left unread on standard input.
    size_t rest = 0;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, stdin)) > 0)
        rest += n;
    out += "unread=" + std::to_string(rest) + "\n";
    return Answer::text(out);
}

// The upload kinds of the device's own requests, and two names that only
// this table gives a kind, so that intake is seen to follow the row.
static const WebReqRow echo_table[] = {
    {"/echo", echo_handler},
    {"/json", echo_handler},
    {"/1008", echo_handler},
    {"/1019", echo_handler, WEBREQ_UPLOAD_PART},
    {"/oem", echo_handler, WEBREQ_UPLOAD_PART},
    {"/1010", echo_handler, WEBREQ_UPLOAD_UNREAD},
    {"/6082", echo_handler, WEBREQ_UPLOAD_PRESTORED},
    {"/2079", echo_handler, WEBREQ_UPLOAD_PRESTORED},
    {"/1009", echo_handler},
    {"/1020", echo_handler},
    {"/part", echo_handler, WEBREQ_UPLOAD_PART},
    {"/unread", echo_handler, WEBREQ_UPLOAD_UNREAD},
};
WEBREQ_MODULE(1, echo_table)
