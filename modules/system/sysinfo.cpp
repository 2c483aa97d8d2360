// What the recorder is and its general settings: system information and
// uptime, host name and device id, the local display and audio outputs, log
// and picture retention, the weekly automatic restart and UPnP.

#include "modules/system/system.h"

#include "frontend/web_utils.h"
#include "json/fields.h"
#include "json/kit.h"
#include "modules/change.h"
#include "modules/system/info_wire.h"
#include "platform/runner.h"
#include "store/records/network.h"
#include "store/records/sysinfo.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace webjson;

namespace {

// "uptime" as the device prints it, shortened to the time the device has
// run: the user count and load averages are cut off. A cut that would fall
// before the start of the text leaves it empty.
std::string read_uptime()
{
    const char *const argv[] = {"uptime", nullptr};
    std::string out;
    run_command_output(argv, &out, 63);
    if (out.size() > 63)
        out.resize(63);
    size_t cut = std::string::npos;
    const size_t users = out.find("users");
    if (users != std::string::npos)
        cut = users >= 5 ? users - 5 : 0;
    else if (const size_t l = out.find('l'); l != std::string::npos)
        cut = l >= 2 ? l - 2 : 0;
    if (cut != std::string::npos)
        out.resize(cut);
    return out;
}

int param_int(const char *key, int def) { return get_param_int(QXDB_PATH, key, def); }

std::string param_text(const char *key, const char *def)
{
    char buf[128];
    get_param_value(QXDB_PATH, key, buf, sizeof buf, def);
    return buf;
}

void store_host_name(const char *name)
{
    network_info net;
    read_network(QXDB_PATH, &net);
    copy_text(net.hostName, 128, name); // 127 characters at most
    write_network(QXDB_PATH, &net);
}

void set_param_decimal(const char *key, int value)
{
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    set_param_value(QXDB_PATH, key, text);
}

} // namespace

// ---- system information ----

int on_get_system_info(const char *param)
{
    (void)param;
    ipc_exchange(on_system_ipc_callback, SYS_INFO_CODE, nullptr, 0, CGI_JSON);
    return 0;
}

int on_get_system_info_cb(int count, const void *payload, uint32_t length)
{
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    SysInfoReply rec;
    ipc_get_record(payload, length, 0, &rec);

    JsonPtr out(json_object_new_object());
    json_object *o = out.get();
    add_text(o, "hostName", "");
    add_text_field(o, "deviceName", rec.deviceName);
    add_int(o, "deviceId", rec.deviceId);
    add_text_field(o, "product", rec.deviceName);
    add_text_field(o, "hwver", rec.hwver);
    add_text_field(o, "software", rec.software);
    add_int(o, "oemversion", rec.oemversion);
    add_text_field(o, "sn", rec.sn);
    add_text_field(o, "prefix", rec.prefix);
    add_text(o, "pluginVersion", param_text("plugin_version", "1.0").c_str());
    add_text(o, "mpluginVersion", param_text("mplugin_version", "1.0").c_str());
    add_text_field(o, "macAddress", rec.macAddress);
    add_int(o, "qxddns", rec.qxddns);
    add_text(o, "uptime", read_uptime().c_str());
    add_text_field(o, "sncode", rec.sn);
    json_object *resource = json_object_new_object();
    fields_to_json(resource, &rec, sizeof rec, kSysInfoResourceTable);
    add_member(o, "resource", resource);
    add_int(o, "qxfsDbup", param_int("qxfs_dbup", 0));
    add_int(o, "transProtocol", param_int("transport_protocol", 0));
    add_int(o, "streamInfo", param_int("stream_information", 0));
    add_int(o, "oemonlineupdate", param_int("oemupdateonline", 0));
    add_text(o, "company", param_text("company", "Quorvex").c_str());
    add_int(o, "isSupportTalk", rec.isSupportTalk);
    return ipc_reply_json(o);
}

int on_set_system_info(const char *param)
{
    JsonPtr req = parse_object(param);
    if (!req || !is_nonempty_text(member(req.get(), "hostName")) || !int_in(req.get(), "deviceId", 1, 255))
        return 0;
    const int32_t id = get_int(req.get(), "deviceId");
    {
        StoreTransaction tx(QXDB_PATH);
        store_host_name(get_text(req.get(), "hostName", ""));
        set_param_decimal("deviceid", id);
        if (!change_stored(tx))
            return 0;
    }
    ipc_notice(SYS_DEVICE_ID_CODE, id);
    cgi_send_settings_changed("hostname", on_system_ipc_callback);
    cgi_stop_ipc();
    cgi_writeback_webserver(CGI_TEXT, "OK");
    return 0;
}

// ---- display and general settings ----

int on_get_general_settings(const char *param)
{
    (void)param;
    display_info disp;
    read_display(QXDB_PATH, &disp);
    network_info net;
    read_network(QXDB_PATH, &net);

    JsonPtr out(json_object_new_object());
    json_object *o = out.get();
    add_int(o, "displayMode", param_int("display_mode", 0));
    add_int(o, "hdmihotplug", param_int("hdmihotplug", 1));
    add_int(o, "mainResolution", disp.mainResolution);
    add_int(o, "hdmiAudioOn", disp.hdmiAudioOn);
    add_int(o, "homologous", param_int("homologous", 1));
    add_int(o, "curControl", disp.curControl);
    add_int(o, "subEnable", disp.subEnable);
    add_int(o, "subResolution", disp.subResolution);
    add_int(o, "audioOutputOn", disp.audioOutputOn);
    add_int(o, "audioVolume", disp.audioVolume);
    add_int(o, "deviceId", param_int("deviceid", 255));
    add_text_field(o, "hostname", net.hostName);
    add_int(o, "wizardEnable", param_int("wizard_enable", 0));
    cgi_answer_json(o);
    return 0;
}

int on_set_general_settings(const char *param)
{
    JsonPtr req = parse_object(param);
    json_object *r = req.get();
    if (!r || !has_scalar(r, "mainResolution") || !int_in(r, "audioOutputOn", 0, 1) ||
        !int_in(r, "hdmiAudioOn", 0, 1) || !has_scalar(r, "subResolution") || !int_in(r, "wizardEnable", 0, 1) ||
        !has(r, "hostname") || !int_in(r, "deviceId", 0, 256) || !int_in(r, "displayMode", 0, 1) ||
        !int_in(r, "subEnable", 0, 1))
        return 0;
    // A negative volume is no volume either.
    const int volume = get_int(r, "audioVolume");
    if (!has(r, "audioVolume") || volume < 0 || volume > 100 || volume % 10 != 0)
        return 0;

    const int sub_enable = get_int(r, "subEnable");
    const int homologous = get_int(r, "homologous");
    const bool homologous_changed = get_int(r, "isHomologousChanged") != 0;
    const int32_t device_id = get_int(r, "deviceId");

    display_info disp;
    int cur_control = 0;
    bool resolution_changed = false;
    bool send_sub_enable = false;
    {
        StoreTransaction tx(QXDB_PATH);
        read_display(QXDB_PATH, &disp);
        cur_control = disp.curControl;
        const int old_main = disp.mainResolution;
        const int old_sub = disp.subResolution;
        disp.mainResolution = get_int(r, "mainResolution");
        disp.audioOutputOn = get_int(r, "audioOutputOn");
        disp.audioVolume = volume;
        disp.audioStereo = get_int(r, "audioStereo");
        disp.hdmiAudioOn = get_int(r, "hdmiAudioOn");
        disp.subResolution = get_int(r, "subResolution");
        resolution_changed = disp.mainResolution != old_main || disp.subResolution != old_sub;
        if (homologous_changed) {
            // Separate pictures on the two outputs (homologous 0) run the
            // quick screen on the sub output.
            const int quick = homologous == 0 ? 1 : 0;
            set_param_int(QXDB_PATH, "homologous", homologous);
            set_param_decimal("quick_screen", quick);
            disp.subEnable = quick;
        }
        write_display(QXDB_PATH, &disp);
        send_sub_enable = disp.subEnable != sub_enable && cur_control == 0 && !homologous_changed;

        store_host_name(get_text(r, "hostname", ""));
        set_param_decimal("deviceid", device_id);
        set_param_decimal("wizard_enable", get_int(r, "wizardEnable"));
        set_param_decimal("display_mode", get_int(r, "displayMode"));
        set_param_decimal("hdmihotplug", get_int(r, "hdmihotplug"));
        set_param_decimal("stream_information", get_int(r, "streamInfo"));
        if (!change_stored(tx))
            return 0;
    }

    if (send_sub_enable) {
        const int32_t v = sub_enable;
        ipc_notice(SYS_SUB_OUTPUT_CODE, v);
    }
    ipc_notice(SYS_DEVICE_ID_CODE, device_id);
    cgi_send_settings_changed("hostname", on_system_ipc_callback);
    if (resolution_changed) {
        const OutputResolution main_out{0, disp.mainResolution};
        const OutputResolution sub_out{1, disp.subResolution};
        ipc_notice(SYS_RESOLUTION_CODE, main_out);
        ipc_notice(SYS_RESOLUTION_CODE, sub_out);
        ipc_notice(SYS_RESOLUTION_DONE_CODE);
    }
    const AudioOutputs audio{disp.hdmiAudioOn, disp.audioOutputOn, disp.audioVolume};
    ipc_notice(SYS_AUDIO_CODE, audio);
    cgi_log_operation(204, 913, 0, on_system_ipc_callback);
    cgi_stop_ipc();
    cgi_writeback_webserver(CGI_TEXT, cur_control != 0 ? "SUB" : "OK");
    if (homologous_changed) {
        ipc_notice(SYS_RESTART_CODE);
        cgi_stop_ipc();
    }
    return 0;
}

// ---- retention ----

int on_get_auto_maintenance(const char *param)
{
    (void)param;
    disk_maintenance rec;
    read_disk_maintenance(QXDB_PATH, &rec);
    JsonPtr out(json_object_new_object());
    add_int(out.get(), "logRetention", rec.logRetention);
    add_int(out.get(), "photoRetention", rec.photoRetention);
    cgi_answer_json(out.get());
    return 0;
}

int on_set_auto_maintenance(const char *param)
{
    static const int allowed[] = {-1, 0, 1, 2, 4, 6, 8, 10, 12};
    auto valid = [](json_object *req, const char *key) {
        if (!has(req, key))
            return false;
        const int v = get_int(req, key);
        for (int a : allowed)
            if (v == a)
                return true;
        return false;
    };
    JsonPtr req = parse_object(param);
    if (!req || !valid(req.get(), "logRetention") || !valid(req.get(), "photoRetention"))
        return 0;
    {
        StoreTransaction tx(QXDB_PATH);
        disk_maintenance rec;
        read_disk_maintenance(QXDB_PATH, &rec);
        rec.logRetention = get_int(req.get(), "logRetention");
        rec.photoRetention = get_int(req.get(), "photoRetention");
        write_disk_maintenance(QXDB_PATH, &rec);
        if (!change_stored(tx))
            return 0;
    }
    ipc_notice(SYS_RETENTION_CODE);
    cgi_stop_ipc();
    cgi_writeback_webserver(CGI_TEXT, "OK");
    return 0;
}

// ---- automatic restart ----

int on_get_auto_reboot(const char *param)
{
    (void)param;
    auto_restart rec;
    read_auto_restart(QXDB_PATH, &rec);
    JsonPtr out(json_object_new_object());
    add_int(out.get(), "enable", rec.enable);
    add_int(out.get(), "wday", rec.wday);
    add_int(out.get(), "hour", rec.hour);
    add_int(out.get(), "minutes", rec.minutes);
    add_int(out.get(), "seconds", rec.seconds);
    cgi_answer_json(out.get());
    return 0;
}

int on_set_auto_reboot(const char *param)
{
    JsonPtr req = parse_object(param);
    if (!req)
        return 0;
    {
        StoreTransaction tx(QXDB_PATH);
        auto_restart rec;
        read_auto_restart(QXDB_PATH, &rec);
        rec.enable = get_int(req.get(), "enable");
        rec.wday = get_int(req.get(), "wday");
        rec.hour = get_int(req.get(), "hour");
        rec.minutes = get_int(req.get(), "minutes");
        rec.seconds = get_int(req.get(), "seconds");
        write_auto_restart(QXDB_PATH, &rec);
        if (!change_stored(tx))
            return 0;
    }
    ipc_notice(SYS_AUTO_RESTART_CODE);
    cgi_stop_ipc();
    cgi_writeback_webserver(CGI_TEXT, "OK");
    return 0;
}

// ---- UPnP ----

int on_get_upnp(const char *param)
{
    (void)param;
    upnp_info upnp;
    read_upnp(QXDB_PATH, &upnp);
    port_info ports;
    read_port(QXDB_PATH, &ports);
    JsonPtr out(json_object_new_object());
    json_object *o = out.get();
    add_int(o, "enable", upnp.enable);
    add_int(o, "type", upnp.type);
    add_int(o, "external_http_port", upnp.external_http_port);
    add_int(o, "http_status", upnp.http_status);
    add_int(o, "external_rtsp_port", upnp.external_rtsp_port);
    add_int(o, "rtsp_status", upnp.rtsp_status);
    add_int(o, "http_port", ports.httpPort);
    add_int(o, "rtsp_port", ports.rtspPort);
    cgi_answer_json(o);
    return 0;
}

int on_set_upnp(const char *param)
{
    JsonPtr req = parse_object(param);
    if (!req)
        return 0;
    upnp_info upnp;
    read_upnp(QXDB_PATH, &upnp);
    json_object *r = req.get();
    if (has(r, "enable"))
        upnp.enable = get_int(r, "enable");
    if (has(r, "type"))
        upnp.type = get_int(r, "type");
    if (has(r, "external_http_port"))
        upnp.external_http_port = get_int(r, "external_http_port");
    if (has(r, "external_rtsp_port"))
        upnp.external_rtsp_port = get_int(r, "external_rtsp_port");
    // The daemon stores the record.
    ipc_notice(SYS_UPNP_CODE, upnp);
    cgi_stop_ipc();
    cgi_writeback_webserver(CGI_TEXT, "OK");
    return 0;
}

int on_clear_qxfs_dbup(const char *param)
{
    (void)param;
    set_param_int(QXDB_PATH, "qxfs_dbup", 0);
    cgi_writeback_webserver(CGI_TEXT, "OK");
    return 0;
}
