#pragma once
// A kept call as the vault holds it: per channel the call's Opus packets in 10 ms
// steps, a side block with the local channel's gain and holes and the stream of
// what the speaker played, all in one blob. Built from the call's spool records,
// read back step by step as 48 kHz PCM. The blob may come from a sibling: the
// reader checks every count against the bytes.
//
// Layout (little-endian): "QOWAVE9\0", channels n (u8), rate (u32), base (i64
// OrvenTime ticks), slots S (u32), reserved (u8), index_count T (u32), n kind
// bytes (1: one 10 ms packet a step, 2: two 5 ms packets), 4·n·T index bytes,
// side length L (u32), the side block, then the packet stream: per step, per
// channel, kind packets of u16 length + bytes (length 0: nothing heard).

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "base/file_system.hpp"
#include "qorvat/wave/envelope.hpp"
#include "qorvat/wave/mod.hpp"  // kOrvenTicksPerSecond
#include "qorvat/wave/opus_decoder.hpp"
#include "qorvat/wave/spool_record.hpp"

namespace qorvat::wave {

inline constexpr std::array<std::uint8_t, 8> kWaveRecordingMagic = {'Q', 'O', 'W', 'A', 'V', 'E', '9', 0};
inline constexpr std::array<std::uint8_t, 8> kRenderStreamMagic = {'Q', 'O', 'P', 'R', 'O', 'F', '1', 0};
inline constexpr std::uint32_t kWaveRate = 48'000;
inline constexpr std::size_t kStepSamples = 480;  // 10 ms
inline constexpr std::size_t kWireFrameSamples = 240;  // 5 ms

// A parsed kept recording, consumed one step at a time.
struct WaveRecordingView {
  base::Bytes index;
  base::Bytes side;
  base::Bytes packets;
  std::vector<OpusDecoderPtr> decoders;
  base::Bytes kinds;
  std::uint64_t step = 0;  // the next step to decode
  std::uint32_t slots = 0;
  std::uint8_t reserved = 0;
  std::int64_t base = 0;
  std::size_t cursor = 0;  // into `packets`
  bool ended = false;

  std::size_t channels() const { return kinds.size(); }
};

std::optional<WaveRecordingView> read_wave_recording(base::ByteView bytes);

// The next step's n × 480 samples, interleaved (sample frame by sample frame),
// or none at the end; once none, always none.
std::optional<std::vector<std::int16_t>> next_wave_step(WaveRecordingView& view);
// The same into `out` (resized to n × 480); false at the end.
bool next_wave_step_into(WaveRecordingView& view, std::vector<std::int16_t>& out);

// The packet stream taken apart: per channel, its packets in order (kind per
// step), up to the first length or packet that does not fit.
std::vector<std::vector<base::ByteView>> channel_packets(const WaveRecordingView& view);

// The stream of what the speaker played, found from the end of a side block: its
// per-step gain and holes and its packets (views into the block).
struct RenderStream {
  std::vector<std::uint16_t> gain_q8;
  std::vector<std::uint8_t> holes;
  std::vector<base::ByteView> packets;
};
// None when the block ends in no well-formed stream.
std::optional<RenderStream> find_render_stream(base::ByteView side);

struct BuiltRecording {
  base::Bytes recording;
  std::optional<base::Bytes> summary;  // the waveform summary document, for recordings of 65,536 samples or more
  std::uint32_t seconds = 0;           // slots ÷ 100
};

// Record counts of a build, for the keep job's log.
struct BuildCounts {
  std::size_t archive = 0, render = 0, wire = 0, fill = 0;
};
BuildCounts count_records(std::span<const SpoolRecord> records);

// The kept recording of one call's parsed spool records (in spool order); none
// when no archive or wire record exists or a codec cannot be made.
std::optional<BuiltRecording> build_wave_recording(std::span<const SpoolRecord> records);

// "write: " and "seek: " followed by the system's message.
std::string write_error_text(const base::FileError& error);
std::string seek_error_text(const base::FileError& error);

}  // namespace qorvat::wave
