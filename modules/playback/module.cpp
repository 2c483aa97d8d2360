// Module 9: the request table and the reply dispatcher of the playback
// module.

#include "modules/playback/playback.h"

#include "frontend/dispatchreq.h"
#include "modules/playback/wire.h"

namespace playback {
namespace {

// Paths mapped to handlers; "/4015" and "/4016" share one handler, which only checks the channel.
const WebReqRow kPlaybackRequests[] = {
    {"/4000", on_get_record_search},
    {"/4023", on_get_record_search_page},
    {"/4001", on_start_playback},
    {"/4020", on_start_playback_mask},
    {"/4002", on_get_playback_time},
    {"/4003", on_stop_playback},
    {"/4004", on_pause_playback},
    {"/4005", on_resume_playback},
    {"/4006", on_step_foward_playback},
    {"/3003", on_step_playback_batch},
    {"/4007", on_fastforward_playback},
    {"/4008", on_slowforward_playback},
    {"/4022", on_set_speed_playback},
    {"/4009", on_set_playback_seek},
    {"/4010", on_start_live},
    {"/4011", on_stop_live},
    {"/4012", on_stop_all_live},
    {"/4024", on_log_start_live},
    {"/3000", on_get_color},
    {"/3001", on_set_color},
    {"/3002", on_set_default_color},
    {"/4018", on_get_rtsp_addr},
    {"/4021", on_get_extern_port},
    {"/4025", on_set_transcoding},
    {"/4026", on_get_transcoding},
    {"/3004", on_get_playback_busy},
    {"/4014", on_log_channel_205},
    {"/4017", on_log_channel_218},
    {"/4015", on_check_live_channel},
    {"/4016", on_check_live_channel},
    {"/4013", on_download_playback},
    {"/4019", on_get_download_status},
    {"/4027", on_reset_download_status},
};

// Each row pairs a reply code with the size of one record and its handler; a reply code is its
// request code plus 5000, e.g. seek 1171 answered by 6171, live 3500 by 8500, busy 4011 by 9011.
// 6159 and 6161 share the search handler.
const IpcReplyRow kReplies[] = {
    {6153, 4, on_get_playback_time_cb},
    {6159, sizeof(SearchResult), on_search_record_cb},
    {6161, sizeof(SearchResult), on_search_record_cb},
    {6162, 4, on_start_playback_cb},
    {6171, 4, on_set_playback_seek_cb},
    {6173, sizeof(DownloadChunk), on_get_download_playtime_cb},
    {6176, sizeof(TranscodingState), on_set_transcoding_cb},
    {6177, sizeof(TranscodingState), on_get_transcoding_cb},
    {8002, sizeof(ColourReply), on_get_color_cb},
    {8103, sizeof(SessionOpenReply), on_session_open_cb},
    {8500, sizeof(LiveReply), on_start_live_cb},
    {8502, sizeof(StreamSource), on_stream_source_cb},
    {8503, STREAM_ADDRESS_RECORD, on_get_rtsp_addr_cb},
    {8506, sizeof(ExternPorts), on_get_extern_port_cb},
    {9011, 4, on_get_playback_busy_cb},
};

} // namespace

// Every daemon reply of the module passes here, including those of the log calls that were given
// this callback, and is routed through kReplies by its code.
void on_stream_callback(void *, const QxMsgHeader *header, const void *payload)
{
    ipc_dispatch_reply(kReplies, header, payload);
}

// Registers the callback and reply table under the name "playback".
IPC_REPLY_TABLE("playback", on_stream_callback, kReplies);

} // namespace playback

// Registers the request table as module 9.
WEBREQ_MODULE(9, playback::kPlaybackRequests)
