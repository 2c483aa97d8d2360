// Linked into the static webcgi only, with -Wl,--wrap=OPENSSL_cpuid_setup:
// libcrypto's start-up call of its CPU probe (made from the program's .init,
// before main) is skipped; every call made once main runs (libcrypto's own
// initialisation, on the first use of libcrypto, see
// platform/crypto_ready.h) runs the probe as before.

extern "C" void __real_OPENSSL_cpuid_setup(void);

namespace {
bool g_main_started;
} // namespace

void crypto_probe_allowed() { g_main_started = true; }

extern "C" void __wrap_OPENSSL_cpuid_setup(void)
{
    if (g_main_started)
        __real_OPENSSL_cpuid_setup();
}
