// The cloud registration test ("/7062") against a fake registration server
// on a loopback address of its own, named in the device root's /etc/hosts.

#include "tests/network/network_fixture.h"

#include "modules/network/wire.h"
#include "platform/p2p.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <thread>

using namespace nettest;
using network::P2pHeader;
using network::P2pRegister;

namespace {

// What the fake server saw of the client.
struct Seen {
    P2pHeader head{};
    P2pRegister block{};
    bool got_block = false;
};

using Scenario = std::function<void(int conn, Seen &seen)>;

// Milliseconds of a wait that only a hung client runs out.
constexpr int kHang = 120000;

class FakeRegistrationServer {
public:
    FakeRegistrationServer(const std::string &address, Scenario scenario) : scenario_(std::move(scenario))
    {
        // The server's key is made before the client comes: making one takes
        // seconds under emulation, longer than the client waits for it.
        p2p_create_keyfile();
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(P2P_SERVER_PORT);
        inet_pton(AF_INET, address.c_str(), &a.sin_addr);
        ok_ = bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && listen(fd_, 1) == 0;
        if (ok_)
            thread_ = std::thread([this] { serve(); });
    }
    ~FakeRegistrationServer()
    {
        // Wakes a server still waiting for a client that never came.
        shutdown(fd_, SHUT_RDWR);
        if (thread_.joinable())
            thread_.join();
        close(fd_);
    }
    bool ok() const { return ok_; }
    Seen seen;

private:
    void serve()
    {
        // Generous limits: only a hang runs into them.
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, kHang) != 1)
            return;
        int conn = accept(fd_, nullptr, nullptr);
        if (conn < 0)
            return;
        // The client makes its key after connecting and sends it first; the
        // server's waits (bounded as the client's are) start once it is here,
        // however long making it took.
        pollfd c{conn, POLLIN, 0};
        poll(&c, 1, kHang);
        scenario_(conn, seen);
        socket_destroy(conn);
    }
    int fd_ = -1;
    bool ok_ = false;
    Scenario scenario_;
    std::thread thread_;
};

// The server's side of a whole exchange up to its answer header.
bool take_registration(int conn, Seen &seen)
{
    unsigned char work[P2P_WORK_BYTES];
    if (p2p_create_keyfile() != 0 || p2p_cli_switch_keyfile(conn) != 0)
        return false;
    if (p2p_recv(conn, work, rsa_cal_ensize(sizeof seen.head), &seen.head, sizeof seen.head) != sizeof seen.head)
        return false;
    seen.got_block = p2p_recv(conn, work, seen.head.word[2], &seen.block, sizeof seen.block) == sizeof seen.block;
    return seen.got_block;
}

void answer(int conn, int32_t status, const std::string &body)
{
    unsigned char work[P2P_WORK_BYTES];
    P2pHeader head{};
    head.word[3] = status;
    head.word[2] = rsa_cal_ensize(static_cast<int>(body.size()));
    p2p_send(conn, &head, sizeof head, work, sizeof work);
    if (!body.empty())
        p2p_send(conn, body.data(), static_cast<int>(body.size()), work, sizeof work);
}

// Waits until the client has closed the connection, so the server's last
// bytes are never cut off by its own close.
void until_closed(int conn)
{
    pollfd p{conn, POLLIN, 0};
    char c;
    while (poll(&p, 1, kHang) == 1 && recv(conn, &c, 1, 0) > 0) {
    }
}

class P2pTest : public NetworkTest {
protected:
    // Each test its own loopback address.
    std::string use_address(int n)
    {
        std::string address = "127.0.19." + std::to_string(n);
        dev.write_file("/etc/hosts",
                       "# fake registration server\n127.0.0.1 localhost\n" + address + " " + P2P_SERVER_HOST + "\n");
        return address;
    }
    void store_texts()
    {
        p2p_info info{};
        strcpy(info.textA, "alpha");
        memset(info.textD, 'd', sizeof info.textD); // no terminator
        write_p2p_info(d(), &info);
    }
};

} // namespace

TEST_F(P2pTest, AcceptedRegistrationForwardsTheServersText)
{
    store_texts();
    const std::string body = std::string(200, 'k'); // longer than the text taken, unterminated
    FakeRegistrationServer server(use_address(11), [&](int conn, Seen &seen) {
        if (take_registration(conn, seen))
            answer(conn, 0, body);
        until_closed(conn);
    });
    ASSERT_TRUE(server.ok());
    auto r = post("/7062", R"({"sn":"SN123","deviceName":"Front door"})");
    EXPECT_EQ(r.body, "0");
    ASSERT_TRUE(daemon.wait_for_code(3700));
    EXPECT_EQ(daemon.messages(3700).at(0).payload, Bytes(128, 'k'));

    // The header and block the server received.
    const Seen &seen = server.seen;
    EXPECT_EQ(seen.head.word[0], 2);
    EXPECT_EQ(seen.head.word[2], rsa_cal_ensize(568));
    EXPECT_EQ(seen.head.word[4], 1);
    ASSERT_TRUE(seen.got_block);
    EXPECT_STREQ(seen.block.deviceName, "Front door");
    EXPECT_STREQ(seen.block.sn, "SN123");
    EXPECT_STREQ(seen.block.textA, "alpha");
    EXPECT_EQ(std::string(seen.block.textD, sizeof seen.block.textD), std::string(64, 'd'));
    EXPECT_EQ(strlen(seen.block.mac), 17u);
}

TEST_F(P2pTest, ServerStatusGivesTheResult)
{
    const std::pair<int32_t, const char *> cases[] = {{2, "2"}, {5, "0"}};
    int n = 20;
    for (const auto &[status, want] : cases) {
        int32_t s = status;
        FakeRegistrationServer server(use_address(n++), [&](int conn, Seen &seen) {
            if (take_registration(conn, seen))
                answer(conn, s, "");
            until_closed(conn);
        });
        ASSERT_TRUE(server.ok());
        EXPECT_EQ(post("/7062", R"({"sn":"x"})").body, want) << status;
    }
    EXPECT_TRUE(daemon.messages(3700).empty());
}

TEST_F(P2pTest, GarbageShortOrMissingAnswersFail)
{
    struct Case {
        const char *what;
        Scenario scenario;
        const char *want;
    } cases[] = {
        {"garbage instead of a key",
         [](int conn, Seen &) {
             const char junk[] = "\xff\xff\xff\x7fHTTP/1.1 400 Bad Request\r\n\r\n";
             send(conn, junk, sizeof junk, MSG_NOSIGNAL);
             until_closed(conn);
         },
         "4"},
        {"a key too long to be one",
         [](int conn, Seen &) {
             Bytes big(4 + 5000, 'z');
             uint32_t len = 5000;
             memcpy(big.data(), &len, 4);
             send(conn, big.data(), big.size(), MSG_NOSIGNAL);
             until_closed(conn);
         },
         "4"},
        {"closes after the keys",
         [](int conn, Seen &) {
             p2p_create_keyfile();
             p2p_cli_switch_keyfile(conn);
         },
         "3"},
        {"answer blocks that do not decrypt",
         [](int conn, Seen &seen) {
             if (take_registration(conn, seen)) {
                 Bytes noise(P2P_BLOCK_BYTES, 0x5a);
                 send(conn, noise.data(), noise.size(), MSG_NOSIGNAL);
             }
             until_closed(conn);
         },
         "3"},
        {"accepted with a body size that does not fit",
         [](int conn, Seen &seen) {
             if (take_registration(conn, seen)) {
                 unsigned char work[P2P_WORK_BYTES];
                 P2pHeader head{};
                 head.word[2] = 1 << 30;
                 p2p_send(conn, &head, sizeof head, work, sizeof work);
             }
             until_closed(conn);
         },
         "3"},
    };
    int n = 30;
    for (Case &c : cases) {
        FakeRegistrationServer server(use_address(n++), c.scenario);
        ASSERT_TRUE(server.ok());
        EXPECT_EQ(post("/7062", "{}").body, c.want) << c.what;
    }
    EXPECT_TRUE(daemon.messages(3700).empty());
}

TEST_F(P2pTest, NoServerOrASilentOneIsANetworkFailure)
{
    use_address(40); // nothing listens there
    EXPECT_EQ(post("/7062", "{}").body, "3");

    // A server that swaps keys and then says nothing: the wait is bounded.
    FakeRegistrationServer server(use_address(41), [](int conn, Seen &seen) {
        take_registration(conn, seen);
        until_closed(conn);
    });
    ASSERT_TRUE(server.ok());
    EXPECT_EQ(post("/7062", "{}").body, "3");
}
