#pragma once
// Module 6, recording: holidays, record schedules and modes, and the
// recording options of each channel.

#include "daemon/ipc.h"
#include "platform/qxsocket.h"

#include <cstdint>

namespace records {

// The module's one reply callback (its reply table is in module.cpp).
void on_record_ipc_callback(void *context, const QxMsgHeader *header, const void *payload);

// Holidays (holidays.cpp).
Answer on_get_holiday_info(const char *param); // /6030
Answer on_set_holiday_info(const char *param); // /6031

// Record schedules and modes (schedules.cpp).
Answer on_get_record_info(const char *param);  // /6040
Answer on_set_record_info(const char *param);  // /6041
Answer on_get_record_modes(const char *param); // /6042
Answer on_set_record_modes(const char *param); // /6043

// Recording options, ANR and streams (options.cpp).
Answer on_get_record_options(const char *param);                             // /6044
Answer on_set_record_options(const char *param);                             // /6045
Answer on_get_anr_support(const char *param);                                // /6046
Answer on_get_stream_lists(const char *param);                               // /6047
int on_set_anr_cb(int count, const void *payload, uint32_t length);          // 7285
int on_get_anr_support_cb(int count, const void *payload, uint32_t length);  // 7286
int on_get_stream_lists_cb(int count, const void *payload, uint32_t length); // 8218

// The channel of a GET-style request: its leading number, as atoi reads it
// (blanks, sign, digits); -1 when outside 0..63.
int channel_param(const char *param);

} // namespace records
