#pragma once
// The device's local message socket: the client side the request program
// uses to talk to the core daemon, and the frame format shared with the
// server side (platform/qxsocket_server.h).
//
// Every message, both ways, is a 16-byte header followed by the payload.
// All header fields are little-endian on the wire.

#include <cstddef>
#include <cstdint>

struct QxMsgHeader {
    int32_t code;    // message code; a reply to C carries C + 5000
    uint32_t length; // payload bytes that follow the header
    uint64_t tag;    // last argument of qx_sock_send_msg (always 0 here)
};
static_assert(sizeof(QxMsgHeader) == 16, "message header is 16 bytes on the wire");
static_assert(offsetof(QxMsgHeader, code) == 0);
static_assert(offsetof(QxMsgHeader, length) == 4);
static_assert(offsetof(QxMsgHeader, tag) == 8);

// Larger payloads are a framing error: the receiver closes the connection.
constexpr uint32_t QX_MAX_PAYLOAD = 16u * 1024u * 1024u;

// Called on the library's delivery thread for every message that arrives.
// header->code and header->length describe the message; payload is null for
// a message without payload and is only valid during the call.
typedef void (*qx_sock_callback)(void *context, const QxMsgHeader *header, const void *payload);

// Opens (or keeps) the one connection of this process to the socket at the
// device path (rooted under NVR_ROOT) and registers callback for every
// message that arrives. Safe to call before every send. 0 when connected,
// -1 otherwise (a later qx_sock_send_msg tries to connect again).
int qx_sock_init(qx_sock_callback callback, int context_kind, int channel, const char *path);

// Sends one message. 0 when the whole frame was handed to the socket; -1
// when it was not (no connection, peer gone, bad arguments): the caller
// retries. Reconnects when the link was lost since qx_sock_init.
int qx_sock_send_msg(int target, int32_t code, const void *payload, uint32_t length, uint64_t tag);

// Closes the link and stops delivery; the callback is not called after this
// returns. Must not be called from inside the callback (returns -1 there).
int qx_sock_uninit();

// Frame helpers shared by both sides.
void qx_header_encode(const QxMsgHeader &header, unsigned char out[16]);
QxMsgHeader qx_header_decode(const unsigned char in[16]);
