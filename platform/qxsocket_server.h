#pragma once
// Server side of the message socket, for the core daemon simulator and the
// tests' fake daemon: listens on a Unix socket path, takes each client on a
// thread of its own and hands every well-formed frame to a handler. A bad
// frame (payload over 16 MiB, a peer that vanishes mid-frame) closes only
// that connection.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/qxsocket.h"

struct QxServer;
struct QxConn;

// Called on the connection's thread. payload is null when header.length is 0.
using QxServerHandler =
    std::function<void(const std::shared_ptr<QxConn> &conn, const QxMsgHeader &header, const uint8_t *payload)>;

// Listens at fs_path (a real path; an old socket file there is replaced).
// Null on failure, with errno set.
QxServer *qx_server_start(const std::string &fs_path, QxServerHandler handler);

// Stops accepting, closes every connection, waits for the handler calls in
// progress and removes the socket file. Null is fine.
void qx_server_stop(QxServer *server);

// True when nothing is pending: no client waiting to be accepted, no bytes
// unread on any connection and no handler call in progress.
bool qx_server_idle(const QxServer *server);

// Number of connections accepted so far.
int qx_server_connections(const QxServer *server);

// Sends one frame on a connection (from any thread). 0, or -1 when the
// connection is gone.
int qx_conn_send(const std::shared_ptr<QxConn> &conn, int32_t code, const void *payload, uint32_t length,
                 uint64_t tag = 0);

// The connection's number (1, 2, ... in accept order).
int qx_conn_id(const std::shared_ptr<QxConn> &conn);

// Closes a connection from the server side (its thread ends).
void qx_conn_close(const std::shared_ptr<QxConn> &conn);

// Low-level frame I/O on a connected stream socket, shared with the client.
// read: 1 = one frame read, 0 = clean end of stream before a frame, -1 =
// error (short read, oversize frame, socket error). write: 0 or -1.
int qx_read_frame(int fd, QxMsgHeader *header, std::unique_ptr<uint8_t[]> *payload);
int qx_write_frame(int fd, int32_t code, const void *payload, uint32_t length, uint64_t tag);
