// Computed replies of the playback module: the recording download (1173)
// streamed as the daemon does it, in frame chunks of reply 6173, with the
// busy marker "/tmp/pbdownload" present while it streams.
//
// The recording is a short H.264 clip of FFmpeg's test source, made once
// on the first download and kept in the device root (no ffmpeg: the
// download ends at once, with no frame).

#include "tools/coresim/actions.h"

#include "platform/paths.h"
#include "platform/runner.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kReply = 6173;
constexpr size_t kHead = 88;
constexpr size_t kChunkRecord = 614496;
// Smaller than the daemon's 600 KiB, so that key frames come in pieces and
// the receiver's reassembly is exercised.
constexpr size_t kChunkData = 4096;

const char *const kSampleDir = "/var/lib/coresim";
const char *const kSample = "/var/lib/coresim/playback.h264";

std::mutex g_sample_mu;

bool read_file(const std::string &path, std::vector<uint8_t> *out)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out->insert(out->end(), buf, buf + n);
    fclose(f);
    return !out->empty();
}

// The clip as an Annex B stream with an access-unit delimiter before
// every frame.
bool load_sample(std::vector<uint8_t> *bytes)
{
    std::lock_guard<std::mutex> lock(g_sample_mu);
    const std::string path = dev_path(kSample);
    if (read_file(path, bytes))
        return true;
    std::string dir = dev_path("/var/lib");
    mkdir(dir.c_str(), 0755);
    mkdir(dev_path(kSampleDir).c_str(), 0755);
    const std::string tmp = path + ".part";
    const char *const argv[] = {"ffmpeg",       "-v",
                                "error",        "-y",
                                "-f",           "lavfi",
                                "-i",           "testsrc=size=320x240:rate=25",
                                "-t",           "4",
                                "-pix_fmt",     "yuv420p",
                                "-c:v",         "libx264",
                                "-g",           "25",
                                "-x264-params", "aud=1:repeat-headers=1",
                                "-bsf:v",       "h264_mp4toannexb",
                                "-f",           "h264",
                                tmp.c_str(),    nullptr};
    if (run_command(argv) != 0 || rename(tmp.c_str(), path.c_str()) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    return read_file(path, bytes);
}

// Frames of the clip: each starts at an access-unit delimiter.
std::vector<std::pair<size_t, size_t>> split_frames(const std::vector<uint8_t> &s)
{
    std::vector<size_t> starts;
    for (size_t i = 0; i + 4 < s.size(); ++i)
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 0 && s[i + 3] == 1 && (s[i + 4] & 0x1f) == 9)
            starts.push_back(i);
    std::vector<std::pair<size_t, size_t>> frames;
    for (size_t k = 0; k < starts.size(); ++k)
        frames.emplace_back(starts[k], (k + 1 < starts.size() ? starts[k + 1] : s.size()) - starts[k]);
    return frames;
}

void put32(uint8_t *p, uint32_t v) { memcpy(p, &v, 4); }

bool download(const SimRequest &, const SimSend &send)
{
    const std::string marker = dev_path("/tmp/pbdownload");
    int fd = open(marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0)
        close(fd);

    std::vector<uint8_t> sample;
    load_sample(&sample);
    std::unique_ptr<uint8_t[]> chunk(new uint8_t[kChunkRecord]);
    bool client_gone = false;
    uint32_t n = 0;
    for (const auto &[start, size] : split_frames(sample)) {
        uint8_t head[kHead] = {};
        put32(head + 40, static_cast<uint32_t>(size));
        put32(head + 72, 0xDEADBEEFu); // the daemon's own data address: junk here
        put32(head + 0, n++);
        for (size_t pos = 0; pos < size && !client_gone; pos += kChunkData) {
            size_t len = size - pos < kChunkData ? size - pos : kChunkData;
            memset(chunk.get(), 0, kChunkRecord);
            memcpy(chunk.get(), head, kHead);
            put32(chunk.get() + 88, static_cast<uint32_t>(pos));
            put32(chunk.get() + 92, static_cast<uint32_t>(len));
            memcpy(chunk.get() + 96, sample.data() + start + pos, len);
            client_gone = send(kReply, chunk.get(), kChunkRecord) != 0;
        }
        if (client_gone)
            break;
    }
    if (!client_gone) {
        memset(chunk.get(), 0, kChunkRecord);
        put32(chunk.get() + 92, static_cast<uint32_t>(-1));
        send(kReply, chunk.get(), kChunkRecord);
    }
    unlink(marker.c_str());
    return true;
}

} // namespace

CORESIM_ACTION(1173, download);
