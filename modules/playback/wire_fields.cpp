#include "modules/playback/wire_fields.h"

#include "modules/playback/wire.h"

namespace playback {

constexpr webjson::WireField kStreamIpc[] = {
    WIRE_TEXT("main", nullptr, 4, 256),
    WIRE_TEXT("sub", nullptr, 260, 256),
};
constexpr webjson::WireTable kStreamIpcTable = WIRE_TABLE(kStreamIpc, STREAM_ADDRESS_RECORD);
static_assert(webjson::wire_fields_fit(kStreamIpcTable));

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

} // namespace playback
