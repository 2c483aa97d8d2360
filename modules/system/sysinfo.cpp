// What the recorder is and its general settings: system information and
// uptime, host name and device id, the local display and audio outputs, log
// and picture retention, the weekly automatic restart and UPnP.

#include "modules/system/system.h"

#include "frontend/web_utils.h"
#include "json/fields.h"
#include "json/kit.h"
#include "modules/change.h"
#include "modules/common/stored_record.h"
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
    // Runs "uptime" with no arguments and asks the runner for at most 63 characters of its output.
    const char *const argv[] = {"uptime", nullptr};
    std::string out;
    run_command_output(argv, &out, 63);
    // Holds the text to 63 characters even if the runner returned more, so the searches below only
    // see that part.
    if (out.size() > 63)
        out.resize(63);
    // npos means no cut. Example: in "3:04,  2 users" the word "users" is at index 9, so the cut
    // is at 4 and "3:04" is kept. Without "users", the first 'l' anywhere in the text is used
    // instead, backing up two characters.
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

// Integer parameter from the settings store at QXDB_PATH, passing def as its fallback.
int param_int(const char *key, int def) { return get_param_int(QXDB_PATH, key, def); }

// The parameter text as copied into a 128-byte buffer, so a caller gets no more than fits there.
std::string param_text(const char *key, const char *def)
{
    char buf[128];
    get_param_value(QXDB_PATH, key, buf, sizeof buf, def);
    return buf;
}

// Rewrites the whole network record with only hostName replaced, so its other members keep their
// stored values. Both setters call this inside their StoreTransaction.
void store_host_name(const char *name)
{
    network_info net;
    read_network(QXDB_PATH, &net);
    copy_text(net.hostName, 128, name); // 127 characters at most
    write_network(QXDB_PATH, &net);
}

// The stored records the browser reads and writes member for member.
constexpr WireField kRetentionFields[] = {
    WIRE_MEMBER(disk_maintenance, logRetention, "logRetention", "logRetention"),
    WIRE_MEMBER(disk_maintenance, photoRetention, "photoRetention", "photoRetention"),
};
// Used by answer_stored for "/1016" and by change_stored_record for "/1017", with
// disk_maintenance's size checked by the static_assert below.
constexpr WireTable kRetentionTable = WIRE_TABLE(kRetentionFields, sizeof(disk_maintenance));
static_assert(wire_fields_fit(kRetentionTable));

// The five auto_restart members that "/1032" answers and "/1033" overwrites from the request.
constexpr WireField kAutoRestartFields[] = {
    WIRE_MEMBER(auto_restart, enable, "enable", "enable"),    WIRE_MEMBER(auto_restart, wday, "wday", "wday"),
    WIRE_MEMBER(auto_restart, hour, "hour", "hour"),          WIRE_MEMBER(auto_restart, minutes, "minutes", "minutes"),
    WIRE_MEMBER(auto_restart, seconds, "seconds", "seconds"),
};
constexpr WireTable kAutoRestartTable = WIRE_TABLE(kAutoRestartFields, sizeof(auto_restart));
static_assert(wire_fields_fit(kAutoRestartTable));

// "/1031" sets only the members it is given, so the table answers only.
constexpr WireField kUpnpFields[] = {
    WIRE_MEMBER(upnp_info, enable, "enable", "enable"),
    WIRE_MEMBER(upnp_info, type, "type", "type"),
    WIRE_MEMBER(upnp_info, external_http_port, "external_http_port", "external_http_port"),
    WIRE_MEMBER(upnp_info, http_status, "http_status", nullptr),
    WIRE_MEMBER(upnp_info, external_rtsp_port, "external_rtsp_port", "external_rtsp_port"),
    WIRE_MEMBER(upnp_info, rtsp_status, "rtsp_status", nullptr),
};
// Besides the members read from the record, "/1030" adds http_port and rtsp_port from the port
// record.
constexpr WireTable kUpnpTable = WIRE_TABLE(kUpnpFields, sizeof(upnp_info));
static_assert(wire_fields_fit(kUpnpTable));

// Stores an int as decimal text. Sixteen bytes hold any 32-bit value with its sign, such as
// "-2147483648" with its terminator.
void set_param_decimal(const char *key, int value)
{
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    set_param_value(QXDB_PATH, key, text);
}

// A stored record changed from the request's members in one transaction;
// the daemon hears of it only when the change was kept.
template <typename Rec>
Answer change_stored_record(json_object *req, int (*read)(const char *, Rec *), int (*write)(const char *, const Rec *),
                            const WireTable &table, int notice)
{
    {
        // Read, overwrite and write all happen under one transaction. If change_stored reports
        // failure, the empty Answer is returned and no notice is sent. The inner braces close the
        // transaction before the daemon is told.
        StoreTransaction tx(QXDB_PATH);
        Rec rec;
        read(QXDB_PATH, &rec);
        fields_from_json(req, &rec, table);
        write(QXDB_PATH, &rec);
        if (!change_stored(tx))
            return {};
    }
    // The notice carries no record, so the daemon has to read the stored change itself.
    ipc_notice(notice);
    cgi_stop_ipc();
    return Answer::text("OK");
}

} // namespace

// ---- system information ----

Answer on_get_system_info(const char *param)
{
    (void)param;
    // The 3400 reply is built by on_get_system_info_cb below, reached through
    // on_system_ipc_callback.
    return ipc_exchange(on_system_ipc_callback, SYS_INFO_CODE, nullptr, 0, CGI_JSON).answer;
}

int on_get_system_info_cb(int count, const void *payload, uint32_t length)
{
    // A reply without a record is answered with a JSON error rather than an object of zero values.
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    SysInfoReply rec;
    ipc_get_record(payload, length, 0, &rec);

    JsonPtr out(json_object_new_object());
    json_object *o = out.get();
    // hostName is always empty in this answer. The stored host name reaches the browser as
    // "hostname" in "/6080".
    add_text(o, "hostName", "");
    add_text_field(o, "deviceName", rec.deviceName);
    add_int(o, "deviceId", rec.deviceId);
    // "product" repeats deviceName, and "sncode" below repeats sn.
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
    // "resource" is a nested object filled from the same reply record through
    // kSysInfoResourceTable.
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

Answer on_set_system_info(const char *param)
{
    // hostName must be non-empty and deviceId must lie between 1 and 255.
    constexpr MemberRule kRules[] = {nonempty_text("hostName"), int_rule("deviceId", 1, 255)};
    JsonPtr req = parse_object(param);
    if (!members_ok(req.get(), kRules))
        return {};
    const int32_t id = get_int(req.get(), "deviceId");
    {
        StoreTransaction tx(QXDB_PATH);
        // Host name and device id are stored in one transaction. On failure the empty Answer is
        // returned and neither the device id notice nor the hostname change is sent.
        store_host_name(get_text(req.get(), "hostName", ""));
        set_param_decimal("deviceid", id);
        if (!change_stored(tx))
            return {};
    }
    // The daemon hears of the new id first, then of the "hostname" settings change.
    ipc_notice(SYS_DEVICE_ID_CODE, id);
    cgi_send_settings_changed("hostname", on_system_ipc_callback);
    cgi_stop_ipc();
    return Answer::text("OK");
}

// ---- display and general settings ----

Answer on_get_general_settings(const char *param)
{
    (void)param;
    // Both records are read without a transaction. Unset parameters fall back to the defaults
    // given here, such as deviceId 255 and hdmihotplug 1.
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
    return Answer::json(o);
}

Answer on_set_general_settings(const char *param)
{
    // The volume moves in steps of ten; a negative one is no volume either.
    static constexpr int32_t kVolumes[] = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
    // The rules check only the members listed. homologous, isHomologousChanged, audioStereo,
    // hdmihotplug and streamInfo are read below without a rule. deviceId is accepted from 0 to 256
    // here, against 1 to 255 in "/1012".
    constexpr MemberRule kRules[] = {
        scalar("mainResolution"),        int_rule("audioOutputOn", 0, 1), int_rule("hdmiAudioOn", 0, 1),
        scalar("subResolution"),         int_rule("wizardEnable", 0, 1),  present("hostname"),
        int_rule("deviceId", 0, 256),    int_rule("displayMode", 0, 1),   int_rule("subEnable", 0, 1),
        one_of("audioVolume", kVolumes),
    };
    JsonPtr req = parse_object(param);
    json_object *r = req.get();
    if (!members_ok(r, kRules))
        return {};

    // The request's subEnable is compared with the stored one but is never written into the
    // display record here.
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
        // The stored resolutions are kept so the daemon is told of new ones only when one of the
        // two actually changed, for example main 3 becoming 5.
        const int old_main = disp.mainResolution;
        const int old_sub = disp.subResolution;
        disp.mainResolution = get_int(r, "mainResolution");
        disp.audioOutputOn = get_int(r, "audioOutputOn");
        disp.audioVolume = get_int(r, "audioVolume");
        disp.audioStereo = get_int(r, "audioStereo");
        disp.hdmiAudioOn = get_int(r, "hdmiAudioOn");
        disp.subResolution = get_int(r, "subResolution");
        resolution_changed = disp.mainResolution != old_main || disp.subResolution != old_sub;
        // Only when the request sets isHomologousChanged are the homologous, quick_screen and
        // stored subEnable values touched.
        if (homologous_changed) {
            // Separate pictures on the two outputs (homologous 0) run the
            // quick screen on the sub output.
            const int quick = homologous == 0 ? 1 : 0;
            // Example: homologous 0 stores quick_screen "1" and sets subEnable to 1; homologous 1
            // stores "0" and sets subEnable to 0.
            set_param_int(QXDB_PATH, "homologous", homologous);
            set_param_decimal("quick_screen", quick);
            disp.subEnable = quick;
        }
        write_display(QXDB_PATH, &disp);
        // The sub output notice is wanted only when the request's subEnable differs from the
        // stored one, curControl is 0 and the layout did not change. Example: stored 0, request 1,
        // curControl 0 sends 1023 with 1.
        send_sub_enable = disp.subEnable != sub_enable && cur_control == 0 && !homologous_changed;

        store_host_name(get_text(r, "hostname", ""));
        set_param_decimal("deviceid", device_id);
        set_param_decimal("wizard_enable", get_int(r, "wizardEnable"));
        set_param_decimal("display_mode", get_int(r, "displayMode"));
        set_param_decimal("hdmihotplug", get_int(r, "hdmihotplug"));
        set_param_decimal("stream_information", get_int(r, "streamInfo"));
        if (!change_stored(tx))
            return {};
    }

    // All notices follow the closed transaction, so a failed store sends none of them.
    if (send_sub_enable) {
        const int32_t v = sub_enable;
        ipc_notice(SYS_SUB_OUTPUT_CODE, v);
    }
    ipc_notice(SYS_DEVICE_ID_CODE, device_id);
    cgi_send_settings_changed("hostname", on_system_ipc_callback);
    // The main output goes as output 0 and the sub output as output 1, followed by one 1015 notice
    // after both.
    if (resolution_changed) {
        const OutputResolution main_out{0, disp.mainResolution};
        const OutputResolution sub_out{1, disp.subResolution};
        ipc_notice(SYS_RESOLUTION_CODE, main_out);
        ipc_notice(SYS_RESOLUTION_CODE, sub_out);
        ipc_notice(SYS_RESOLUTION_DONE_CODE);
    }
    // The audio outputs are sent on every successful save, whether they changed or not.
    const AudioOutputs audio{disp.hdmiAudioOn, disp.audioOutputOn, disp.audioVolume};
    ipc_notice(SYS_AUDIO_CODE, audio);
    cgi_log_operation(LOG_SUB_SETTINGS, LOG_PARAM_GENERAL, 0, on_system_ipc_callback);
    cgi_stop_ipc();
    // A nonzero stored curControl makes the answer "SUB" instead of "OK".
    Answer answer = Answer::text(cur_control != 0 ? "SUB" : "OK");
    if (!homologous_changed)
        return answer;
    // The device restarts for the new output layout: the browser has its
    // answer first.
    return std::move(answer).then([] {
        ipc_notice(SYS_RESTART_CODE);
        cgi_stop_ipc();
    });
}

// ---- retention ----

Answer on_get_auto_maintenance(const char *param)
{
    (void)param;
    return answer_stored(read_disk_maintenance, kRetentionTable);
}

Answer on_set_auto_maintenance(const char *param)
{
    // Only these values pass; -1 is among them alongside 0 to 12 with gaps.
    static constexpr int32_t kRetentions[] = {-1, 0, 1, 2, 4, 6, 8, 10, 12};
    constexpr MemberRule kRules[] = {one_of("logRetention", kRetentions), one_of("photoRetention", kRetentions)};
    JsonPtr req = parse_object(param);
    if (!members_ok(req.get(), kRules))
        return {};
    // After the values are checked, the record is changed and SYS_RETENTION_CODE is sent only if
    // the store kept the change.
    return change_stored_record(req.get(), read_disk_maintenance, write_disk_maintenance, kRetentionTable,
                                SYS_RETENTION_CODE);
}

// ---- automatic restart ----

Answer on_get_auto_reboot(const char *param)
{
    (void)param;
    return answer_stored(read_auto_restart, kAutoRestartTable);
}

// Any JSON object is accepted here; no member rules are applied before its members are copied into
// the record.
Answer on_set_auto_reboot(const char *param)
{
    JsonPtr req = parse_object(param);
    if (!req)
        return {};
    return change_stored_record(req.get(), read_auto_restart, write_auto_restart, kAutoRestartTable,
                                SYS_AUTO_RESTART_CODE);
}

// ---- UPnP ----

Answer on_get_upnp(const char *param)
{
    (void)param;
    // Both records are read, and the UPnP members plus the two local ports are answered together.
    upnp_info upnp;
    read_upnp(QXDB_PATH, &upnp);
    port_info ports;
    read_port(QXDB_PATH, &ports);
    JsonPtr out(json_object_new_object());
    json_object *o = out.get();
    fields_to_json(o, &upnp, sizeof upnp, kUpnpTable);
    add_int(o, "http_port", ports.httpPort);
    add_int(o, "rtsp_port", ports.rtspPort);
    return Answer::json(o);
}

Answer on_set_upnp(const char *param)
{
    JsonPtr req = parse_object(param);
    if (!req)
        return {};
    upnp_info upnp;
    read_upnp(QXDB_PATH, &upnp);
    // Only members present in the request overwrite the stored values; absent ones keep what was
    // read.
    present_fields_from_json(req.get(), &upnp, kUpnpTable);
    // The daemon stores the record.
    ipc_notice(SYS_UPNP_CODE, upnp);
    // Nothing is written to the store here.
    cgi_stop_ipc();
    return Answer::text("OK");
}

Answer on_clear_qxfs_dbup(const char *param)
{
    (void)param;
    // Resets the flag that on_get_system_info_cb reports as "qxfsDbup". No daemon message is sent.
    set_param_int(QXDB_PATH, "qxfs_dbup", 0);
    return Answer::text("OK");
}
