#pragma once
// Camera channels: the camera record of each of the 64 channels, and the
// protocol and model tables the camera pages offer.

#include "store/store.h"

#include <cstddef>
#include <cstdint>

#define CAMERA_CHANNEL_NUM 64

// One channel's camera.
struct camera {
    int32_t id;      // channel, 0-based: the key
    int32_t deleted; // 1 once the channel was deleted
    int32_t enable;  // 1 the channel is in use
    char reserved0[16];
    char userName[64];
    char password[64];
    char ipAddr[64];
    int32_t mainRtspPort;
    char mainSourcePath[256];
    int32_t subRtspEnable;
    int32_t subRtspPort;
    char subSourcePath[256];
    int32_t managePort;
    int32_t camProtocol;      // 0 ONVIF, 1 RTSP, 2-7 further protocol table entries
    int32_t transmitProtocol; // 0 UDP, else TCP
    int32_t reserved1;
    int32_t record_stream; // which stream is recorded; survives deletion
    int32_t syncTime;
    int32_t reserved2;
    char mainRtspUrl[256];
    char subRtspUrl[256];
    int32_t poechannel;
    char mac_addr[32];
    int32_t physicalport;
    int32_t anr;
    char reserved3[64];
    int32_t minorid;
    char ddns[64];
};
static_assert(sizeof(camera) == 1460);
static_assert(offsetof(camera, userName) == 28);
static_assert(offsetof(camera, mainRtspPort) == 220);
static_assert(offsetof(camera, managePort) == 744);
static_assert(offsetof(camera, record_stream) == 760);
static_assert(offsetof(camera, mainRtspUrl) == 772);
static_assert(offsetof(camera, poechannel) == 1284);
static_assert(offsetof(camera, ddns) == 1396);

// read_camera(db, rec, channel), write_camera(db, rec) (under rec->id),
// read_cameras (at most 64, id order), write_cameras, copy_cameras, as
// STORE_RECORD_OPS gives them for channels 0-63: a channel without a row
// reads as all zero with its id.
STORE_RECORD_DECL(camera, camera);

// Protocol table entry.
struct ipc_protocol {
    int32_t id;
    char name[24];
    int32_t protocolFunction;
    int32_t enable;
    int32_t display_model;
};
static_assert(sizeof(ipc_protocol) == 40);

// Every entry in id order, in an array the caller frees with
// release_ipc_protocol. 0 (also when empty: *list null, *count 0), -1.
int read_ipc_protocols(const char *db, ipc_protocol **list, int *count);
int write_ipc_protocol(const char *db, const ipc_protocol *entry);
void release_ipc_protocol(ipc_protocol *list);

// Model table entry.
struct ipc_model {
    int32_t id;
    int32_t protocol; // id of the protocol the model belongs to
    char name[32];
    int32_t alarm_type;
    int32_t default_model;
};
static_assert(sizeof(ipc_model) == 48);

// The models of one protocol in id order, freed with ipc_destroy.
// 0 (also when none: *list null, *count 0), -1.
int read_ipc_models_by_protocol(const char *db, ipc_model **list, int protocol_id, int *count);
// One model by id: 0 found, 1 none, -1 failure; entry is cleared and its id
// set first.
int read_ipc_model(const char *db, ipc_model *entry, int id);
int write_ipc_model(const char *db, const ipc_model *entry);
void ipc_destroy(void *list);

extern const StoreFamily camera_family;       // "camera"
extern const StoreFamily ipc_protocol_family; // "ipc_protocol"
extern const StoreFamily ipc_model_family;    // "ipc_model"
