#pragma once
// Module 2, alarms: the recorder's and the cameras' alarm inputs and
// outputs. Handlers, reply handlers and what their source files share.

#include "daemon/ipc.h"
#include "json/kit.h"
#include "modules/alarms/wire.h"
#include "platform/qxsocket.h"
#include "store/codecs.h"
#include "store/records/alarms.h"

#include <cstdint>
#include <cstring>

namespace alarms {

// The module's one reply callback (its reply table is in module.cpp).
void on_alarm_ipc_callback(void *context, const QxMsgHeader *header, const void *payload);

// Recorder alarm outputs and camera alarm outputs (outputs.cpp).
Answer on_get_alarm_outs(const char *param);                                  // /6020
Answer on_get_alarm_out(const char *param);                                   // /6021
Answer on_set_alarm_out(const char *param);                                   // /6022
Answer on_switch_alarm_out(const char *param);                                // /6023
Answer on_get_all_alarmout_names(const char *param);                          // /6032
Answer on_get_camera_alarm_output(const char *param);                         // /6028
Answer on_set_camera_alarm_output(const char *param);                         // /6029
Answer on_switch_camera_alarm_out(const char *param);                         // /6033
int on_get_ipc_alarm_out_cb(int count, const void *payload, uint32_t length); // 8296

// Recorder alarm inputs (inputs.cpp).
Answer on_get_alarm_ins(const char *param);         // /6060
Answer on_get_alarm_in(const char *param);          // /6061
Answer on_set_alarm_in(const char *param);          // /6062
Answer on_set_alarm_in_name(const char *param);     // /6063
Answer on_set_alarm_in_basic(const char *param);    // /6064
Answer on_get_nvr_alarm_input(const char *param);   // /6026
Answer on_set_nvr_alarm_input(const char *param);   // /6027
Answer on_get_all_alarmin_names(const char *param); // /6034

// Camera alarm inputs (camera_inputs.cpp).
Answer on_get_camera_alarm_input(const char *param);                         // /6024
Answer on_set_camera_alarm_input(const char *param);                         // /6025
int on_get_ipc_alarm_in_cb(int count, const void *payload, uint32_t length); // 8298

// ---- shared by the handlers ----

// Channels 0..31 of a channel string: the 32-bit mask the daemon reads.
inline int32_t channel_text_mask(const char *text, size_t width)
{
    uint32_t mask = 0;
    for (size_t i = 0; i < 32 && i < width && text[i]; ++i)
        if (text[i] == '1')
            mask |= 1u << i;
    return static_cast<int32_t>(mask);
}

// The integer members of an action set that are present replace their
// fields; true when one was present. Shared by the recorder's inputs and
// the cameras', whose record has no e-mail switch and no snapshot channels.
template <typename R>
bool apply_action_fields(json_object *dialog, int channel, R &rec)
{
    using webjson::get_int;
    using webjson::has;
    bool changed = false;
    event_chn_alarmout pair[2];
    for (int i = 0; i < 2; ++i) {
        pair[i] = {};
        webjson::copy_text(pair[i].text, rec.triChnAlarms[i]);
    }
    if (get_event_chn_alarmout_by_object(channel, dialog, "triChnAlarms", pair) == 0) {
        for (int i = 0; i < 2; ++i)
            webjson::copy_text(rec.triChnAlarms[i], pair[i].text);
        changed = true;
    }
    auto take = [&](const char *key, int32_t &field) {
        if (!has(dialog, key))
            return false;
        field = get_int(dialog, key);
        changed = true;
        return true;
    };
    auto take_text = [&](const char *key, char(&field)[ALARM_CHANNEL_TEXT]) {
        if (!has(dialog, key))
            return false;
        webjson::copy_member_text(field, dialog, key, "");
        changed = true;
        return true;
    };
    take("triAlarms", rec.triAlarms);
    if (take("interval", rec.interval))
        rec.enable = 2;
    take("audioId", rec.audioId);
    if constexpr (requires { rec.email_enable; }) {
        if (take("email_interval", rec.email_interval))
            rec.email_enable = 2;
    } else {
        take("email_interval", rec.email_interval);
    }
    take("email_pic_enable", rec.email_pic_enable);
    take_text("tri_channels_pic", rec.tri_channels_pic);
    take("ptz_interval", rec.ptz_interval);
    take("alarmout_interval", rec.alarmout_interval);
    take("white_interval", rec.white_interval);
    take("http_notification_interval", rec.http_notification_interval);
    if (take_text("triChannels", rec.triChannels))
        rec.chn_mask = channel_text_mask(rec.triChannels, ALARM_CHANNEL_TEXT);
    if constexpr (requires { rec.triSnapshot; })
        take_text("triSnapshot", rec.triSnapshot);
    return changed;
}

// "ptzParams" with the "ptzChnId" and "ptzType" that say where it goes:
// true when PTZ actions were stored. Without either of them there is no
// place to store them (read as 0 they would replace input 0's actions).
inline bool store_ptz_params(json_object *dialog)
{
    json_object *array = webjson::member(dialog, "ptzParams");
    if (!array || !webjson::has(dialog, "ptzChnId") || !webjson::has(dialog, "ptzType"))
        return false;
    return set_ptz_params_by_json(webjson::get_int(dialog, "ptzChnId"), webjson::get_int(dialog, "ptzType"), array) ==
           1;
}

} // namespace alarms
