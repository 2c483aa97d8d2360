#pragma once
// The P2P cloud client: a TCP connection to the registration server whose
// messages are RSA-encrypted blocks (OAEP) under keys the two ends swap
// first. Every wait is bounded (P2P_TIMEOUT_MS per step), and every length
// the server sends is checked against the buffers before it is used.
//
// Key swap: each end sends its public key as a little-endian uint32 length
// (1..P2P_MAX_KEY_BYTES) and the key's DER bytes, then reads the other's.
// A message of n bytes travels as rsa_cal_ensize(n) bytes: blocks of
// P2P_BLOCK_BYTES, each holding at most P2P_BLOCK_PLAIN bytes of it.

#include <cstddef>

enum {
    P2P_SERVER_PORT = 9999,
    P2P_TIMEOUT_MS = 5000,
    P2P_BLOCK_BYTES = 256, // RSA-2048
    P2P_BLOCK_PLAIN = 214, // with OAEP and SHA-1
    P2P_MAX_KEY_BYTES = 1024,
    P2P_WORK_BYTES = 2048, // the most a message takes encrypted
};

// The registration server's host name.
#define P2P_SERVER_HOST "p2p.quorvex.net"

// A TCP socket, or -1.
int socket_create();
// Connects to the IPv4 address text and port within P2P_TIMEOUT_MS: 0 or -1.
int socket_connect(int sock, const char *address, int port);
// Closes the socket and forgets the peer's key.
void socket_destroy(int sock);

// Makes the process's own key pair (kept in memory, never on disk): 0 or -1.
int p2p_create_keyfile();
// Swaps public keys on sock: 0 when the peer's key arrived and is usable.
int p2p_cli_switch_keyfile(int sock);

// Bytes that a message of length bytes takes encrypted (0 for length <= 0).
int rsa_cal_ensize(int length);

// Encrypts length bytes of data into work (work_size bytes) with the peer's
// key and sends them: length, or negative when they do not fit, the keys are
// missing or sending fails.
int p2p_send(int sock, const void *data, int length, void *work, int work_size);
// Receives length encrypted bytes into work (P2P_WORK_BYTES bytes; length
// must be a whole number of blocks that fits) and decrypts them into out (out_size
// bytes): the number of bytes decrypted, or negative on a timeout, a closed
// connection, a block that does not decrypt or an output that would overflow.
int p2p_recv(int sock, void *work, int length, void *out, int out_size);

// Resolves name as the device does. Under a device root only the root's
// "/etc/hosts" names hosts (and an address written as one stands for
// itself): nothing is asked of the machine's resolver. The first IPv4
// address as text: 0, or -1 (address emptied).
int p2p_resolve_host(const char *name, char *address, size_t size);
