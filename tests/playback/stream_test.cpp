// The recording download's inner parts without a daemon: the AVI writer on
// its own, and the chunk handler fed through the daemon link's reply path
// as the delivery thread feeds it, with the files checked by FFmpeg.

#include "daemon/ipc.h"
#include "modules/playback/playback.h"
#include "modules/playback/remote_backup.h"
#include "modules/playback/wire.h"
#include "platform/avi.h"
#include "platform/runner.h"
#include "platform/task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace playback;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes read_all(const std::string &path)
{
    Bytes out;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return out;
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out.insert(out.end(), buf, buf + n);
    fclose(f);
    return out;
}

// Frames of an Annex B clip with an access-unit delimiter before each.
std::vector<Bytes> frames_of(const Bytes &s)
{
    std::vector<size_t> starts;
    for (size_t i = 0; i + 4 < s.size(); ++i)
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 0 && s[i + 3] == 1 && (s[i + 4] & 0x1f) == 9)
            starts.push_back(i);
    std::vector<Bytes> frames;
    for (size_t k = 0; k < starts.size(); ++k)
        frames.emplace_back(s.begin() + starts[k], k + 1 < starts.size() ? s.begin() + starts[k + 1] : s.end());
    return frames;
}

struct Probe {
    bool ok = false;
    std::string codec;
    int width = 0, height = 0, packets = -1;
};

std::string field(const std::string &text, const std::string &key)
{
    size_t p = text.find(key + "=");
    if (p == std::string::npos)
        return "";
    p += key.size() + 1;
    return text.substr(p, text.find('\n', p) - p);
}

Probe probe(const std::string &path)
{
    const char *const argv[] = {"ffprobe",       "-v",
                                "error",         "-count_packets",
                                "-show_entries", "stream=codec_name,width,height,nb_read_packets",
                                "-of",           "default=nw=1",
                                path.c_str(),    nullptr};
    std::string out;
    Probe p;
    p.ok = run_command_output(argv, &out) == 0;
    p.codec = field(out, "codec_name");
    p.width = atoi(field(out, "width").c_str());
    p.height = atoi(field(out, "height").c_str());
    std::string n = field(out, "nb_read_packets");
    p.packets = n.empty() ? -1 : atoi(n.c_str());
    return p;
}

// FFmpeg's complaints when it decodes the whole file ("" when none).
std::string decode_errors(const std::string &dir, const std::string &path)
{
    const std::string log = dir + "/decode.log";
    const char *const argv[] = {"ffmpeg", "-v", "error", "-i", path.c_str(), "-f", "null", "-", nullptr};
    int rc = run_command_to_file(argv, log.c_str(), true);
    Bytes b = read_all(log);
    std::string text(b.begin(), b.end());
    return rc == 0 ? text : "exit status not 0: " + text;
}

class StreamTest : public ::testing::Test {
protected:
    std::string dir;
    std::vector<Bytes> clip;

    void SetUp() override
    {
        char tmpl[] = "/tmp/playback_stream_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
#ifdef NVR_CLIP_SMALL
        clip = frames_of(read_all(NVR_CLIP_SMALL));
#endif
        if (clip.size() < 50)
            GTEST_SKIP() << "no H.264 test clip (ffmpeg missing at build time)";
    }
    void TearDown() override
    {
        const char *const argv[] = {"rm", "-rf", dir.c_str(), nullptr};
        run_command(argv);
    }

    std::string file(const char *name) const { return dir + "/" + name; }
};

Bytes frame_head(uint32_t size)
{
    Bytes head(FRAME_HEAD_BYTES, 0);
    memcpy(head.data() + FRAME_SIZE_OFFSET, &size, 4);
    memset(head.data() + 72, 0xAB, 4); // what our simulator leaves there: junk
    return head;
}

// One 6173 reply as the daemon link hands it to the module's dispatcher.
void deliver_chunk(const Bytes &head, int32_t position, int32_t length, const uint8_t *data, size_t data_bytes)
{
    Bytes rec(sizeof(DownloadChunk), 0);
    memcpy(rec.data(), head.data(), FRAME_HEAD_BYTES);
    memcpy(rec.data() + offsetof(DownloadChunk, position), &position, 4);
    memcpy(rec.data() + offsetof(DownloadChunk, length), &length, 4);
    if (data)
        memcpy(rec.data() + offsetof(DownloadChunk, data), data,
               data_bytes < size_t{CHUNK_DATA_MAX} ? data_bytes : size_t{CHUNK_DATA_MAX});
    QxMsgHeader h{};
    h.code = 6173;
    h.length = static_cast<uint32_t>(rec.size());
    ipc_deliver_reply(on_stream_callback, &h, rec.data());
}

// A frame in chunks of chunk bytes, positions counting its bytes.
void deliver_frame(const Bytes &frame, size_t chunk, bool skip_first = false)
{
    Bytes head = frame_head(static_cast<uint32_t>(frame.size()));
    for (size_t pos = 0; pos < frame.size(); pos += chunk) {
        size_t len = frame.size() - pos < chunk ? frame.size() - pos : chunk;
        if (pos == 0 && skip_first)
            continue;
        deliver_chunk(head, static_cast<int32_t>(pos), static_cast<int32_t>(len), frame.data() + pos, len);
    }
}

void deliver_end(int32_t mark) { deliver_chunk(frame_head(0), 0, mark, nullptr, 0); }

// A download into path: open, the chunks the feed delivers to the writer
// state (the exchange's context, as the request passes it), close.
template <class Feed>
void download(FILE *out, Feed feed)
{
    RemoteBackup backup;
    ipc_await_reply(1173, &backup);
    QxAvi *handle = nullptr;
    ASSERT_EQ(remote_backup_qxfs_open(backup, out, &handle), 0);
    feed(backup);
    EXPECT_FALSE(ipc_close_exchange().answered()); // a stream answers nothing of its own
    remote_backup_qxfs_close(backup, handle);
}

template <class Feed>
void download_to(const std::string &path, Feed feed)
{
    FILE *out = fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    download(out, feed);
    fclose(out);
}

} // namespace

TEST(AviSizes, SegmentArithmeticNeverWraps)
{
    EXPECT_EQ(qx_avi_segment_bytes(0), 32u);
    EXPECT_EQ(qx_avi_segment_bytes(1), 34u); // padded to even
    EXPECT_EQ(qx_avi_segment_bytes(UINT32_MAX - 33), UINT32_MAX - 1);
    EXPECT_EQ(qx_avi_segment_bytes(UINT32_MAX - 32), 0u); // its RIFF size would wrap
    EXPECT_EQ(qx_avi_segment_bytes(uint64_t{1} << 33), 0u);
    const uint64_t five_gib = uint64_t{5} << 30;
    EXPECT_EQ(qx_avi_position_after(five_gib, 100), five_gib + 132);
    EXPECT_EQ(qx_avi_position_after(UINT32_MAX, 2), uint64_t{UINT32_MAX} + 34);
    EXPECT_EQ(qx_avi_position_after(UINT64_MAX - 10, 100), UINT64_MAX);
}

TEST_F(StreamTest, WriterFileIsReadFrameByFrameAndDecodesCleanly)
{
    const std::string path = file("whole.avi");
    FILE *out = fopen(path.c_str(), "wb");
    QxAvi *avi = qx_avi_open_fp(out);
    ASSERT_NE(avi, nullptr);
    for (const Bytes &f : clip) {
        Bytes head = frame_head(static_cast<uint32_t>(f.size()));
        ASSERT_EQ(qx_avi_write_fp_ex(avi, head.data(), FRAME_HEAD_BYTES), 0);
        ASSERT_EQ(qx_avi_write_fp_ex(avi, f.data(), static_cast<uint32_t>(f.size())), 0);
    }
    QxAviStats st;
    qx_avi_stats(avi, &st);
    EXPECT_EQ(st.frames, clip.size());
    EXPECT_EQ(std::string(st.codec), "H264");
    EXPECT_EQ(st.fps_num / st.fps_den, 25u);
    EXPECT_EQ(qx_avi_close_fp(avi), 0);
    EXPECT_EQ(fflush(out), 0); // the stream is still the caller's
    fclose(out);

    Probe p = probe(path);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.codec, "h264");
    EXPECT_EQ(p.width, 320);
    EXPECT_EQ(p.height, 240);
    EXPECT_EQ(p.packets, static_cast<int>(clip.size()));
    EXPECT_EQ(decode_errors(dir, path), "");
}

TEST_F(StreamTest, PictureSizeComesFromTheCroppedParameterSet)
{
#ifdef NVR_CLIP_HD
    std::vector<Bytes> hd = frames_of(read_all(NVR_CLIP_HD));
    ASSERT_FALSE(hd.empty());
    FILE *out = fopen("/dev/null", "wb");
    QxAvi *avi = qx_avi_open_fp(out);
    Bytes head = frame_head(static_cast<uint32_t>(hd[0].size()));
    qx_avi_write_fp_ex(avi, head.data(), FRAME_HEAD_BYTES);
    qx_avi_write_fp_ex(avi, hd[0].data(), static_cast<uint32_t>(hd[0].size()));
    QxAviStats st;
    qx_avi_stats(avi, &st);
    EXPECT_EQ(st.width, 1920u);
    EXPECT_EQ(st.height, 1080u); // 1088 coded, 8 lines cropped
    EXPECT_EQ(st.fps_num / st.fps_den, 30u);
    qx_avi_close_fp(avi);
    fclose(out);
#endif
}

TEST_F(StreamTest, FramesSplitAcrossChunksArriveWhole)
{
    const std::string path = file("chunks.avi");
    download_to(path, [&](RemoteBackup &backup) {
        for (const Bytes &f : clip)
            deliver_frame(f, 700);
        deliver_end(CHUNK_END);
        EXPECT_TRUE(backup.end.load());
    });
    Probe p = probe(path);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.packets, static_cast<int>(clip.size()));
    EXPECT_EQ(decode_errors(dir, path), "");
    EXPECT_EQ(qx_mem_in_use(), 0u);
}

TEST_F(StreamTest, LostFirstChunkSkipsToTheNextKeyFrame)
{
    const std::string path = file("lost.avi");
    download_to(path, [&](RemoteBackup &) {
        for (size_t i = 0; i < clip.size(); ++i)
            deliver_frame(clip[i], 700, i == 0);
        deliver_end(CHUNK_END);
    });
    // The first frame's rest is ignored; the frames up to the next key
    // frame cannot be decoded without it and are left out.
    Probe p = probe(path);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.packets, static_cast<int>(clip.size()) - 25);
    EXPECT_EQ(decode_errors(dir, path), "");
}

TEST_F(StreamTest, InterruptedStreamLeavesAValidFileAndTakesNothingMore)
{
    const std::string path = file("interrupted.avi");
    download_to(path, [&](RemoteBackup &backup) {
        for (size_t i = 0; i < 40; ++i)
            deliver_frame(clip[i], 700);
        // Until the writer has taken them all, so the file holds them.
        for (int i = 0; i < 500 && qx_mem_in_use() != 0; ++i)
            usleep(10000);
        deliver_end(CHUNK_INTERRUPTED);
        EXPECT_FALSE(remote_backup_task_run_status(backup));
        EXPECT_TRUE(backup.end.load());
        for (size_t i = 40; i < clip.size(); ++i)
            deliver_frame(clip[i], 700);
    });
    Probe p = probe(path);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.packets, 40);
    EXPECT_EQ(decode_errors(dir, path), "");
    EXPECT_EQ(qx_mem_in_use(), 0u);
}

TEST_F(StreamTest, NoFrameGivesAnEmptyValidFile)
{
    const std::string path = file("empty.avi");
    download_to(path, [&](RemoteBackup &) { deliver_end(CHUNK_END); });
    Probe p = probe(path);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.codec, "h264");
    EXPECT_EQ(p.packets, 0);
}

TEST_F(StreamTest, HostileChunksAndHeadersAreIgnored)
{
    const std::string path = file("hostile.avi");
    const Bytes &key = clip[0];
    download_to(path, [&](RemoteBackup &) {
        Bytes good = frame_head(static_cast<uint32_t>(key.size()));
        deliver_chunk(good, 0, -5, key.data(), key.size());                 // negative length
        deliver_chunk(good, 0, CHUNK_DATA_MAX + 1, key.data(), key.size()); // past the chunk data
        deliver_chunk(good, 4, 10, key.data(), 10);                         // no frame begun
        for (uint32_t size : {0u, 0xFFFFFFFFu, 0x7FFFFFFFu, uint32_t{BACKUP_FRAME_MAX} + 1})
            deliver_chunk(frame_head(size), 0, 100, key.data(), 100); // broken data sizes
        EXPECT_EQ(qx_mem_in_use(), 0u);                               // nothing allocated for them
        // A chunk running past its frame's end is cut and completes it.
        Bytes longer = key;
        longer.resize(key.size() + 300, 0xEE);
        deliver_chunk(good, 0, static_cast<int32_t>(longer.size()), longer.data(), longer.size());
        // A frame begun and never finished is dropped at close.
        deliver_chunk(frame_head(50000), 0, 100, key.data(), 100);
        deliver_end(CHUNK_END);
    });
    Probe p = probe(path);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.packets, 1);
    EXPECT_EQ(decode_errors(dir, path), "");
    EXPECT_EQ(qx_mem_in_use(), 0u);
}

TEST_F(StreamTest, ChunksReachOnlyTheWriterOfTheirOwnExchange)
{
    FILE *out = fopen("/dev/null", "wb");
    RemoteBackup backup;
    QxAvi *handle = nullptr;
    ASSERT_EQ(remote_backup_qxfs_open(backup, out, &handle), 0);
    // After the exchange, and in an exchange that carries no writer (an
    // open writer of this process is no longer found behind its back).
    ipc_close_exchange();
    deliver_frame(clip[0], 700);
    ipc_await_reply(1173);
    deliver_frame(clip[0], 700);
    deliver_end(CHUNK_INTERRUPTED);
    ipc_close_exchange();
    EXPECT_EQ(qx_mem_in_use(), 0u);
    EXPECT_FALSE(backup.end.load());
    EXPECT_TRUE(remote_backup_task_run_status(backup));
    remote_backup_qxfs_close(backup, handle);
    fclose(out);
}

TEST_F(StreamTest, TwoHundredMebibytesStayWithinTheQueueLimit)
{
    // A slow reader on a pipe, so the queue fills up and the limit works.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::atomic<uint64_t> drained{0};
    std::thread reader([&] {
        uint8_t buf[65536];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0) {
            drained += static_cast<uint64_t>(n);
            usleep(500);
        }
        close(fds[0]);
    });
    FILE *out = fdopen(fds[1], "wb");
    ASSERT_NE(out, nullptr);

    const size_t frame_bytes = 1024 * 1024;
    const int frames = 200;
    Bytes frame = clip[0];
    frame.resize(frame_bytes, 0);
    qx_mem_reset_peak();
    download(out, [&](RemoteBackup &) {
        for (int i = 0; i < frames; ++i)
            deliver_frame(frame, CHUNK_DATA_MAX);
        deliver_end(CHUNK_END);
    });
    fclose(out);
    reader.join();

    const size_t peak = qx_mem_peak();
    // The queue limit, the frame that may pass it, the frame under
    // reassembly and the nodes' own bytes.
    EXPECT_LE(peak, size_t{BACKUP_QUEUE_LIMIT} + 2 * frame_bytes + 64 * 1024) << "peak " << peak;
    EXPECT_GE(peak, size_t{BACKUP_QUEUE_LIMIT}) << "the queue never filled; the test proves nothing";
    EXPECT_EQ(qx_mem_in_use(), 0u);
    // Frames dropped by the limit leave gaps; most of the data got through.
    EXPECT_GT(drained.load(), uint64_t{frames / 2} * frame_bytes);
    printf("peak frame memory %zu bytes for %d MiB, %llu bytes out\n", peak, frames,
           static_cast<unsigned long long>(drained.load()));
}
