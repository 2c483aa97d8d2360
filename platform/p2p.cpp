/*
 * Runs an RSA-encrypted exchange over a TCP connection. The process makes one key pair. Each
 * connection swaps DER public keys behind 4-byte little-endian lengths, then sends data as OAEP
 * blocks under the peer's key and reads it with its own key. own_key and a table of four peer
 * slots keyed by socket are shared by all connections: p2p_create_keyfile and then
 * p2p_cli_switch_keyfile must succeed on a socket before p2p_send, and socket_destroy frees the
 * slot. Each connect, send and receive step has its own P2P_TIMEOUT_MS deadline.
 */
#include "platform/p2p.h"

#include "platform/crypto_ready.h"
#include "platform/paths.h"

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Made once by p2p_create_keyfile and used for every connection afterwards.
EVP_PKEY *own_key = nullptr;

// The peers' keys of the open connections (a request holds one).
struct Peer {
    int sock = -1;
    EVP_PKEY *key = nullptr;
};
// A slot is free while its sock is -1. With all four holding keys, another key swap fails.
Peer peers[4];

// A slot counts only when it holds a key.
Peer *find_peer(int sock)
{
    for (Peer &p : peers)
        if (p.sock == sock && p.key)
            return &p;
    return nullptr;
}

// Every slot of that socket is freed and reset, so the same descriptor number, when reused, starts
// with no key.
void forget_peer(int sock)
{
    for (Peer &p : peers)
        if (p.sock == sock) {
            EVP_PKEY_free(p.key);
            p = Peer{};
        }
}

using Clock = std::chrono::steady_clock;

// Waits for sock to become ready for events until deadline: true when it is.
bool wait_ready(int sock, short events, Clock::time_point deadline)
{
    for (;;) {
        // The time left is worked out again on each pass, so retries after EINTR do not stretch
        // the deadline.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        struct pollfd pfd {
            sock, events, 0
        };
        int rc = poll(&pfd, 1, static_cast<int>(left));
        // An error or hang-up also wakes poll. The following send or recv then reports it.
        if (rc > 0)
            return true;
        if (rc < 0 && errno != EINTR)
            return false;
    }
}

bool send_all(int sock, const void *data, size_t length)
{
    // The deadline covers the whole buffer, not each send call.
    auto deadline = Clock::now() + std::chrono::milliseconds(P2P_TIMEOUT_MS);
    const auto *p = static_cast<const unsigned char *>(data);
    while (length > 0) {
        if (!wait_ready(sock, POLLOUT, deadline))
            return false;
        // MSG_NOSIGNAL turns a closed peer into EPIPE instead of SIGPIPE. MSG_DONTWAIT keeps a
        // call from blocking past the deadline.
        ssize_t n = send(sock, p, length, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n <= 0)
            return false;
        p += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// Exactly length bytes within the step's time, or false.
bool recv_all(int sock, void *data, size_t length)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(P2P_TIMEOUT_MS);
    auto *p = static_cast<unsigned char *>(data);
    while (length > 0) {
        if (!wait_ready(sock, POLLIN, deadline))
            return false;
        ssize_t n = recv(sock, p, length, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        // A zero read is the peer closing before length bytes arrived.
        if (n <= 0)
            return false;
        p += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// One RSA-OAEP operation on a block; the output length or -1.
int rsa_block(EVP_PKEY *key, bool encrypt, const unsigned char *in, size_t in_len, unsigned char *out, size_t out_cap)
{
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(key, nullptr);
    if (!ctx)
        return -1;
    // out_len goes in as the capacity and comes back as the bytes written.
    size_t out_len = out_cap;
    bool ok = (encrypt ? EVP_PKEY_encrypt_init(ctx) : EVP_PKEY_decrypt_init(ctx)) > 0 &&
              EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_OAEP_PADDING) > 0 &&
              (encrypt ? EVP_PKEY_encrypt(ctx, out, &out_len, in, in_len)
                       : EVP_PKEY_decrypt(ctx, out, &out_len, in, in_len)) > 0;
    EVP_PKEY_CTX_free(ctx);
    return ok ? static_cast<int>(out_len) : -1;
}

} // namespace

int socket_create() { return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }

int socket_connect(int sock, const char *address, int port)
{
    struct sockaddr_in sa {};
    sa.sin_family = AF_INET;
    // Only dotted IPv4 text is taken; a host name must go through p2p_resolve_host first.
    if (sock < 0 || !address || port <= 0 || port > 65535 || inet_pton(AF_INET, address, &sa.sin_addr) != 1)
        return -1;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    // The socket is left non-blocking; the later steps wait with poll anyway.
    int flags = fcntl(sock, F_GETFL, 0);
    if (flags < 0 || fcntl(sock, F_SETFL, flags | O_NONBLOCK) != 0)
        return -1;
    if (connect(sock, reinterpret_cast<struct sockaddr *>(&sa), sizeof sa) == 0)
        return 0;
    if (errno != EINPROGRESS)
        return -1;
    // Writable means the connect has finished, and SO_ERROR tells whether it succeeded.
    if (!wait_ready(sock, POLLOUT, Clock::now() + std::chrono::milliseconds(P2P_TIMEOUT_MS)))
        return -1;
    int err = 0;
    socklen_t len = sizeof err;
    return getsockopt(sock, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0 ? 0 : -1;
}

void socket_destroy(int sock)
{
    if (sock < 0)
        return;
    forget_peer(sock);
    close(sock);
}

int p2p_create_keyfile()
{
    if (own_key)
        return 0;
    crypto_ready();
    // A modulus of P2P_BLOCK_BYTES*8 bits makes EVP_PKEY_get_size equal to P2P_BLOCK_BYTES, which
    // the peer check and the block loops rely on.
    own_key = EVP_RSA_gen(P2P_BLOCK_BYTES * 8);
    return own_key ? 0 : -1;
}

int p2p_cli_switch_keyfile(int sock)
{
    if (sock < 0 || !own_key)
        return -1;
    // Any earlier key of this socket is dropped first, so a failed swap leaves the socket with
    // none.
    forget_peer(sock);
    unsigned char *der = nullptr;
    int der_len = i2d_PUBKEY(own_key, &der);
    if (der_len <= 0)
        return -1;
    unsigned char head[4];
    uint32_t n = static_cast<uint32_t>(der_len);
    // Little-endian length: 294 (0x126) is sent as 26 01 00 00.
    for (int i = 0; i < 4; ++i)
        head[i] = static_cast<unsigned char>(n >> (8 * i));
    bool sent = send_all(sock, head, sizeof head) && send_all(sock, der, static_cast<size_t>(der_len));
    OPENSSL_free(der);
    if (!sent || !recv_all(sock, head, sizeof head))
        return -1;
    uint32_t peer_len = head[0] | head[1] << 8 | head[2] << 16 | static_cast<uint32_t>(head[3]) << 24;
    // The bound is checked before the read into the fixed stack buffer.
    if (peer_len == 0 || peer_len > P2P_MAX_KEY_BYTES)
        return -1;
    unsigned char peer_der[P2P_MAX_KEY_BYTES];
    if (!recv_all(sock, peer_der, peer_len))
        return -1;
    const unsigned char *p = peer_der;
    EVP_PKEY *key = d2i_PUBKEY(nullptr, &p, static_cast<long>(peer_len));
    // Only a key of our block size keeps the message sizes both ends expect.
    if (!key || EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA || EVP_PKEY_get_size(key) != P2P_BLOCK_BYTES) {
        EVP_PKEY_free(key);
        return -1;
    }
    // The key goes to the first free slot. When none is free it is freed and the call fails.
    for (Peer &slot : peers)
        if (slot.sock < 0) {
            slot = Peer{sock, key};
            return 0;
        }
    EVP_PKEY_free(key);
    return -1;
}

int rsa_cal_ensize(int length)
{
    if (length <= 0)
        return 0;
    // Rounds up to whole blocks: a length of P2P_BLOCK_PLAIN+1 gives 2*P2P_BLOCK_BYTES.
    return (length + P2P_BLOCK_PLAIN - 1) / P2P_BLOCK_PLAIN * P2P_BLOCK_BYTES;
}

int p2p_send(int sock, const void *data, int length, void *work, int work_size)
{
    Peer *peer = find_peer(sock);
    int total = rsa_cal_ensize(length);
    // rsa_cal_ensize gives 0 for length 0 or less, so the checks hold in either order. The whole
    // encrypted message must fit in work.
    if (!peer || !data || !work || length <= 0 || total > work_size)
        return -1;
    const auto *in = static_cast<const unsigned char *>(data);
    auto *out = static_cast<unsigned char *>(work);
    for (int done = 0, at = 0; done < length; done += P2P_BLOCK_PLAIN, at += P2P_BLOCK_BYTES) {
        int chunk = length - done < P2P_BLOCK_PLAIN ? length - done : P2P_BLOCK_PLAIN;
        // Each chunk of at most P2P_BLOCK_PLAIN bytes must become exactly one key-sized block. The
        // last chunk may be shorter.
        if (rsa_block(peer->key, true, in + done, static_cast<size_t>(chunk), out + at, P2P_BLOCK_BYTES) !=
            P2P_BLOCK_BYTES)
            return -1;
    }
    // -2 means encryption worked but sending failed. Success returns the plain length, not the
    // bytes sent.
    return send_all(sock, work, static_cast<size_t>(total)) ? length : -2;
}

int p2p_recv(int sock, void *work, int length, void *out, int out_size)
{
    // length is the encrypted size in whole blocks, which the caller must know beforehand, for
    // example from rsa_cal_ensize of the plain length.
    if (sock < 0 || !own_key || !work || !out || length <= 0 || length % P2P_BLOCK_BYTES != 0 ||
        length > P2P_WORK_BYTES || out_size < 0)
        return -1;
    if (!recv_all(sock, work, static_cast<size_t>(length)))
        return -2;
    const auto *in = static_cast<const unsigned char *>(work);
    auto *dst = static_cast<unsigned char *>(out);
    int produced = 0;
    for (int at = 0; at < length; at += P2P_BLOCK_BYTES) {
        unsigned char plain[P2P_BLOCK_BYTES];
        // Each block is decrypted into a stack buffer first, so out is written only after the room
        // check.
        int n = rsa_block(own_key, false, in + at, P2P_BLOCK_BYTES, plain, sizeof plain);
        // -3 covers a block that fails to decrypt or that would overflow out. Earlier blocks may
        // already be in out.
        if (n < 0 || n > out_size - produced)
            return -3;
        memcpy(dst + produced, plain, static_cast<size_t>(n));
        produced += n;
    }
    return produced;
}

int p2p_resolve_host(const char *name, char *address, size_t size)
{
    if (!address || size == 0)
        return -1;
    address[0] = '\0';
    if (!name || !*name)
        return -1;
    // "/etc/hosts" under the root is read only for a simulated device, and is looked up before
    // getaddrinfo.
    if (nvr_root()[0]) {
        FILE *f = fopen(dev_path("/etc/hosts").c_str(), "r");
        if (f) {
            char line[512];
            bool found = false;
            while (!found && fgets(line, sizeof line, f)) {
                // Text after '#' is dropped. The first field must parse as IPv4, names are
                // compared without case, and the first matching line wins.
                char *hash = strchr(line, '#');
                if (hash)
                    *hash = '\0';
                char *save = nullptr;
                char *addr = strtok_r(line, " \t\r\n", &save);
                struct in_addr probe;
                if (!addr || inet_pton(AF_INET, addr, &probe) != 1)
                    continue;
                for (char *h = strtok_r(nullptr, " \t\r\n", &save); h && !found;
                     h = strtok_r(nullptr, " \t\r\n", &save))
                    if (strcasecmp(h, name) == 0) {
                        snprintf(address, size, "%s", addr);
                        found = true;
                    }
            }
            fclose(f);
            if (found)
                return 0;
        }
    }
    struct addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    // A simulated device resolves through its own root only: the machine's
    // resolver would read the machine's files and send a query off the
    // machine. An address written as one still needs no lookup.
    if (nvr_root()[0])
        hints.ai_flags = AI_NUMERICHOST;
    struct addrinfo *res = nullptr;
    // Only the first result is used.
    if (getaddrinfo(name, nullptr, &hints, &res) != 0 || !res)
        return -1;
    char buf[INET_ADDRSTRLEN] = "";
    const auto *in = reinterpret_cast<const struct sockaddr_in *>(res->ai_addr);
    bool ok = inet_ntop(AF_INET, &in->sin_addr, buf, sizeof buf) != nullptr;
    freeaddrinfo(res);
    if (!ok)
        return -1;
    // snprintf truncates the address to size and terminates it.
    snprintf(address, size, "%s", buf);
    return 0;
}
