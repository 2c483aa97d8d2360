#pragma once
// libcrypto's set-up before its first use in a process.
//
// libcrypto probes the CPU for the instructions its ciphers and digests may
// use. Linked statically, it does that at the start of every process, before
// main, although few requests ever encrypt anything, and on a virtual
// machine each probing instruction traps to the host. The static webcgi
// therefore skips that start-up probe (see frontend/crypto_probe.cpp); each
// entry point into libcrypto calls crypto_ready() first, and libcrypto's own
// initialisation then runs the probe, once per process.

#include <openssl/crypto.h>

inline void crypto_ready() { OPENSSL_init_crypto(0, nullptr); }
