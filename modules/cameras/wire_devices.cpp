// Field tables of the firmware, face-detection and discovery records.

#include "modules/cameras/wire_devices.h"

namespace cameras {

using webjson::WireField;
using webjson::WireTable;

// FACE stringizes the member as the request key and gives no answer key, so kFace only reads keys
// into a FaceConfig and never writes them out.
#define FACE(member) WIRE_MEMBER(FaceConfig, member, nullptr, #member)
// The request's keys; the capture-mode values and the shield areas come
// from arrays and are filled beside the table.
constexpr WireField kFace[] = {
    FACE(chnId),
    FACE(enable),
    FACE(width),
    FACE(height),
    FACE(minPixel),
    FACE(captureMode),
    FACE(snapshotType),
    FACE(snapshotInterval),
    FACE(snapshotBackground),
    FACE(poseYaw),
    FACE(poseRoll),
    FACE(posePitch),
    FACE(blurLimit),
    FACE(detection_polygonX),
    FACE(detection_polygonY),
    FACE(uploadEnable),
    FACE(uploadFileType),
    FACE(nasEnable),
    FACE(nasFileType),
    FACE(emailEnable),
    FACE(emailFileType),
    FACE(httpEnable),
    FACE(httpNotifyInterval),
    FACE(httpUrl),
    FACE(httpUser),
    FACE(httpPassword),
    FACE(recordSeconds),
    FACE(prerecordSeconds),
    FACE(postEnable),
    FACE(postType),
    FACE(attributeEnable),
    FACE(attributeType),
    FACE(mosaicEnable),
    FACE(mosaicModeStatus),
    FACE(mutuallyExclusive),
};
#undef FACE
// Measured against the whole 1300-byte FaceConfig, so the offsets run from chnId at 4 up to
// mutuallyExclusive at 1284.
constexpr WireTable kFaceConfigTable = WIRE_TABLE(kFace, sizeof(FaceConfig));
static_assert(webjson::wire_fields_fit(kFaceConfigTable));

// The offsets are within one 132-byte FaceShieldArea, so the same table serves each of the four
// shield entries. Entry n starts at 740 + 132 × n, so entry 3 starts at 1136, and the array ends
// at 1268, where attributeEnable begins.
constexpr WireField kShield[] = {
    WIRE_MEMBER(FaceShieldArea, enable, nullptr, "enable"),
    WIRE_MEMBER(FaceShieldArea, polygonX, nullptr, "polygonX"),
    WIRE_MEMBER(FaceShieldArea, polygonY, nullptr, "polygonY"),
};
constexpr WireTable kFaceShieldTable = WIRE_TABLE(kShield, sizeof(FaceShieldArea));
static_assert(webjson::wire_fields_fit(kFaceShieldTable));

// The reverse of FACE: the member name becomes the answer key and there is no request key, so this
// table only writes discovered cameras out.
#define FOUND(member) WIRE_MEMBER(DiscoveredCamera, member, #member, nullptr)
// Rows follow the order in which keys appear in the answer, not the struct order. protocol comes
// before macAddr here, though macAddr is stored second, at 32.
constexpr WireField kDiscovered[] = {
    FOUND(ipAddr),    FOUND(managePort),    FOUND(protocol), FOUND(macAddr), FOUND(vendor), FOUND(sn),
    FOUND(fwVersion), FOUND(model),         FOUND(modelId),  FOUND(netmask), FOUND(dns),    FOUND(gateway),
    FOUND(netif),     FOUND(active_status), FOUND(name),     FOUND(snReal),
};
#undef FOUND
constexpr WireTable kDiscoveredTable = WIRE_TABLE(kDiscovered, sizeof(DiscoveredCamera));
static_assert(webjson::wire_fields_fit(kDiscoveredTable));

// These are the same five keys as kWebPort. ConnectionTest starts with ipAddr at 0, but
// WebPortTest puts a reserved word first, so every offset differs by 4 (for example, userName is
// at 36 here and at 40 there). The two tables cannot be shared.
constexpr WireField kConnection[] = {
    WIRE_MEMBER(ConnectionTest, ipAddr, nullptr, "ipAddr"),
    WIRE_MEMBER(ConnectionTest, managePort, nullptr, "managePort"),
    WIRE_MEMBER(ConnectionTest, userName, nullptr, "userName"),
    WIRE_MEMBER(ConnectionTest, password, nullptr, "password"),
    WIRE_MEMBER(ConnectionTest, camProtocol, nullptr, "camProtocol"),
};
constexpr WireTable kConnectionTestTable = WIRE_TABLE(kConnection, sizeof(ConnectionTest));
static_assert(webjson::wire_fields_fit(kConnectionTestTable));

constexpr WireField kWebPort[] = {
    WIRE_MEMBER(WebPortTest, ipAddr, nullptr, "ipAddr"),
    WIRE_MEMBER(WebPortTest, managePort, nullptr, "managePort"),
    WIRE_MEMBER(WebPortTest, userName, nullptr, "userName"),
    WIRE_MEMBER(WebPortTest, password, nullptr, "password"),
    WIRE_MEMBER(WebPortTest, camProtocol, nullptr, "camProtocol"),
};
constexpr WireTable kWebPortTestTable = WIRE_TABLE(kWebPort, sizeof(WebPortTest));
static_assert(webjson::wire_fields_fit(kWebPortTestTable));

// prefix is pasted in front of the member path, while #member stringizes only the member. So
// CHANGE(BatchNetworkChange, change., port) maps change.port under the key "port".
#define CHANGE(T, prefix, member) WIRE_MEMBER(T, prefix member, nullptr, #member)
#define CHANGE_FIELDS(T, prefix)                                                                                       \
    CHANGE(T, prefix, macAddr), CHANGE(T, prefix, oldIpcAddr), CHANGE(T, prefix, newIpcAddr),                          \
        CHANGE(T, prefix, netmask), CHANGE(T, prefix, gateway), CHANGE(T, prefix, primaryDNS),                         \
        CHANGE(T, prefix, port), CHANGE(T, prefix, username), CHANGE(T, prefix, password),                             \
        CHANGE(T, prefix, protocol), CHANGE(T, prefix, netif)
// With an empty prefix, the members are addressed directly on NetworkChange.
constexpr WireField kChange[] = {CHANGE_FIELDS(NetworkChange, )};
constexpr WireTable kNetworkChangeTable = WIRE_TABLE(kChange, sizeof(NetworkChange));
static_assert(webjson::wire_fields_fit(kNetworkChangeTable));

// The eleven keys match kChange, with offsets inside the embedded change, which starts at 0. They
// are followed by channelId at 388 and modifynum at 392, for 396 bytes in all.
constexpr WireField kBatchChange[] = {
    CHANGE_FIELDS(BatchNetworkChange, change.),
    WIRE_MEMBER(BatchNetworkChange, channelId, nullptr, "channelId"),
    WIRE_MEMBER(BatchNetworkChange, modifynum, nullptr, "modifynum"),
};
#undef CHANGE_FIELDS
#undef CHANGE
constexpr WireTable kBatchChangeTable = WIRE_TABLE(kBatchChange, sizeof(BatchNetworkChange));
static_assert(webjson::wire_fields_fit(kBatchChangeTable));

} // namespace cameras
