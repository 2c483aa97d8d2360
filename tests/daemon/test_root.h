#pragma once
// One device root for the whole test program: the socket library resolves
// NVR_ROOT once per process.

#include <string>

const std::string &test_root();
// The rooted path of the daemon socket.
std::string test_socket_path();
