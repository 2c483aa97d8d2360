// Camera firmware upgrades relayed to the core daemon, which does the work:
// preparing the channels, starting from the image the web server placed or
// from a URL, reporting progress and stopping.

#include "modules/cameras/cameras.h"

#include "frontend/web_utils.h"
#include "json/kit.h"
#include "modules/cameras/wire_devices.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace cameras {

using namespace webjson;

namespace {

// Channels 0..15 of a '0'/'1' text: bit n for character n '1'.
uint64_t upgrade_mask(const char *text)
{
    uint64_t mask = 0;
    for (int n = 0; n < UPGRADE_CHANNELS && text[n] != '\0'; ++n)
        if (text[n] == '1')
            mask |= uint64_t{1} << n;
    return mask;
}

// The mask text of channels 0..15.
void upgrade_mask_text(uint64_t mask, char (&text)[UPGRADE_CHANNELS + 1])
{
    for (int n = 0; n < UPGRADE_CHANNELS; ++n)
        text[n] = (mask >> n) & 1u ? '1' : '0';
    text[UPGRADE_CHANNELS] = '\0';
}

} // namespace

// ---- /2078: prepare the channels for an upgrade ----

Answer on_cgi_prepare_ipc_upgrade(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return Answer::error(CGI_JSON);
    IpcUpgradePrepare req;
    memset(&req, 0, sizeof req);
    req.chn_mask = upgrade_mask(get_text(body.get(), "chnMask", ""));
    req.keep_mask = ~upgrade_mask(get_text(body.get(), "resetMask", ""));
    req.fileSize = get_int(body.get(), "fileSize");
    return exchange(3385, &req, sizeof req, CGI_JSON).answer;
}

int on_cgi_prepare_ipc_upgrade_cb(int count, const void *payload, uint32_t length)
{
    return reply_res(count, payload, length);
}

// ---- /2079: the uploaded image is in place; how far has each channel got? ----

Answer on_cgi_get_ipc_upgrade_status(const char *) { return exchange(3386, nullptr, 0, CGI_JSON).answer; }

int on_cgi_get_ipc_upgrade_status_cb(int count, const void *payload, uint32_t)
{
    if (count < 1)
        return ipc_reply_error(CGI_TEXT);
    IpcUpgradeStatus rec;
    memcpy(&rec, payload, sizeof rec);
    std::string text = "chnid=" + std::to_string(static_cast<int64_t>(rec.chn_mask)) + "\r\n";
    for (int n = 0; n < UPGRADE_CHANNELS; ++n)
        if ((rec.chn_mask >> n) & 1u)
            text += "status" + std::to_string(n) + "=" + std::to_string(rec.status[n]) + "\r\n";
    char mask[UPGRADE_CHANNELS + 1];
    upgrade_mask_text(rec.chn_mask, mask);
    text += std::string("chnMask=") + mask + "\r\n";
    // The page reads at most this much.
    if (text.size() > 2047)
        text.resize(2047);
    return ipc_reply_text(text.c_str());
}

// ---- /2080: start the upgrade ----

Answer on_cgi_start_ipc_upgrade(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return Answer::error(CGI_JSON);
    IpcUpgradeStart req;
    memset(&req, 0, sizeof req);
    json_object *channels = array_member(body.get(), "chnAry");
    for (size_t i = 0; i < array_length(channels); ++i) {
        json_object *entry = element(channels, i);
        if (!entry)
            continue;
        // A channel the mask cannot hold selects nothing.
        const int32_t channel = json_object_get_int(entry);
        if (valid_channel(channel))
            req.chn_mask |= uint64_t{1} << channel;
    }
    req.reset = get_int64(body.get(), "reset");
    copy_member_text(req.url, body.get(), "url", "");
    copy_text(req.path, IPC_UPGRADE_IMAGE);
    return exchange(3379, &req, sizeof req, CGI_JSON).answer;
}

int on_cgi_start_ipc_upgrade_cb(int count, const void *payload, uint32_t)
{
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    IpcUpgradeStatus rec;
    memcpy(&rec, payload, sizeof rec);
    JsonPtr out(json_object_new_object());
    add_int(out.get(), "chnid", static_cast<int32_t>(static_cast<uint32_t>(rec.chn_mask)));
    json_object *status = json_object_new_array();
    for (int n = 0; n < UPGRADE_CHANNELS; ++n)
        if ((rec.chn_mask >> n) & 1u)
            json_object_array_add(status, json_object_new_int(rec.status[n]));
    add_member(out.get(), "status", status);
    char mask[UPGRADE_CHANNELS + 1];
    upgrade_mask_text(rec.chn_mask, mask);
    add_text(out.get(), "chnMask", mask);
    return ipc_reply_json(out.get());
}

// ---- /2081: stop ----

Answer on_cgi_stop_ipc_upgrade(const char *param)
{
    // Nothing is answered either way; a body that is not JSON stops nothing.
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    int32_t stop = get_int(body.get(), "stop");
    ipc_notice(3390, stop);
    cgi_stop_ipc();
    return {};
}

// ---- /2082: the page's check that the upgrade requests are served ----

Answer on_cgi_check_ipc_upgrade(const char *param)
{
    if (!param)
        return Answer::error(CGI_TEXT);
    return Answer::text("CGI SUCCESS");
}

} // namespace cameras
