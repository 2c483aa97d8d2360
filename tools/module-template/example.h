#pragma once
// Module 99 (template): handlers answer what they return; reply handlers
// answer through the exchange.

#include "daemon/ipc.h"
#include "frontend/answer.h"

#include <cstdint>

namespace example {

void on_example_ipc_callback(void *context, const QxMsgHeader *header, const void *payload);

// A waited exchange of this module: the module's callback, the payload
// before its length, the request's context last.
inline IpcOutcome exchange(int code, const void *payload, int length, int kind, void *context = nullptr)
{
    return ipc_exchange(on_example_ipc_callback, code, payload, length, kind, context);
}

Answer on_get_example_holidays(const char *param);                            // /9990
Answer on_set_example_holiday(const char *param);                             // /9991
Answer on_get_example_state(const char *param);                               // /9992
int on_get_example_state_cb(int count, const void *payload, uint32_t length); // 14992

} // namespace example
