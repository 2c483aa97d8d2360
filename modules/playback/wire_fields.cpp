/*
 * Builds constexpr tables that tie JSON member names to byte positions in the daemon records, for
 * fields_to_json and its counterparts; on_search_record_cb, for example, uses kSearchSectionTable
 * for each section. The stream-address tables give raw offsets and widths into the 1476-byte
 * record, and wire_fields_fit is asserted on them at build time. The other tables take each offset
 * from a wire.h struct member: GET puts the key in the first name slot and is used on reply
 * records, and SET puts it in the second and is used on request records.
 */
#include "modules/playback/wire_fields.h"

#include "modules/playback/wire.h"

namespace playback {

// Two 256-byte texts at 4 and 260, which end at 516.
constexpr webjson::WireField kStreamIpc[] = {
    WIRE_TEXT("main", nullptr, 4, 256),
    WIRE_TEXT("sub", nullptr, 260, 256),
};
constexpr webjson::WireTable kStreamIpcTable = WIRE_TABLE(kStreamIpc, STREAM_ADDRESS_RECORD);
static_assert(webjson::wire_fields_fit(kStreamIpcTable));

// The ports occupy 520 to 536 and the credentials start at 548. mainResPath runs from 868 to 1000,
// where subPort begins, and subResPath ends exactly at 1476.
constexpr webjson::WireField kStreamNvr[] = {
    WIRE_TEXT("mainUsername", nullptr, 548, 32),
    WIRE_TEXT("mainPassword", nullptr, 580, 32),
    WIRE_I32("mainPort", nullptr, 520),
    WIRE_I32("mainExternalPort", nullptr, 524),
    WIRE_I32("mainDDNSPort", nullptr, 528),
    WIRE_TEXT("mainResPath", nullptr, 868, 132),
    WIRE_I32("mainExternalHttpPort", nullptr, 532),
    WIRE_I32("mainDDNSHttpPort", nullptr, 536),
    WIRE_TEXT("subUsername", nullptr, 1028, 32),
    WIRE_TEXT("subPassword", nullptr, 1060, 32),
    WIRE_I32("subPort", nullptr, 1000),
    WIRE_I32("subExternalPort", nullptr, 1004),
    WIRE_I32("subDDNSPort", nullptr, 1008),
    WIRE_TEXT("subResPath", nullptr, 1348, 128),
    WIRE_I32("subExternalHttpPort", nullptr, 1012),
    WIRE_I32("subDDNSHttpPort", nullptr, 1016),
};
constexpr webjson::WireTable kStreamNvrTable = WIRE_TABLE(kStreamNvr, STREAM_ADDRESS_RECORD);
static_assert(webjson::wire_fields_fit(kStreamNvrTable));

// Both are undefined at the end of the file so they do not reach other files.
#define GET(T, member, key) WIRE_MEMBER(T, member, key, nullptr)
#define SET(T, member, key) WIRE_MEMBER(T, member, nullptr, key)

// Only four fields are exported here; on_search_record_cb adds camId and sid to the reply itself.
constexpr webjson::WireField kSearchSection[] = {
    GET(SearchResult, startTime, "startTime"),
    GET(SearchResult, endTime, "endTime"),
    GET(SearchResult, recordType, "recordType"),
    GET(SearchResult, lock, "lock"),
};
constexpr webjson::WireTable kSearchSectionTable = WIRE_TABLE(kSearchSection, sizeof(SearchResult));

constexpr webjson::WireField kLiveReply[] = {
    GET(LiveReply, port, "port"),
    GET(LiveReply, direct, "direct"),
    GET(LiveReply, rtspAddr, "rtspAddr"),
    GET(LiveReply, resPath, "resPath"),
};
constexpr webjson::WireTable kLiveReplyTable = WIRE_TABLE(kLiveReply, sizeof(LiveReply));

// Sharpness and NoiseReduction are capitalised, and kPictureColour uses the same keys, so a colour
// that is read can be written back unchanged.
constexpr webjson::WireField kColourReply[] = {
    GET(ColourReply, brightness, "brightness"),          GET(ColourReply, contrast, "contrast"),
    GET(ColourReply, saturation, "saturation"),          GET(ColourReply, sharpness, "Sharpness"),
    GET(ColourReply, noise_reduction, "NoiseReduction"), GET(ColourReply, i2ddnr, "i2ddnr"),
};
constexpr webjson::WireTable kColourReplyTable = WIRE_TABLE(kColourReply, sizeof(ColourReply));

// The channel is taken from the id member.
constexpr webjson::WireField kPictureColour[] = {
    SET(PictureColour, channel, "id"),          SET(PictureColour, brightness, "brightness"),
    SET(PictureColour, contrast, "contrast"),   SET(PictureColour, saturation, "saturation"),
    SET(PictureColour, sharpness, "Sharpness"), SET(PictureColour, noise_reduction, "NoiseReduction"),
    SET(PictureColour, i2ddnr, "i2ddnr"),
};
constexpr webjson::WireTable kPictureColourTable = WIRE_TABLE(kPictureColour, sizeof(PictureColour));

constexpr webjson::WireField kExternPorts[] = {
    GET(ExternPorts, upnp_extern_port, "upnp_extern_port"),
    GET(ExternPorts, ddns_extern_port, "ddns_extern_port"),
};
constexpr webjson::WireTable kExternPortsTable = WIRE_TABLE(kExternPorts, sizeof(ExternPorts));

constexpr webjson::WireField kTranscoding[] = {
    SET(Transcoding, ch, "ch"),
    SET(Transcoding, sid, "sid"),
    SET(Transcoding, trancodingmode, "trancodingmode"),
    SET(Transcoding, framesize, "framesize"),
    SET(Transcoding, bitrate, "bitrate"),
    SET(Transcoding, framerate, "framerate"),
};
constexpr webjson::WireTable kTranscodingTable = WIRE_TABLE(kTranscoding, sizeof(Transcoding));

constexpr webjson::WireField kTranscodingQuery[] = {
    SET(TranscodingQuery, ch, "ch"),
    SET(TranscodingQuery, sid, "sid"),
};
constexpr webjson::WireTable kTranscodingQueryTable = WIRE_TABLE(kTranscodingQuery, sizeof(TranscodingQuery));

constexpr webjson::WireField kTranscodingState[] = {
    GET(TranscodingState, ch, "ch"),
    GET(TranscodingState, sid, "sid"),
    GET(TranscodingState, state, "state"),
};
constexpr webjson::WireTable kTranscodingStateTable = WIRE_TABLE(kTranscodingState, sizeof(TranscodingState));

#undef GET
#undef SET

} // namespace playback
