#pragma once
// Daemon payloads and replies of the camera firmware upgrade, face
// detection and camera discovery, with their field tables. Little-endian
// records of fixed-width fields, zeroed before they are filled; the checks
// after each struct hold them to the same bytes on 32-bit ARM and x86-64.

#include "json/fields.h"

#include <cstddef>
#include <cstdint>

namespace cameras {

// ---- camera firmware upgrade ----

// Camera upgrades take channels 0..15 from mask texts and status lists.
enum { UPGRADE_CHANNELS = 16 };

#define IPC_UPGRADE_IMAGE "/dev/shm/updateIPCFM.bin"

// 3385: which channels take the next image, and which keep their settings.
struct IpcUpgradePrepare {
    uint64_t chn_mask;
    uint64_t keep_mask; // bit n clear: channel n is reset after the upgrade
    int32_t fileSize;
    char reserved[260];
};
static_assert(sizeof(IpcUpgradePrepare) == 280);
static_assert(offsetof(IpcUpgradePrepare, keep_mask) == 8);
static_assert(offsetof(IpcUpgradePrepare, fileSize) == 16);

// 3379: start the upgrade from the uploaded image or a URL.
struct IpcUpgradeStart {
    uint64_t chn_mask;
    int64_t reset;
    int32_t reserved0;
    char url[128];
    char path[128];
    int32_t reserved1;
};
static_assert(sizeof(IpcUpgradeStart) == 280);
static_assert(offsetof(IpcUpgradeStart, reset) == 8);
static_assert(offsetof(IpcUpgradeStart, url) == 20);
static_assert(offsetof(IpcUpgradeStart, path) == 148);
static_assert(offsetof(IpcUpgradeStart, reserved1) == 276);

// 8379 and 8386 records.
struct IpcUpgradeStatus {
    uint64_t chn_mask;
    int32_t status[UPGRADE_CHANNELS];
};
static_assert(sizeof(IpcUpgradeStatus) == 72);
static_assert(offsetof(IpcUpgradeStatus, status) == 8);

// ---- face detection ----

enum { FACE_SHIELD_AREAS = 4, FACE_CAPTURE_MODES = 3 };

struct FaceShieldArea {
    int32_t enable;
    char polygonX[64];
    char polygonY[64];
};
static_assert(sizeof(FaceShieldArea) == 132);

// 3381: one channel's face-detection settings for its camera.
struct FaceConfig {
    int32_t reserved0;
    int32_t chnId;
    char reserved1[132];
    int32_t enable;
    int32_t width;
    int32_t height;
    int32_t minPixel;
    int32_t captureMode;
    int32_t captureQuality[FACE_CAPTURE_MODES];
    int32_t snapshotType;
    int32_t snapshotInterval;
    int32_t snapshotBackground;
    int32_t poseYaw;
    int32_t poseRoll;
    int32_t posePitch;
    int32_t blurLimit;
    char reserved2[16];
    char detection_polygonX[64];
    char detection_polygonY[64];
    int32_t uploadEnable;
    int32_t uploadFileType;
    int32_t nasEnable;
    int32_t nasFileType;
    int32_t emailEnable;
    int32_t emailFileType;
    int32_t httpEnable;
    int32_t httpNotifyInterval;
    char httpUrl[128];
    char httpUser[64];
    char httpPassword[64];
    int32_t snapshot[FACE_CAPTURE_MODES];
    int32_t recordSeconds;
    int32_t prerecordSeconds;
    int32_t postEnable;
    int32_t postType;
    char reserved3[80];
    FaceShieldArea shield[FACE_SHIELD_AREAS];
    int32_t attributeEnable;
    int32_t attributeType;
    int32_t mosaicEnable;
    int32_t mosaicModeStatus;
    int32_t mutuallyExclusive;
    char reserved4[12];
};
static_assert(sizeof(FaceConfig) == 1300);
static_assert(offsetof(FaceConfig, chnId) == 4);
static_assert(offsetof(FaceConfig, enable) == 140);
static_assert(offsetof(FaceConfig, captureMode) == 156);
static_assert(offsetof(FaceConfig, captureQuality) == 160);
static_assert(offsetof(FaceConfig, snapshotType) == 172);
static_assert(offsetof(FaceConfig, blurLimit) == 196);
static_assert(offsetof(FaceConfig, detection_polygonX) == 216);
static_assert(offsetof(FaceConfig, detection_polygonY) == 280);
static_assert(offsetof(FaceConfig, uploadEnable) == 344);
static_assert(offsetof(FaceConfig, httpNotifyInterval) == 372);
static_assert(offsetof(FaceConfig, httpUrl) == 376);
static_assert(offsetof(FaceConfig, httpUser) == 504);
static_assert(offsetof(FaceConfig, httpPassword) == 568);
static_assert(offsetof(FaceConfig, snapshot) == 632);
static_assert(offsetof(FaceConfig, recordSeconds) == 644);
static_assert(offsetof(FaceConfig, postType) == 656);
static_assert(offsetof(FaceConfig, shield) == 740);
static_assert(offsetof(FaceConfig, attributeEnable) == 1268);
static_assert(offsetof(FaceConfig, mutuallyExclusive) == 1284);

// ---- camera discovery and network set-up ----

// 8200 records: one camera found on the network.
struct DiscoveredCamera {
    char ipAddr[32];
    char macAddr[32];
    int32_t managePort;
    int32_t protocol;
    char vendor[192];
    char sn[128];
    char fwVersion[64];
    char model[64];
    int32_t modelId;
    char netmask[32];
    char dns[32];
    char gateway[32];
    char netif[8];
    int32_t active_status;
    char name[64];
    char snReal[64];
};
static_assert(sizeof(DiscoveredCamera) == 760);
static_assert(offsetof(DiscoveredCamera, managePort) == 64);
static_assert(offsetof(DiscoveredCamera, vendor) == 72);
static_assert(offsetof(DiscoveredCamera, sn) == 264);
static_assert(offsetof(DiscoveredCamera, fwVersion) == 392);
static_assert(offsetof(DiscoveredCamera, model) == 456);
static_assert(offsetof(DiscoveredCamera, modelId) == 520);
static_assert(offsetof(DiscoveredCamera, netmask) == 524);
static_assert(offsetof(DiscoveredCamera, netif) == 620);
static_assert(offsetof(DiscoveredCamera, active_status) == 628);
static_assert(offsetof(DiscoveredCamera, name) == 632);
static_assert(offsetof(DiscoveredCamera, snReal) == 696);

// Camera passwords are cut to 32 characters in their 36-byte fields.
enum { CAMERA_PASSWORD_MAX = 32, RECORDER_NIC_MAX = 5 };

// 3202: can the recorder reach the camera with these credentials?
struct ConnectionTest {
    char ipAddr[32];
    int32_t managePort;
    char userName[64];
    char password[36];
    int32_t camProtocol;
    char reserved[68];
};
static_assert(sizeof(ConnectionTest) == 208);
static_assert(offsetof(ConnectionTest, userName) == 36);
static_assert(offsetof(ConnectionTest, password) == 100);
static_assert(offsetof(ConnectionTest, camProtocol) == 136);

// 3227: the same test on the camera's web port.
struct WebPortTest {
    int32_t reserved0;
    char ipAddr[32];
    int32_t managePort;
    char userName[64];
    char password[36];
    int32_t camProtocol;
    int32_t reserved1;
};
static_assert(sizeof(WebPortTest) == 148);
static_assert(offsetof(WebPortTest, managePort) == 36);
static_assert(offsetof(WebPortTest, userName) == 40);
static_assert(offsetof(WebPortTest, password) == 104);
static_assert(offsetof(WebPortTest, camProtocol) == 140);

// 3205: new network settings for a found camera; 3229 adds the channel and
// the batch number.
struct NetworkChange {
    char macAddr[48];
    char oldIpcAddr[32];
    char newIpcAddr[32];
    char netmask[32];
    char gateway[32];
    char primaryDNS[32];
    int32_t port;
    char username[64];
    char password[36];
    int32_t protocol;
    char reserved[64];
    char netif[8];
};
static_assert(sizeof(NetworkChange) == 388);
static_assert(offsetof(NetworkChange, oldIpcAddr) == 48);
static_assert(offsetof(NetworkChange, newIpcAddr) == 80);
static_assert(offsetof(NetworkChange, primaryDNS) == 176);
static_assert(offsetof(NetworkChange, port) == 208);
static_assert(offsetof(NetworkChange, username) == 212);
static_assert(offsetof(NetworkChange, password) == 276);
static_assert(offsetof(NetworkChange, protocol) == 312);
static_assert(offsetof(NetworkChange, netif) == 380);

struct BatchNetworkChange {
    NetworkChange change;
    int32_t channelId;
    int32_t modifynum;
};
static_assert(sizeof(BatchNetworkChange) == 396);
static_assert(offsetof(BatchNetworkChange, channelId) == 388);

enum { BATCH_RESULT_ENTRIES = 64 };

struct BatchResultEntry {
    char mac[48];
    int32_t result;
};
static_assert(sizeof(BatchResultEntry) == 52);

// 8230: the outcome of the last batch of network changes.
struct BatchResult {
    int32_t reserved0;
    int32_t count;
    char reserved1[8];
    BatchResultEntry entry[BATCH_RESULT_ENTRIES];
};
static_assert(sizeof(BatchResult) == 3344);
static_assert(offsetof(BatchResult, entry) == 16);

// Field tables (wire_devices.cpp).
extern const webjson::WireTable kFaceConfigTable;     // 3381: the keys of the request
extern const webjson::WireTable kFaceShieldTable;     // one shield area
extern const webjson::WireTable kDiscoveredTable;     // 8200 records, in answer order
extern const webjson::WireTable kConnectionTestTable; // 3202
extern const webjson::WireTable kWebPortTestTable;    // 3227
extern const webjson::WireTable kNetworkChangeTable;  // 3205
extern const webjson::WireTable kBatchChangeTable;    // 3229

} // namespace cameras
