// Factory quick settings: SSH, automatic local log-in, the setup wizard,
// the recording mode of every channel and a camera's address in one step.
// A text that is not JSON changes nothing and gets no answer.

#include "modules/quick/quick.h"

#include "frontend/web_utils.h"
#include "json/kit.h"
#include "modules/change.h"
#include "store/records/cameras.h"
#include "store/records/network.h"
#include "store/records/record_schedules.h"
#include "store/store.h"

#include <cstdint>

using namespace webjson;

namespace {

// A setting kept as one parameter, taken from the request's member as is.
Answer store_param(const char *param, const char *member, const char *key)
{
    JsonPtr req = parse_object(param);
    if (!req)
        return {};
    if (set_param_int(QXDB_PATH, key, get_int(req.get(), member)) != 0)
        return {};
    return Answer::text("OK");
}

} // namespace

Answer on_set_ssh_enable(const char *param)
{
    JsonPtr req = parse_object(param);
    if (!req)
        return {};
    {
        StoreTransaction tx(QXDB_PATH);
        port_info ports;
        read_port(QXDB_PATH, &ports);
        ports.enableSsh = get_int(req.get(), "sshEnable");
        write_port(QXDB_PATH, &ports);
        if (!change_stored(tx))
            return {};
    }
    cgi_send_settings_changed("more", on_aging_callback);
    cgi_stop_ipc();
    return Answer::text("OK");
}

Answer on_set_auto_login(const char *param) { return store_param(param, "autoLoginEnable", "local_auth_enable"); }

Answer on_set_record_mode_all(const char *param)
{
    JsonPtr req = parse_object(param);
    json_object *r = req.get();
    // The record rows hold modes 0..2 only; anything else would be stored
    // for every channel at once.
    constexpr MemberRule kRules[] = {int_rule("recordMode", 0, QUICK_MAX_RECORD_MODE)};
    if (!members_ok(r, kRules))
        return {};
    const int32_t mode = get_int(r, "recordMode");
    {
        StoreTransaction tx(QXDB_PATH);
        record stored[RECORD_CHANNEL_NUM];
        int count = 0;
        read_records(QXDB_PATH, stored, &count);
        // Every channel gets the mode, including one whose row is missing.
        record all[RECORD_CHANNEL_NUM] = {};
        for (int i = 0; i < RECORD_CHANNEL_NUM; ++i)
            all[i].id = i;
        for (int k = 0; k < count; ++k)
            if (stored[k].id >= 0 && stored[k].id < RECORD_CHANNEL_NUM)
                all[stored[k].id] = stored[k];
        for (record &rec : all)
            rec.mode = mode;
        write_records(QXDB_PATH, all, RECORD_CHANNEL_NUM, UINT32_MAX, UINT32_MAX);
        if (!change_stored(tx))
            return {};
    }
    for (int32_t channel = 0; channel < RECORD_CHANNEL_NUM; ++channel)
        ipc_notice(QUICK_RECORD_MODE_CODE, channel);
    cgi_stop_ipc();
    return Answer::text("OK");
}

Answer on_set_wizard_enable(const char *param) { return store_param(param, "wizardEnable", "wizard_enable"); }

Answer on_set_camera_quick(const char *param)
{
    JsonPtr req = parse_object(param);
    json_object *r = req.get();
    // Camera rows are 0..63: a 64th would be read as a cleared row and
    // written over camera 0.
    constexpr MemberRule kRules[] = {
        int_rule("id", 0, CAMERA_CHANNEL_NUM - 1),
        int_rule("enable", 0, 1),
        nonempty_text("ipAddr"),
        not_negative("managePort"),
    };
    if (!members_ok(r, kRules))
        return {};
    const int32_t id = get_int(r, "id");
    const int enable = get_int(r, "enable");
    {
        StoreTransaction tx(QXDB_PATH);
        camera rec;
        read_camera(QXDB_PATH, &rec, id);
        rec.enable = enable;
        copy_member_text(rec.ipAddr, r, "ipAddr", "");
        rec.managePort = get_int(r, "managePort");
        copy_member_text(rec.userName, r, "userName", NULL_TEXT);
        copy_member_text(rec.password, r, "password", NULL_TEXT);
        rec.camProtocol = 0; // ONVIF
        write_camera(QXDB_PATH, &rec);
        if (!change_stored(tx))
            return {};
    }
    ipc_notice(enable ? QUICK_CAMERA_ENABLED_CODE : QUICK_CAMERA_DISABLED_CODE, id);
    cgi_stop_ipc();
    return Answer::text("OK");
}
