/*
 * Declares the playback module's two kinds of handler: request handlers, which take a request's
 * parameter text and return an Answer, and reply handlers, which take a record count, the reply
 * payload and its length and return an int. Each request handler sends a numbered request through
 * exchange, and the replies of every exchange come to on_stream_callback, the one callback they
 * all share. The trailing numbers pair each request handler with its path and each reply handler
 * with the reply codes it serves; search.cpp, for example, sends 1159 for /4000 and reads the 6159
 * records in on_search_record_cb.
 */
#pragma once
// Module 9, playback: recording search, playback sessions and their
// controls, live streams, picture colours, stream addresses and the
// recording download.

#include "daemon/ipc.h"
#include "platform/qxsocket.h"

#include <cstdint>

namespace playback {

// The module's one reply callback (its reply table is in module.cpp).
void on_stream_callback(void *context, const QxMsgHeader *header, const void *payload);

// Always passes on_stream_callback, so no handler can pick its own callback. context travels with
// the exchange, and search.cpp's reply handlers read it back with ipc_exchange_context_as and test
// it for null, because most callers leave the default. search.cpp also compares the returned done
// against the OPEN_OK that its reply handlers return.
inline IpcOutcome exchange(int code, const void *payload, int length, int kind, void *context = nullptr)
{
    return ipc_exchange(on_stream_callback, code, payload, length, kind, context);
}

// The playback and live requests take channels 0 to 15.
inline bool valid_live_channel(int32_t channel) { return channel >= 0 && channel < 16; }
// A number from the leading characters of a parameter text (blanks, sign,
// digits); 0 without digits; clamped to the int32 range.
int32_t leading_int(const char *text);

// Search and sessions (search.cpp).
Answer on_get_record_search(const char *param);                               // /4000
Answer on_get_record_search_page(const char *param);                          // /4023
Answer on_start_playback(const char *param);                                  // /4001
Answer on_start_playback_mask(const char *param);                             // /4020
Answer on_get_playback_time(const char *param);                               // /4002
// One handler serves both reply codes, so a search and its later pages answer in the same JSON
// shape.
int on_search_record_cb(int count, const void *payload, uint32_t length);     // 6159, 6161
int on_start_playback_cb(int count, const void *payload, uint32_t length);    // 6162
int on_session_open_cb(int count, const void *payload, uint32_t length);      // 8103
// Both playback opens end in the exchange this handler answers, so /4001 and /4020 reply with the
// same stream-source JSON.
int on_stream_source_cb(int count, const void *payload, uint32_t length);     // 8502
int on_get_playback_time_cb(int count, const void *payload, uint32_t length); // 6153

// The player's controls (controls.cpp).
Answer on_stop_playback(const char *param);                                   // /4003
Answer on_pause_playback(const char *param);                                  // /4004
Answer on_resume_playback(const char *param);                                 // /4005
Answer on_step_foward_playback(const char *param);                            // /4006
Answer on_step_playback_batch(const char *param);                             // /3003
Answer on_fastforward_playback(const char *param);                            // /4007
Answer on_slowforward_playback(const char *param);                            // /4008
Answer on_set_speed_playback(const char *param);                              // /4022
Answer on_set_playback_seek(const char *param);                               // /4009
int on_set_playback_seek_cb(int count, const void *payload, uint32_t length); // 6171

// Live view, colours, addresses and ports (live.cpp).
Answer on_start_live(const char *param);                                      // /4010
Answer on_stop_live(const char *param);                                       // /4011
Answer on_stop_all_live(const char *param);                                   // /4012
Answer on_log_start_live(const char *param);                                  // /4024
Answer on_log_channel_205(const char *param);                                 // /4014
Answer on_log_channel_218(const char *param);                                 // /4017
// Two paths share this handler, so they cannot answer differently.
Answer on_check_live_channel(const char *param);                              // /4015, /4016
Answer on_get_color(const char *param);                                       // /3000
Answer on_set_color(const char *param);                                       // /3001
Answer on_set_default_color(const char *param);                               // /3002
Answer on_get_rtsp_addr(const char *param);                                   // /4018
Answer on_get_extern_port(const char *param);                                 // /4021
Answer on_set_transcoding(const char *param);                                 // /4025
Answer on_get_transcoding(const char *param);                                 // /4026
Answer on_get_playback_busy(const char *param);                               // /3004
// Reply handlers return what ipc_reply_json or ipc_reply_error gives, or an outcome value that the
// request side compares against.
int on_start_live_cb(int count, const void *payload, uint32_t length);        // 8500
int on_get_color_cb(int count, const void *payload, uint32_t length);         // 8002
int on_get_rtsp_addr_cb(int count, const void *payload, uint32_t length);     // 8503
int on_get_extern_port_cb(int count, const void *payload, uint32_t length);   // 8506
int on_set_transcoding_cb(int count, const void *payload, uint32_t length);   // 6176
int on_get_transcoding_cb(int count, const void *payload, uint32_t length);   // 6177
int on_get_playback_busy_cb(int count, const void *payload, uint32_t length); // 9011

// The recording download (backup.cpp).
Answer on_download_playback(const char *param);                                   // /4013
Answer on_get_download_status(const char *param);                                 // /4019
Answer on_reset_download_status(const char *param);                               // /4027
// The download's reply handler: by wire.h, each of its replies carries one chunk of a frame in the
// DownloadChunk layout, with at most 614400 data bytes.
int on_get_download_playtime_cb(int count, const void *payload, uint32_t length); // 6173

} // namespace playback
