#pragma once
// Two handlers for registry tests: each says which one ran, with what, and
// returns a result of its own, so a dispatch shows the row it reached.

#include <string>

inline std::string g_called;

inline int handler_a(const char *p)
{
    g_called = std::string("a:") + p;
    return 7;
}

inline int handler_b(const char *p)
{
    g_called = std::string("b:") + p;
    return 8;
}
