// Speed of the call engine's send side: one 5 ms frame through the level plan
// (level, gain, soft clip), the Opus encoder at 16 kbps and the seal of its
// window share, beside opus_encode alone; the seal and the open of a 137-byte
// datagram; one key step; one spool record written to /dev/null.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <opus.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <numbers>

#include "quiet_wave_log.hpp"
#include "qorvat/wave/calibrate.hpp"
#include "qorvat/wave/ladder.hpp"
#include "qorvat/wave/spool.hpp"
#include "qorvat/wave/wave_datagram.hpp"
#include "qorvat/wave/wave_key.hpp"

namespace {

using namespace qorvat::wave;

using QuietLog = qorvat::bench::QuietWaveLog;

// The bytes run 1, 4, 7 and so on up to 31 × 3 + 1 = 94, so no value wraps and every run seals
// under the same key.
std::array<std::uint8_t, 32> bench_key() {
  std::array<std::uint8_t, 32> k{};
  for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<std::uint8_t>(i * 3 + 1);
  return k;
}

// 5 ms of speech-like sound: two tones at 24-bit scale, a new phase each frame.
std::array<std::int32_t, 240> voice_frame(int n) {
  std::array<std::int32_t, 240> f{};
  for (int i = 0; i < 240; ++i) {
    // Time runs on across frames: frame 1 starts at 240 / 48000 = 5 ms, where the 220 Hz tone has
    // made 1.1 turns, so neighbouring frames join without a jump. A caller that cycles through 16
    // frames gets one jump, from frame 15 back to frame 0.
    const double t = (n * 240 + i) / 48'000.0;
    // The two tones sum to at most 4500 on the 16-bit scale; times 256 that is 1,152,000, well
    // inside 24 bits. Shifting right by 8 gives the 16-bit level back.
    f[i] = static_cast<std::int32_t>(256 * (3000 * std::sin(2 * std::numbers::pi * 220 * t) +
                                            1500 * std::sin(2 * std::numbers::pi * 1330 * t)));
  }
  return f;
}

// With VBR off, 16 kbit/s makes 16000 × 0.005 / 8 = 10 bytes of each 5 ms frame, so the encoder's
// output size does not vary with the sound. The caller owns the encoder and must destroy it.
OpusEncoder* live_encoder() {
  int error = 0;
  OpusEncoder* e = opus_encoder_create(48'000, 1, OPUS_APPLICATION_RESTRICTED_LOWDELAY, &error);
  opus_encoder_ctl(e, OPUS_SET_VBR(0));
  opus_encoder_ctl(e, OPUS_SET_BITRATE(16'000));
  return e;
}

void frame_send_path(benchmark::State& state) {
  QuietLog log;
  LevelPlan plan(initial_aim({.voiced = 400.0f}, std::nullopt), log);
  OpusEncoder* encoder = live_encoder();
  // The frames are made before the loop, which keeps the sines out of the timing.
  std::array<std::array<std::int32_t, 240>, 16> frames{};
  for (int i = 0; i < 16; ++i) frames[i] = voice_frame(i);
  const auto key = bench_key();
  base::Bytes window(window_bytes(0), 0);
  std::array<std::int16_t, 240> pcm{};
  std::uint32_t seq = 0;
  int n = 0;
  for (auto _ : state) {
    plan.process(frames[n % 16], false, pcm);
    // Frames fill the window's eight slots in turn: n = 11 goes to slot 3. A slot holds the packet
    // length in byte 0 and the packet from byte 2; byte 1 stays zero from the window's
    // construction.
    std::uint8_t* slot = window.data() + (n % 8) * slot_size(0);
    const int bytes = opus_encode(encoder, pcm.data(), 240, slot + 2, SLOT_BYTES[0]);
    slot[0] = static_cast<std::uint8_t>(bytes);
    // The count moves on only after the slot is written, so the eighth frame (n = 7, slot 7)
    // completes the window and triggers the seal. One iteration in eight seals, and the mean time
    // per frame therefore carries an eighth of a seal.
    if (++n % 8 == 0) {
      // The window id is the number of the window's first frame: 0, 8, 16. It is taken before
      // seq++ below, so the id and the seal use the same seq.
      const MediaPayload m{.tier = 0, .window_id = seq * 8, .window = window};
      benchmark::DoNotOptimize(seal_wave_datagram(key, seq++, build_media_payload(m), kMediaKind));
    }
  }
  opus_encoder_destroy(encoder);
}
BENCHMARK(frame_send_path);

void opus_encode_alone(benchmark::State& state) {
  OpusEncoder* encoder = live_encoder();
  std::array<std::array<std::int16_t, 240>, 16> frames{};
  for (int i = 0; i < 16; ++i) {
    const auto f = voice_frame(i);
    // The same sound as in frame_send_path, brought to 16 bits by a plain shift instead of the
    // level plan, so the two timings differ by the plan, the slot and the seal.
    for (int j = 0; j < 240; ++j) frames[i][j] = static_cast<std::int16_t>(f[j] >> 8);
  }
  std::array<std::uint8_t, 16> out{};
  int n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(opus_encode(encoder, frames[n++ % 16].data(), 240, out.data(), SLOT_BYTES[0]));
  }
  opus_encoder_destroy(encoder);
}
BENCHMARK(opus_encode_alone);

void seal_137(benchmark::State& state) {
  const auto key = bench_key();
  const base::Bytes payload(128, 0x5A);
  std::uint32_t seq = 0;
  // Each pass seals under the next seq, as a running call does; key and payload stay the same.
  for (auto _ : state) benchmark::DoNotOptimize(seal_wave_datagram(key, seq++, payload, kMediaKind));
}
BENCHMARK(seal_137);

void open_137(benchmark::State& state) {
  const auto key = bench_key();
  // The chain starts at step 0 with the same raw key that seals the datagram below, so the two
  // match.
  WaveKey chain{base::Secret<32>(std::span<const std::uint8_t, 32>(key)), 0};
  const base::Bytes datagram = *seal_wave_datagram(key, 7, base::Bytes(128, 0x5A), kMediaKind);
  for (auto _ : state) benchmark::DoNotOptimize(open_wave_datagram(chain, datagram));
}
BENCHMARK(open_137);

void key_step(benchmark::State& state) {
  WaveKey chain{base::Secret<32>(std::span<const std::uint8_t, 32>(bench_key())), 0};
  for (auto _ : state) {
    // The target is read from the chain itself, so each pass asks for just one step past the
    // present one.
    advance_wave_key(chain, chain.step + 1);
    benchmark::DoNotOptimize(chain.key.data());
  }
}
BENCHMARK(key_step);

// Writes go to /dev/null: the record's cost without the disk's.
class NullFiles final : public base::FileSystem {
 public:
  // The path is ignored and the root folder opened, so the "/spool" given by spool_record need not
  // exist.
  base::FileResult<base::UniqueFd> open_folder(const std::filesystem::path&) override {
    return base::UniqueFd(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  }
  // Folder, name and mode are ignored: whatever is created is a descriptor on /dev/null.
  base::FileResult<base::UniqueFd> create_new(int, const std::string&, base::FileMode) override {
    return base::UniqueFd(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  }
  base::FileResult<base::UniqueFd> open_read(int f, const std::string& n, base::Access a) override {
    return real().open_read(f, n, a);
  }
  // Writes still reach the real file system object with that descriptor, so the cost of the system
  // call stays in the timing.
  base::FileResult<> write(int f, base::ByteView b) override { return real().write(f, b); }
  base::FileResult<std::size_t> read(int f, std::span<std::uint8_t> o) override { return real().read(f, o); }
  base::FileResult<std::uint64_t> length(int f) override { return real().length(f); }
  base::FileResult<> seek(int f, std::uint64_t o) override { return real().seek(f, o); }
  base::FileResult<> sync(int f) override { return real().sync(f); }
  base::FileResult<> close(base::UniqueFd f) override { return real().close(std::move(f)); }
  base::FileResult<> rename(int d, const std::string& a, const std::string& b, base::Existing e) override {
    return real().rename(d, a, b, e);
  }
  base::FileResult<> remove(int d, const std::string& n) override { return real().remove(d, n); }
  base::FileResult<> sync_folder(int d) override { return real().sync_folder(d); }

 private:
  static base::FileSystem& real() { return base::posix_file_system(); }
};

void spool_record(benchmark::State& state) {
  NullFiles files;
  const auto raw = bench_key();
  const base::Secret<32> key{std::span<const std::uint8_t, 32>(raw)};
  auto writer = SpoolWriter::create(files, "/spool", key);
  SpoolRecord r;
  r.flags = kSpoolOwnHigh | kSpoolSerial;
  r.payload = base::Bytes(40, 0x33);
  for (auto _ : state) {
    benchmark::DoNotOptimize(write_spool_record(*writer, r));
    // Stamp and serial move on so that successive records differ, while the 40-byte payload keeps
    // their size constant.
    r.stamp += 1;
    r.serial += 1;
  }
}
BENCHMARK(spool_record);

}  // namespace
