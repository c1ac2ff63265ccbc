// Speed of kept recordings: samples into the waveform summary builder, the build
// of a one-hour two-channel call from its spool records (archive Opus every
// 10 ms, the peer's Opus every 5 ms), and the WAV export of a kept recording,
// given as times real time.

#include <benchmark/benchmark.h>
#include <opus.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "qorvat/wave/recording.hpp"
#include "qorvat/wave/wave_env.hpp"
#include "qorvat/wave/wave_export.hpp"

namespace {

using qorvat::wave::SpoolRecord;

// The builder logs its line: the log goes to a folder of the benchmark's own.
const std::filesystem::path& private_folder() {
  // The lambda runs once per process, and the process id keeps parallel runs apart. The system's
  // temporary folder is read before TMPDIR is pointed at the new one, so the order matters. Call
  // this before the first build, so that the log line already finds the changed TMPDIR.
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("qorvat-wave-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    ::setenv("TMPDIR", d.c_str(), 1);
    return d;
  }();
  return dir;
}

std::vector<std::int16_t> tone(std::size_t n, double hz, std::size_t from) {
  std::vector<std::int16_t> out(n);
  // `from` is the position of the first sample, so blocks made one after another join in phase: a
  // block from 480 starts 4.4 turns into a 440 Hz tone.
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::int16_t>(9000 * std::sin(2 * 3.14159265358979 * hz * (from + i) / 48000.0));
  return out;
}

// One second of packets of `frame` samples at 32 kbit/s.
std::vector<base::Bytes> second_of_packets(int frame, double hz) {
  int err = 0;
  OpusEncoder* enc = opus_encoder_create(48000, 1, OPUS_APPLICATION_VOIP, &err);
  opus_encoder_ctl(enc, OPUS_SET_BITRATE(32000));
  std::vector<base::Bytes> out;
  // A frame of 480 samples gives 100 packets and one of 240 gives 200. With a whole number of
  // hertz the tone ends the second where it began, so the packets can be repeated second after
  // second.
  for (int at = 0; at < 48000; at += frame) {
    const auto pcm = tone(static_cast<std::size_t>(frame), hz, static_cast<std::size_t>(at));
    base::Bytes p(4000);
    const int n = opus_encode(enc, pcm.data(), frame, p.data(), 4000);
    // The buffer is cut to the packet's real length. A negative result is an error code and gives
    // an empty packet, where a plain cast would ask for a huge size.
    p.resize(static_cast<std::size_t>(std::max(n, 0)));
    out.push_back(std::move(p));
  }
  opus_encoder_destroy(enc);
  return out;
}

std::vector<SpoolRecord> call_records(std::size_t seconds) {
  const auto archive = second_of_packets(480, 440);
  const auto peer = second_of_packets(240, 300);
  std::vector<SpoolRecord> rs;
  // Each second has 100 archive and 200 peer records, so an hour makes 1,080,000.
  rs.reserve(seconds * 300);
  const std::uint64_t base = 50'000'000'000'000;
  for (std::size_t s = 0; s < seconds * 100; ++s) {
    SpoolRecord a;
    a.flags = qorvat::wave::kSpoolArchive;
    // One archive step equals two peer steps (2 × 7,102,039 = 14,204,078). An archive record thus
    // shares its stamp with the first peer record of its 10 ms, and the second peer record falls
    // halfway to the next.
    a.stamp = base + s * 14'204'078;
    a.payload = archive[s % archive.size()];
    rs.push_back(std::move(a));
    for (std::size_t h = 0; h < 2; ++h) {
      SpoolRecord w;
      w.flags = 1;
      w.stamp = base + (2 * s + h) * 7'102'039;
      // Packets repeat after their one second: peer record 200 uses packet 0 again.
      w.payload = peer[(2 * s + h) % peer.size()];
      rs.push_back(std::move(w));
    }
  }
  return rs;
}

void BM_WaveEnvAdd(benchmark::State& state) {
  const auto samples = tone(1 << 20, 440, 0);
  qorvat::wave::WaveEnvBuilder b(1);
  std::uint64_t index = 0;
  for (auto _ : state) {
    // The index is not reset between passes, so the builder sees one ever longer recording and not
    // the same positions again.
    for (const std::int16_t s : samples) qorvat::wave::wave_env_add(b, 0, index++, s);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * samples.size()));
}
BENCHMARK(BM_WaveEnvAdd)->Unit(benchmark::kMillisecond);

void BM_WaveEnvAddRun(benchmark::State& state) {
  const auto samples = tone(1 << 20, 440, 0);
  qorvat::wave::WaveEnvBuilder b(1);
  std::uint64_t index = 0;
  for (auto _ : state) {
    // The same samples as in BM_WaveEnvAdd, handed over as one run; the index then has to be moved
    // on by the run's length.
    b.add_run(0, index, samples);
    index += samples.size();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * samples.size()));
}
BENCHMARK(BM_WaveEnvAddRun)->Unit(benchmark::kMillisecond);

void BM_BuildOneHourCall(benchmark::State& state) {
  // Needed before the build, which writes a log line. The records are also made ahead, so only the
  // build and the freeing of its result are timed.
  private_folder();
  const auto records = call_records(3600);
  for (auto _ : state) {
    auto built = qorvat::wave::build_wave_recording(records);
    benchmark::DoNotOptimize(built);
  }
}
BENCHMARK(BM_BuildOneHourCall)->Unit(benchmark::kSecond)->Iterations(1);

void BM_WavExport(benchmark::State& state) {
  const std::size_t seconds = 600;
  const auto folder = private_folder() / "exports";
  // The folder line above has already called private_folder, so this build logs there too.
  const base::Bytes blob = qorvat::wave::build_wave_recording(call_records(seconds))->recording;
  for (auto _ : state) {
    auto [tx, rx] = base::channel<std::optional<std::string>>();
    qorvat::wave::export_wave_recording({.result = tx,
                                         .folder = folder,
                                         .name = "bench",
                                         .load = [&](const qorvat::wave::BlobHash&) { return std::optional(blob); },
                                         .as_qxd = false});
    // try_recv does not wait, so the export must have sent its result by the time it returns. An
    // empty outer value means that nothing was sent, an empty inner one that the export gave no
    // path.
    const auto path = rx.try_recv();
    if (!path || !*path) state.SkipWithError("export failed");
    else std::filesystem::remove(**path);
  }
  // Seconds of sound divided by measured time: three passes over 600 s are 1,800 s, which at 2 s
  // measured reads as 900.
  state.counters["x_real_time"] =
      benchmark::Counter(static_cast<double>(seconds) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WavExport)->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace
