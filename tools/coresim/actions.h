#pragma once
// Computed replies of the simulator. Where a fixed reply cannot do (state
// that follows the requests, file work under the device root, a stream of
// chunks), a module registers an action for a request code, in a file of its
// own: tools/coresim/actions_<module>.cpp, or actions_<topic>.cpp for a
// topic that keeps state of its own (the device log, the camera OSD texts).
//
//     static bool format_disk(const SimRequest &req, const SimSend &send) { ... }
//     CORESIM_ACTION(3202, format_disk);
//
// An action runs on the requesting connection's thread (one per client), so
// it may take its time; state shared between requests needs its own lock.
// A --replies file entry for the same code wins over an action, and an
// action over the built-in reply files.

#include <cstdint>
#include <functional>

struct SimRequest {
    int32_t code;
    const uint8_t *payload; // null when length is 0
    uint32_t length;
};

// Sends one message back to the client that asked: 0, or -1 when it is gone.
using SimSend = std::function<int(int32_t code, const void *payload, uint32_t length)>;

// True when the action answered the request (or chose to send nothing);
// false hands it on to the built-in reply files.
using SimAction = bool (*)(const SimRequest &request, const SimSend &send);

void coresim_register_action(int32_t code, SimAction action);
SimAction coresim_find_action(int32_t code);

#define CORESIM_ACTION_CAT2(a, b) a##b
#define CORESIM_ACTION_CAT(a, b) CORESIM_ACTION_CAT2(a, b)
#define CORESIM_ACTION(code, action)                                                                                   \
    [[maybe_unused]] static const int CORESIM_ACTION_CAT(coresim_action_, __LINE__) =                                  \
        (coresim_register_action(code, action), 0)
