#pragma once
// What the recorder keeps of PTZ control per channel: the RS-485 settings of
// an analogue PTZ head, the PTZ speeds and the eight preset tours. Every
// other PTZ setting lives in the camera.

#include "store/store.h"

#include <cstddef>
#include <cstdint>

#define PTZ_CHANNEL_NUM 64
#define PTZ_TOUR_NUM 8
#define PTZ_TOUR_POINTS 48

// RS-485 port settings of one channel.
struct ptz_port {
    int32_t camId; // channel, 0-based: the key
    int32_t baudRate;
    int32_t dataBits;
    int32_t stopBits;
    int32_t parityType;
    int32_t protocol;
    int32_t address;
    int32_t reserved;
    int32_t connectType;
};
static_assert(sizeof(ptz_port) == 36);
static_assert(offsetof(ptz_port, reserved) == 28);
static_assert(offsetof(ptz_port, connectType) == 32);

// read_ptz_port(db, rec, channel), write_ptz_port(db, rec) (under
// rec->camId), read_ptz_ports, write_ptz_ports, copy_ptz_ports.
STORE_RECORD_DECL(ptz_port, ptz_port);

// PTZ speeds of one channel.
struct ptz_speed {
    int32_t chn; // channel, 0-based: the key
    int32_t pan_speed;
    int32_t tilt_speed;
    int32_t zoom_speed;
    int32_t focus_speed;
};
static_assert(sizeof(ptz_speed) == 20);

// read_ptz_speed(db, rec, channel), write_ptz_speed(db, rec) (under rec->chn),
// read_ptz_speeds, write_ptz_speeds, copy_ptz_speeds.
STORE_RECORD_DECL(ptz_speed, ptz_speed);

// One key point of a tour; a preset id below 1 ends the tour.
struct ptz_tour_point {
    int32_t preset_id;
    int32_t time;
    int32_t speed;
};
static_assert(sizeof(ptz_tour_point) == 12);

// The eight tours of one channel; tour n (1 to 8) is tour[n - 1].
struct ptz_tour {
    int32_t chn; // channel, 0-based: the key
    ptz_tour_point tour[PTZ_TOUR_NUM][PTZ_TOUR_POINTS];
};
static_assert(sizeof(ptz_tour) == 4 + 4608);

// 0 found, 1 no row or channel outside 0-63 (record cleared, chn set), -1.
int read_ptz_tour(const char *db, ptz_tour *record, int channel);
// Stores record as channel's tours: 0, or -1 (nothing stored) for a channel
// outside 0-63.
int write_ptz_tour(const char *db, ptz_tour *record, int channel);

extern const StoreFamily ptz_port_family;  // "ptz_port"
extern const StoreFamily ptz_speed_family; // "ptz_speed"
extern const StoreFamily ptz_tour_family;  // "ptz_tour"
