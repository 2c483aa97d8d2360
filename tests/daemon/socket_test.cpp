// The message socket: frame format, client link and server side, and what
// happens with bad frames and vanished peers.

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/qxsocket.h"
#include "platform/qxsocket_server.h"
#include "tests/daemon/test_root.h"
#include "tests/support/fake_daemon.h"

using namespace std::chrono_literals;
using nvrtest::Bytes;
using nvrtest::FakeDaemon;

namespace {

// What the client's callback saw.
struct Seen {
    int32_t code;
    uint32_t length;
    bool null_payload;
    Bytes payload;
};
std::mutex g_seen_mu;
std::vector<Seen> g_seen;

void record_cb(void *, const QxMsgHeader *h, const void *payload)
{
    Seen s{h->code, h->length, payload == nullptr, {}};
    if (payload)
        s.payload.assign(static_cast<const uint8_t *>(payload), static_cast<const uint8_t *>(payload) + h->length);
    std::lock_guard<std::mutex> lock(g_seen_mu);
    g_seen.push_back(s);
}

std::vector<Seen> seen()
{
    std::lock_guard<std::mutex> lock(g_seen_mu);
    return g_seen;
}

// Only a message that never comes runs out the limit.
bool wait_seen(size_t n, std::chrono::milliseconds timeout = 60000ms)
{
    auto until = std::chrono::steady_clock::now() + timeout;
    while (seen().size() < n) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A client that writes raw bytes, for frames the library would never send.
int raw_connect(const std::string &path)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void raw_header(int fd, int32_t code, uint32_t length)
{
    unsigned char h[16];
    qx_header_encode(QxMsgHeader{code, length, 0}, h);
    ASSERT_EQ(write(fd, h, sizeof h), 16);
}

// True when the peer closed fd (read sees the end) within the timeout.
bool closed_by_peer(int fd)
{
    timeval tv{3, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char c;
    return read(fd, &c, 1) == 0;
}

class SocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::lock_guard<std::mutex> lock(g_seen_mu);
        g_seen.clear();
    }
    void TearDown() override { qx_sock_uninit(); }
};

} // namespace

TEST(QxFrame, HeaderIsLittleEndianOnTheWire)
{
    unsigned char raw[16];
    qx_header_encode(QxMsgHeader{-2, 0x01020304u, 0x1122334455667788ull}, raw);
    const unsigned char want[16] = {0xfe, 0xff, 0xff, 0xff, 0x04, 0x03, 0x02, 0x01,
                                    0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11};
    EXPECT_EQ(0, std::memcmp(raw, want, 16));
    QxMsgHeader back = qx_header_decode(raw);
    EXPECT_EQ(back.code, -2);
    EXPECT_EQ(back.length, 0x01020304u);
    EXPECT_EQ(back.tag, 0x1122334455667788ull);
}

TEST_F(SocketTest, MessagesBothWaysWithAndWithoutPayload)
{
    FakeDaemon daemon(test_socket_path());
    daemon.replies(3400, {{8400, {1, 2, 3, 4, 5}, 0ms}, {8400, {}, 0ms}});
    ASSERT_EQ(qx_sock_init(record_cb, 0, 3, "/var/run/qxsocket"), 0);
    const char body[] = "abc";
    ASSERT_EQ(qx_sock_send_msg(1, 3400, body, 3, 0), 0);
    ASSERT_EQ(qx_sock_send_msg(1, 1702, nullptr, 0, 0), 0);
    ASSERT_TRUE(wait_seen(2));

    auto got = daemon.messages();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].code, 3400);
    EXPECT_EQ(got[0].payload, (Bytes{'a', 'b', 'c'}));
    EXPECT_EQ(got[1].code, 1702);
    EXPECT_TRUE(got[1].payload.empty());
    EXPECT_EQ(got[0].connection, got[1].connection) << "one link kept for the whole process";

    auto s = seen();
    EXPECT_EQ(s[0].code, 8400);
    EXPECT_EQ(s[0].length, 5u);
    EXPECT_EQ(s[0].payload, (Bytes{1, 2, 3, 4, 5}));
    EXPECT_EQ(s[1].length, 0u);
    EXPECT_TRUE(s[1].null_payload) << "an empty reply comes with a null payload";
}

TEST_F(SocketTest, InitBeforeEverySendKeepsTheLink)
{
    FakeDaemon daemon(test_socket_path());
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(qx_sock_init(record_cb, 0, 3, "/var/run/qxsocket"), 0);
        ASSERT_EQ(qx_sock_send_msg(1, 100 + i, nullptr, 0, 0), 0);
    }
    ASSERT_TRUE(daemon.wait_for(3));
    for (auto &m : daemon.messages())
        EXPECT_EQ(m.connection, 1);
}

TEST_F(SocketTest, NoDaemonMeansFailedSends)
{
    unlink(test_socket_path().c_str());
    EXPECT_EQ(qx_sock_init(record_cb, 0, 3, "/var/run/qxsocket"), -1);
    EXPECT_EQ(qx_sock_send_msg(1, 3485, nullptr, 0, 0), -1);
}

TEST_F(SocketTest, BadSendArgumentsAreRefused)
{
    FakeDaemon daemon(test_socket_path());
    ASSERT_EQ(qx_sock_init(record_cb, 0, 3, "/var/run/qxsocket"), 0);
    EXPECT_EQ(qx_sock_send_msg(1, 1, nullptr, 4, 0), -1);
    static char big[1];
    EXPECT_EQ(qx_sock_send_msg(1, 1, big, QX_MAX_PAYLOAD + 1, 0), -1);
    EXPECT_TRUE(daemon.messages().empty());
}

TEST_F(SocketTest, SixteenMebibytesIsTheLargestFrame)
{
    FakeDaemon daemon(test_socket_path());
    Bytes big(QX_MAX_PAYLOAD, 0x5a);
    ASSERT_EQ(qx_sock_init(record_cb, 0, 3, "/var/run/qxsocket"), 0);
    ASSERT_EQ(qx_sock_send_msg(1, 7, big.data(), QX_MAX_PAYLOAD, 0), 0);
    ASSERT_TRUE(daemon.wait_for(1, 10000ms));
    EXPECT_EQ(daemon.messages()[0].payload.size(), QX_MAX_PAYLOAD);
}

TEST_F(SocketTest, ServerClosesOnOversizeOrCutFramesAndKeepsServing)
{
    FakeDaemon daemon(test_socket_path());

    int over = raw_connect(daemon.path());
    ASSERT_GE(over, 0);
    raw_header(over, 5, QX_MAX_PAYLOAD + 1);
    EXPECT_TRUE(closed_by_peer(over));
    close(over);

    int cut = raw_connect(daemon.path());
    ASSERT_GE(cut, 0);
    raw_header(cut, 6, 100);
    ASSERT_EQ(write(cut, "0123456789", 10), 10);
    close(cut); // vanishes mid-frame

    int half = raw_connect(daemon.path());
    ASSERT_GE(half, 0);
    ASSERT_EQ(write(half, "\x01\x02\x03", 3), 3); // not even a whole header
    close(half);

    // Still serving, and none of the broken frames counted as a message.
    ASSERT_EQ(qx_sock_init(record_cb, 0, 3, "/var/run/qxsocket"), 0);
    ASSERT_EQ(qx_sock_send_msg(1, 42, nullptr, 0, 0), 0);
    ASSERT_TRUE(daemon.wait_for(1));
    EXPECT_EQ(daemon.codes(), std::vector<int32_t>{42});
}

// A daemon that answers with a bad frame or hangs up: the client closes
// the link without calling back, and the next send opens a fresh one.
TEST_F(SocketTest, ClientDropsBadLinkAndReconnects)
{
    struct Case {
        const char *name;
        uint32_t reply_length; // announced by the bad reply; 0: just hang up
    };
    for (Case c : {Case{"oversize reply", QX_MAX_PAYLOAD + 1}, Case{"daemon hangs up", 0}}) {
        SCOPED_TRACE(c.name);
        std::string path = test_socket_path();
        unlink(path.c_str());
        int lfd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        ASSERT_EQ(bind(lfd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        ASSERT_EQ(listen(lfd, 4), 0);

        ASSERT_EQ(qx_sock_init(record_cb, 0, 3, "/var/run/qxsocket"), 0);
        ASSERT_EQ(qx_sock_send_msg(1, 1, nullptr, 0, 0), 0);
        int conn = accept(lfd, nullptr, nullptr);
        ASSERT_GE(conn, 0);
        unsigned char req[16];
        ASSERT_EQ(read(conn, req, 16), 16);
        if (c.reply_length) {
            raw_header(conn, 5001, c.reply_length);
            EXPECT_TRUE(closed_by_peer(conn)) << "client must close a link that sent a bad frame";
        }
        close(conn);

        // The client notices asynchronously; sends made before that may still
        // go into the dead socket, then one reconnects.
        bool reconnected = false;
        for (int i = 0; i < 300 && !reconnected; ++i) {
            qx_sock_send_msg(1, 2, nullptr, 0, 0);
            pollfd p{lfd, POLLIN, 0};
            reconnected = poll(&p, 1, 10) == 1;
        }
        EXPECT_TRUE(reconnected);
        EXPECT_TRUE(seen().empty()) << "a bad frame is never delivered";
        qx_sock_uninit();
        close(lfd);
        unlink(path.c_str());
    }
}

// What request tests rely on: once a client process has ended, everything
// it wrote is in messages(), without waiting for a count.
TEST(FakeDaemonFixture, MessagesOfAnEndedProcessAreAllThere)
{
    FakeDaemon daemon(test_socket_path());
    for (int round = 0; round < 5; ++round) {
        daemon.clear();
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Plain frames on a fresh socket: the child must not touch the
            // parent's library state.
            int fd = raw_connect(daemon.path());
            unsigned char payload[672] = {};
            for (int i = 0; i < 40; ++i)
                if (fd < 0 || qx_write_frame(fd, 3485, payload, sizeof payload, 0) != 0)
                    _exit(1);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        auto got = daemon.messages(3485);
        ASSERT_EQ(got.size(), 40u) << "round " << round;
        EXPECT_EQ(got.back().payload.size(), 672u);
    }
}
