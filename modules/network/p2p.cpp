// The P2P cloud binding: status, enabling and disabling through the daemon,
// unbinding, and the registration test that talks to the registration
// server itself.

#include "modules/network/network.h"

#include "frontend/web_utils.h"
#include "json/fields.h"
#include "json/kit.h"
#include "modules/change.h"
#include "modules/network/wire.h"
#include "platform/net.h"
#include "platform/p2p.h"
#include "store/records/network.h"

#include <cstdio>
#include <cstring>

namespace network {

using namespace webjson;

namespace {

// Results that on_test_p2p answers as decimal text. P2P_RESULT_TEXT is not a result: it caps how
// much of the server's reply text is kept.
enum {
    P2P_OK = 0,
    P2P_REFUSED = 2,
    P2P_NETWORK = 3,
    P2P_KEY_EXCHANGE = 4,
    P2P_RESULT_TEXT = 128,
};

// Each status member is answered under its own name. The nullptr request key keeps all of them out
// of what a request can set.
#define STATUS(m) WIRE_MEMBER(P2pStatus, m, #m, nullptr)
// In the order the page has always received them.
constexpr WireField kStatus[] = {
    STATUS(enable), STATUS(company), STATUS(email), STATUS(p2pstatus),   STATUS(cloudAccount), STATUS(registerCode),
    STATUS(dealer), STATUS(model),   STATUS(ipc),   STATUS(cloudServer), STATUS(region),
};
#undef STATUS
constexpr WireTable kStatusTable = WIRE_TABLE(kStatus, sizeof(P2pStatus));
static_assert(wire_fields_fit(kStatusTable));

Answer answer_int(int value)
{
    // Sixteen bytes hold any int: "-2147483648" is 11 characters plus the terminator.
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    return Answer::text(text);
}

// The registration itself on a connected socket: the result code.
int register_device(int sock, const P2pRegister &block)
{
    // The key files must be ready before anything is sent; a failure here answers 4 with nothing
    // on the wire.
    if (p2p_create_keyfile() != 0 || p2p_cli_switch_keyfile(sock) != 0)
        return P2P_KEY_EXCHANGE;

    unsigned char work[P2P_WORK_BYTES];
    P2pHeader head;
    memset(&head, 0, sizeof head);
    head.word[0] = 2;
    head.word[P2P_SIZE_WORD] = rsa_cal_ensize(sizeof block);
    head.word[4] = 1;
    // The header goes first, then the block, both through one work buffer; either send failing
    // gives P2P_NETWORK.
    if (p2p_send(sock, &head, sizeof head, work, sizeof work) < 0 ||
        p2p_send(sock, &block, sizeof block, work, sizeof work) < 0)
        return P2P_NETWORK;

    P2pHeader answer;
    memset(&answer, 0, sizeof answer);
    // Only an answer header of exactly its own size is accepted; a short or failed read counts as
    // a network error.
    if (p2p_recv(sock, work, rsa_cal_ensize(sizeof answer), &answer, sizeof answer) != sizeof answer)
        return P2P_NETWORK;
    const int32_t status = answer.word[P2P_STATUS_WORD];
    if (status == 2)
        return P2P_REFUSED;
    if (status != 0)
        return P2P_OK;

    // The body's size comes from the server: p2p_recv takes only a whole
    // number of blocks that fits the work buffer.
    unsigned char reply[P2P_WORK_BYTES];
    int got = p2p_recv(sock, work, answer.word[P2P_SIZE_WORD], reply, sizeof reply);
    if (got < 0)
        return P2P_NETWORK;
    char text[P2P_RESULT_TEXT + 1];
    // The copy is bounded by both the bytes received and P2P_RESULT_TEXT, so text always has room
    // for its terminator. For example, with 300 bytes received and no NUL, 128 bytes are kept.
    size_t len = strnlen(reinterpret_cast<const char *>(reply), got < P2P_RESULT_TEXT ? got : P2P_RESULT_TEXT);
    memcpy(text, reply, len);
    text[len] = '\0';
    ipc_notice(3700, text, static_cast<int>(len));
    cgi_stop_ipc();
    return P2P_OK;
}

} // namespace

// on_p2p_status_info_cb turns the daemon's status record into JSON in kStatus order. When no reply
// handler answers, the JSON error is the answer.
Answer on_get_p2p_info(const char *) { return exchange(3702, nullptr, 0, CGI_JSON).answer; }

int on_p2p_status_info_cb(int count, const void *payload, uint32_t)
{
    return ipc_reply_record(count, payload, kStatusTable, CGI_JSON);
}

// Enabling sends a zeroed record holding only enable and region with 3700, and stores nothing
// here. Disabling first stores enable 0 and the region in one transaction, then sends the whole
// stored record with 3701. A failed store answers the text error before the daemon is told.
Answer on_set_p2p_info(const char *param)
{
    JsonPtr body = parse_object(param);
    const int32_t enable = get_int(body.get(), "enableP2P");
    const int32_t region = get_int(body.get(), "region");
    p2p_info rec;
    memset(&rec, 0, sizeof rec);
    if (enable != 0) {
        rec.enable = enable;
        rec.region = region;
        return exchange(3700, &rec, sizeof rec, CGI_TEXT).answer;
    }
    {
        StoreTransaction tx(QXDB_PATH);
        read_p2p_info(QXDB_PATH, &rec);
        rec.enable = 0;
        rec.region = region;
        write_p2p_info(QXDB_PATH, &rec);
        if (!change_stored(tx))
            return Answer::error(CGI_TEXT);
    }
    return exchange(3701, &rec, sizeof rec, CGI_TEXT).answer;
}

int on_enable_p2p_cb(int count, const void *payload, uint32_t length)
{
    if (count < 1)
        return ipc_reply_error(CGI_TEXT);
    // The daemon's first int32 picks the text. A code not listed, such as 1 or 4, answers
    // ERR_UNKNOWN; a missing reply answers the text error.
    switch (ipc_read_i32(payload, length, 0)) {
    case 0:
        return ipc_reply_text("ERR_OK");
    case 2:
        return ipc_reply_text("ERR_NOTFOUND");
    case 3:
        return ipc_reply_text("ERR_NETWORK");
    case 5:
        return ipc_reply_text("ERR_MAC_FORMAT");
    case 6:
        return ipc_reply_text("ERR_AUTH_FAILED");
    case 7:
        return ipc_reply_text("ERR_NO_UUID");
    default:
        return ipc_reply_text("ERR_UNKNOWN");
    }
}

int on_disable_p2p_cb(int count, const void *payload, uint32_t length)
{
    return answer_result_text(count, payload, length, "OK", "ERR");
}

// Builds the registration block from the MAC, the page's deviceName and sn, and four stored P2P
// texts, then talks to the registration server without the daemon.
Answer on_test_p2p(const char *param)
{
    JsonPtr body = parse_object(param);
    P2pRegister block;
    memset(&block, 0, sizeof block);
    char mac0[18];
    get_mac_addr(mac0, nullptr);
    copy_text(block.mac, mac0);
    copy_member_text(block.deviceName, body.get(), "deviceName", NULL_TEXT);
    copy_member_text(block.sn, body.get(), "sn", NULL_TEXT);
    p2p_info info;
    read_p2p_info(QXDB_PATH, &info);
    memcpy(block.textA, info.textA, sizeof block.textA);
    memcpy(block.textB, info.textB, sizeof block.textB);
    memcpy(block.textC, info.textC, sizeof block.textC);
    memcpy(block.textD, info.textD, sizeof block.textD);

    // Starting at P2P_NETWORK means a failed socket, name lookup or connect answers 3 without
    // calling register_device.
    int result = P2P_NETWORK;
    char address[64];
    int sock = socket_create();
    if (sock >= 0 && p2p_resolve_host(P2P_SERVER_HOST, address, sizeof address) == 0 &&
        socket_connect(sock, address, P2P_SERVER_PORT) == 0)
        result = register_device(sock, block);
    socket_destroy(sock);
    return answer_int(result);
}

Answer on_cgi_p2p_unbind_device(const char *) { return exchange(2302, nullptr, 0, CGI_JSON).answer; }

// The payload is not read: every reply answers {"res":0}.
int on_cgi_p2p_unbind_device_cb(int, const void *, uint32_t)
{
    JsonPtr out(json_object_new_object());
    add_int(out.get(), "res", 0);
    return ipc_reply_json(out.get());
}

} // namespace network
