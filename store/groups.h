#pragma once
// Which group file holds a family's table, known while compiling: every
// family carries its group (StoreFamily::group), so a store's open works
// out its schema stamp without looking any family up.
//
// Families read together by one request share a group; a group stays small
// enough that reading its schema costs a request little. A family not
// listed (a tool's or a test's) goes to the "other" group. Moving a family
// to another group changes the stamp, and the next open moves its table.
// The "settings" group holds the parameters, schedules and defaults' hashes.

#include <cstddef>

inline constexpr const char *kStoreGroups[] = {"users",  "network", "system", "cameras",
                                               "alarms", "events",  "other",  "settings"};
inline constexpr int kStoreOtherGroup = 6;
inline constexpr int kStoreSettingsGroup = 7;

struct StoreGroupOf {
    const char *family;
    int group;
};
inline constexpr StoreGroupOf kStoreGroupOf[] = {
    {"access_filter", 1},
    {"alarm_audio_file", 4},
    {"alarm_chnIn_event", 4},
    {"alarm_chnIn_event_name", 4},
    {"alarm_chnOut_event_name", 4},
    {"alarm_in", 4},
    {"alarm_out", 4},
    {"anpr_event", 5},
    {"auto_restart", 2},
    {"camera", 3},
    {"cameraio", 4},
    {"ddns", 1},
    {"device", 2},
    {"disk", 2},
    {"disk_group", 2},
    {"disk_maintenance", 2},
    {"display", 2},
    {"email", 1},
    {"esata_auto_backup", 2},
    {"except_http_notification_params", 4},
    {"exposure", 3},
    {"face_event", 5},
    {"holiday", 2},
    {"http_notification_params", 4},
    {"ipc_model", 3},
    {"ipc_protocol", 3},
    {"motion", 5},
    {"multicast", 1},
    {"network", 1},
    {"osd", 3},
    {"p2p_info", 1},
    {"peoplecnt_event", 5},
    {"peoplecnt_report", 5},
    {"peoplecnt_settings", 5},
    {"port", 1},
    {"pos_event", 5},
    {"pos_setting", 5},
    {"pppoe", 1},
    {"privacy_mask", 3},
    {"ptz_params", 4},
    {"ptz_port", 3},
    {"ptz_speed", 3},
    {"ptz_tour", 3},
    {"push_msg_event", 1},
    {"push_msg_nvr_event", 1},
    {"record", 2},
    {"regional_pcnt_event", 5},
    {"smart_event", 5},
    {"snapshot", 4},
    {"snmp", 1},
    {"ssl_params", 1},
    {"time", 1},
    {"trigger_alarm", 4},
    {"upnp", 1},
    {"user", 0},
    {"video_loss", 5},
    {"volumedetect", 4},
    {"whiteled_params", 4},
};

constexpr int store_text_order(const char *a, const char *b)
{
    while (*a && *a == *b)
        ++a, ++b;
    return (unsigned char)*a - (unsigned char)*b;
}

constexpr bool store_groups_sorted()
{
    for (size_t i = 1; i < sizeof kStoreGroupOf / sizeof kStoreGroupOf[0]; ++i)
        if (store_text_order(kStoreGroupOf[i - 1].family, kStoreGroupOf[i].family) >= 0)
            return false;
    return true;
}
static_assert(store_groups_sorted(), "kStoreGroupOf must stay sorted by family name");

// The group of a family's table name.
constexpr int store_group_of(const char *family)
{
    size_t lo = 0, hi = sizeof kStoreGroupOf / sizeof kStoreGroupOf[0];
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        int c = store_text_order(kStoreGroupOf[mid].family, family);
        if (c == 0)
            return kStoreGroupOf[mid].group;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return kStoreOtherGroup;
}
static_assert(store_group_of("user") == 0 && store_group_of("no such family") == kStoreOtherGroup);
