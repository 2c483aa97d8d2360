// Daemon replies of every handler module, through each module's own reply
// dispatcher: any code and any bytes must be read within the payload and be
// answered at most once, or ignored.
//
// Input: byte 0 picks the module's reply table, byte 1 the reply row whose
// request is waiting, byte 2 how the reply arrives (bit 0: with another
// code first, bit 1: twice); the rest is the payload.

#include "daemon/ipc.h"
#include "frontend/cgi.h"
#include "platform/paths.h"
#include "platform/qxsocket_server.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static char root[] = "/tmp/fuzzreply.XXXXXX";
    if (!mkdtemp(root))
        abort();
    setenv("NVR_ROOT", root, 1);
    for (const char *d : {"/mnt", "/mnt/nand", "/mnt/nand/app", "/tmp", "/var", "/var/run"})
        mkdir((std::string(root) + d).c_str(), 0700);
    cgiOut = fopen("/dev/null", "w");
    // A daemon that takes whatever reply handlers send (log records, notices).
    if (!qx_server_start(dev_path(QX_SOCKET_PATH),
                         [](const std::shared_ptr<QxConn> &, const QxMsgHeader &, const uint8_t *) {}))
        abort();
    if (ipc_reply_table_count() == 0)
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    const IpcReplyTable *table = ipc_reply_table_at(data[0] % ipc_reply_table_count());
    if (table->count == 0)
        return 0;
    const IpcReplyRow &row = table->rows[data[1] % table->count];
    // An exact-size copy so that any read past the payload is caught.
    std::vector<uint8_t> payload(data + 3, data + size);
    QxMsgHeader header{};
    header.length = static_cast<uint32_t>(payload.size());
    const void *bytes = payload.empty() ? nullptr : payload.data();

    ipc_await_reply(ipc_row_request(row));
    if (data[2] & 1) {
        header.code = row.code + 1;
        ipc_deliver_reply(table->dispatcher, &header, bytes);
    }
    header.code = row.code;
    ipc_deliver_reply(table->dispatcher, &header, bytes);
    const int32_t first = g_callback_done.load();
    if (data[2] & 2) {
        ipc_deliver_reply(table->dispatcher, &header, bytes);
        // A second reply after an answer must not be handled again.
        if (first != 0 && g_callback_done.load() != first)
            abort();
    }
    return 0;
}
