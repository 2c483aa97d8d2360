// Reply tables handed to the daemon simulator with --replies.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/coresim/reply_table.h"

// A reply table is read from any text, and a load that reports failure must say why.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    ReplyTable table;
    std::string error;
    // A refused table must carry a reason: false with an empty error aborts.
    if (!reply_table_load(text.c_str(), &table, &error) && error.empty())
        abort();
    // No reply payload kept in the table may exceed 16 MiB (16 × 1024 × 1024 bytes).
    for (auto &entry : table.codes)
        for (auto &reply : entry.second)
            if (reply.payload.size() > 16u * 1024 * 1024)
                abort();
    return 0;
}
