#pragma once
// Daemon payloads and replies of the template module: fixed-width fields,
// every size and offset asserted, the same on the device's 32-bit ARM.

#include <cstddef>
#include <cstdint>

namespace example {

struct ExampleStateReply {
    int32_t chn;
    int32_t state;
    char name[32];
};
static_assert(sizeof(ExampleStateReply) == 40);
static_assert(offsetof(ExampleStateReply, state) == 4);
static_assert(offsetof(ExampleStateReply, name) == 8);

} // namespace example
