// Prints the throughput of our CRC-32 (dispatching and portable paths) and of
// zlib's crc32 over the same buffers, and the ratio ours / zlib.
//   bench_crc32 [MiB]   (default 256 MiB processed per measurement)

#include "update/crc32.h"

#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Fn = uint32_t (*)(const unsigned char *, size_t, size_t);

// Feeds the buffer to crc32 in pieces of chunk bytes, carrying the running value, so the result
// matches a single pass. The last piece is shorter when len is not a multiple of chunk: for 4 MiB
// and chunk 65532 that is 64 full pieces and 256 bytes.
uint32_t ours(const unsigned char *p, size_t len, size_t chunk)
{
    uint32_t c = 0;
    for (size_t at = 0; at < len; at += chunk)
        c = crc32(c, static_cast<const void *>(p + at), size_t(len - at < chunk ? len - at : chunk));
    return c;
}

uint32_t portable(const unsigned char *p, size_t len, size_t chunk)
{
    uint32_t c = 0;
    for (size_t at = 0; at < len; at += chunk)
        c = crc32_portable(c, p + at, len - at < chunk ? len - at : chunk);
    return c;
}

uint32_t zlib(const unsigned char *p, size_t len, size_t chunk)
{
    // Calling zlib's crc32 with a null buffer returns its starting value, so the chunk loop begins
    // from the same state as the other two functions.
    uLong c = ::crc32(uLong(0), static_cast<const Bytef *>(nullptr), uInt(0));
    for (size_t at = 0; at < len; at += chunk)
        c = ::crc32(c, static_cast<const Bytef *>(p + at), uInt(len - at < chunk ? len - at : chunk));
    return uint32_t(c);
}

// Best of five runs, in GB/s.
double measure(Fn fn, const std::vector<unsigned char> &buf, size_t total, size_t chunk, uint32_t *out)
{
    double best = 0;
    for (int run = 0; run < 5; run++) {
        auto t0 = std::chrono::steady_clock::now();
        uint32_t c = 0;
        // Runs whole buffers until at least total bytes are passed: 256 MiB over a 4 MiB buffer is
        // 64 calls.
        for (size_t done = 0; done < total; done += buf.size())
            c ^= fn(buf.data(), buf.size(), chunk);
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        *out = c;
        // Bytes per second divided by 1e9, so decimal GB/s.
        double gbs = double(total) / s / 1e9;
        if (gbs > best)
            best = gbs;
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    size_t mib = argc > 1 ? size_t(strtoul(argv[1], nullptr, 0)) : 256;
    // A 4 MiB buffer filled by a fixed-seed linear congruential generator, so every run hashes the
    // same bytes.
    std::vector<unsigned char> buf(4 << 20);
    uint32_t x = 1;
    for (auto &b : buf) {
        x = x * 1103515245u + 12345u;
        b = (unsigned char)(x >> 16);
    }
    const size_t total = mib << 20;
    printf("%-10s %-10s %10s %10s %10s %8s %8s\n", "chunk", "", "ours GB/s", "port GB/s", "zlib GB/s", "ours/z",
           "port/z");
    bool same = true;
    // 65532 is not a power of two, and buf.size() hashes the whole buffer in one call.
    for (size_t chunk : {size_t(64), size_t(1024), size_t(65532), buf.size()}) {
        uint32_t a, b, c;
        double o = measure(ours, buf, total, chunk, &a);
        double p = measure(portable, buf, total, chunk, &b);
        double z = measure(zlib, buf, total, chunk, &c);
        // Stays true only if both our paths equal zlib for every chunk size.
        same = same && a == c && b == c;
        printf("%-10zu %-10s %10.2f %10.2f %10.2f %8.2f %8.2f\n", chunk, "bytes", o, p, z, o / z, p / z);
    }
    if (!same) {
        puts("MISMATCH: results differ from zlib");
        return 1;
    }
    return 0;
}
