#pragma once
// Two handlers for registry tests: each says which one ran, with what, so
// a dispatch shows the row it reached. They answer nothing.

#include "frontend/dispatchreq.h"

#include <string>

inline std::string g_called;

inline Answer handler_a(const char *p)
{
    g_called = std::string("a:") + p;
    return {};
}

inline Answer handler_b(const char *p)
{
    g_called = std::string("b:") + p;
    return {};
}

// Dispatches name and says which handler ran, with what ("" for none).
inline std::string dispatched(const char *name, const char *param)
{
    g_called.clear();
    DispatchWebReq(name, param);
    return g_called;
}
