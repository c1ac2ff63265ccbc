/*
 * Exports a kept recording from its blob to a WAV or QXD file in a chosen folder. The job loads
 * the blob, reads its start time for the file name, and hands a parsed view and an optional
 * rendered stream to one of two writers. The WAV path decodes step by step and fills in its size
 * fields at the end, while the QXD path stores the Opus packets as they are. Both write to a
 * pending file that is published only after the writer succeeds, and each outcome is reported once
 * through the job's channel, followed by a wake event.
 */
#include "qorvat/wave/wave_export.hpp"

#include <opus.h>
#include <utf8proc.h>

#include <ctime>
#include <expected>
#include <system_error>
#include <utility>
#include <vector>

#include "base/atomic_file.hpp"
#include "base/numbered_file.hpp"
#include "base/utf8.hpp"
#include "little_endian.hpp"
#include "logging/log.hpp"
#include "qorvat/wave/recording.hpp"
#include "qxd/builder.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/section.hpp"
#include "qxd/value.hpp"

namespace qorvat::wave {
namespace {

using logging::LogValue;

// Tick 0 therefore converts to Unix second -14,182,940, before the Unix epoch.
constexpr std::int64_t kUnixMinusOrven = 14'182'940;  // seconds
// RIFF sizes are 32-bit fields, so 2^32 is the first value that does not fit.
constexpr std::uint64_t kWavLimit = std::uint64_t{1} << 32;
constexpr std::size_t kWriteBuffer = 8192;
constexpr std::string_view kNotAWave = "not a kept wave (unknown container)";

// Bytes written through an 8 KiB buffer.
class BufferedFile {
 public:
  BufferedFile(base::FileSystem& files, int fd) : files_(files), fd_(fd) { buffer_.reserve(kWriteBuffer); }
  // Keeps byte order by draining the buffer before anything that would overfill it. Input of 8192
  // bytes or more then goes straight to the file: if the buffer held even one byte, the sum was
  // over the limit and it has just been drained. With 8000 bytes held, a write of 200 drains the
  // 8000 and buffers the 200.
  std::expected<void, std::string> write(base::ByteView bytes) {
    if (buffer_.size() + bytes.size() > kWriteBuffer) {
      if (auto f = drain(); !f) return std::unexpected(write_error_text(f.error()));
    }
    if (bytes.size() >= kWriteBuffer) {
      if (auto w = files_.write(fd_, bytes); !w) return std::unexpected(write_error_text(w.error()));
      return {};
    }
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    return {};
  }
  // Has to be called after the last write, since nothing here flushes on destruction and buffered
  // bytes would be lost.
  std::expected<void, std::string> flush() {
    if (auto f = drain(); !f) return std::unexpected("flush: " + f.error().message());
    return {};
  }

 private:
  base::FileResult<> drain() {
    if (buffer_.empty()) return {};
    auto w = files_.write(fd_, buffer_);
    // Cleared even when the write failed, so the same bytes are not sent twice.
    buffer_.clear();
    return w;
  }
  base::FileSystem& files_;
  int fd_;
  base::Bytes buffer_;
};

// Moves the file position and writes past any BufferedFile on the same descriptor, so that buffer
// must be flushed first.
std::expected<void, std::string> patch_u32(base::FileSystem& files, int fd, std::uint64_t offset, std::uint32_t value) {
  if (auto s = files.seek(fd, offset); !s) return std::unexpected(seek_error_text(s.error()));
  base::Bytes b;
  le::put32(b, value);
  if (auto w = files.write(fd, b); !w) return std::unexpected(write_error_text(w.error()));
  return {};
}

// Builds the 44-byte PCM header. The sizes at offsets 4 and 40 describe an empty file until
// write_wav patches them, so a field added or moved here shifts those two offsets as well.
base::Bytes wav_header(std::uint16_t channels) {
  base::Bytes h;
  const auto put_tag = [&](std::string_view t) { h.insert(h.end(), t.begin(), t.end()); };
  put_tag("RIFF");
  // 36 is the header without the first 8 bytes, which the RIFF size does not count.
  le::put32(h, 36);
  put_tag("WAVEfmt ");
  le::put32(h, 16);
  le::put16(h, 1);
  le::put16(h, channels);
  le::put32(h, kWaveRate);
  le::put32(h, std::uint64_t{kWaveRate} * 2 * channels);
  le::put16(h, 2 * channels);
  le::put16(h, 16);
  put_tag("data");
  le::put32(h, 0);
  return h;
}

// Streams the WAV; the frame count written, or the error text.
std::expected<std::uint64_t, std::string> write_wav(base::FileSystem& files, int fd, WaveRecordingView& view,
                                                    const std::optional<RenderStream>& render) {
  const std::size_t n = view.channels();
  const auto channels = static_cast<std::uint16_t>(n + (render ? 1 : 0));
  const std::uint64_t block = 2u * channels;
  BufferedFile out(files, fd);
  if (auto w = out.write(wav_header(channels)); !w) return std::unexpected(w.error());
  // If no decoder can be made the export goes on, and the rendered channel is written as silence
  // so the channel count still matches the header.
  OpusDecoderPtr render_decoder = render ? make_opus_decoder().value_or(nullptr) : nullptr;
  std::vector<std::int16_t> step;
  std::array<opus_int16, kStepSamples> played{};
  base::Bytes bytes;
  std::uint64_t frames = 0;
  for (std::uint64_t s = 0; next_wave_step_into(view, step); ++s) {
    // Stop as soon as the data can no longer fit the size fields.
    if ((frames + kStepSamples) * block + 36 >= kWavLimit) return std::unexpected(std::string("longer than a WAV can hold (4 GiB)"));
    // Silence is the default for a step whose packet is missing or empty, and for the tail when a
    // packet decodes to fewer samples than a step.
    played.fill(0);
    if (render && render_decoder && s < render->packets.size() && !render->packets[s].empty()) {
      const base::ByteView p = render->packets[s];
      if (opus_decode(render_decoder.get(), p.data(), static_cast<opus_int32>(p.size()), played.data(),
                      static_cast<int>(kStepSamples), 0) < 0) {
        // A failed decode may have left partial output behind.
        played.fill(0);
      }
    }
    bytes.clear();
    for (std::size_t t = 0; t < kStepSamples; ++t) {
      // Samples are interleaved frame by frame: the recorded channels in order, then the rendered
      // one last.
      for (std::size_t c = 0; c < n; ++c) le::put16(bytes, static_cast<std::uint16_t>(step[t * n + c]));
      if (render) le::put16(bytes, static_cast<std::uint16_t>(played[t]));
    }
    if (auto w = out.write(bytes); !w) return std::unexpected(w.error());
    frames += kStepSamples;
  }
  const std::uint64_t data = frames * block;
  // The header and the last samples must reach the file before the patches below seek back into
  // it.
  if (auto f = out.flush(); !f) return std::unexpected(f.error());
  if (auto p = patch_u32(files, fd, 4, static_cast<std::uint32_t>(data + 36)); !p) return std::unexpected(p.error());
  if (auto p = patch_u32(files, fd, 40, static_cast<std::uint32_t>(data)); !p) return std::unexpected(p.error());
  return frames;
}

std::vector<qxd::QxdType> opus_values(const std::vector<base::ByteView>& packets) {
  std::vector<qxd::QxdType> out;
  out.reserve(packets.size());
  for (base::ByteView p : packets) out.push_back(qxd::QxdType::v('o', base::Bytes(p.begin(), p.end())));
  return out;
}

// Builds the whole document in memory and writes it in one call. The count returned is in sample
// frames, like that of write_wav, though nothing is decoded here.
std::expected<std::uint64_t, std::string> write_qxd(base::FileSystem& files, int fd, const WaveRecordingView& view,
                                                    const std::optional<RenderStream>& render) {
  qxd::QxdBuilder builder;
  qxd::QxdSection wave("wave");
  wave.add_value("rate", qxd::QxdType::u(kWaveRate));
  wave.add_value("start", qxd::QxdType::e(qxd::OrvenTime::e6(view.base)));
  builder.add_section(std::move(wave));
  const auto packets = channel_packets(view);
  for (std::size_t c = 0; c < view.channels(); ++c) {
    qxd::QxdSection s(c == 0 ? "self" : "peer");
    // `kinds` acts as the number of packets per 10 ms step, so it must not be zero; a kind of 2 is
    // stored as 5 ms.
    s.add_value("packet_ms", qxd::QxdType::u(10 / view.kinds[c]));
    s.add_field("opus", opus_values(packets[c]));
    builder.add_section(std::move(s));
  }
  if (render) {
    qxd::QxdSection s("rendered");
    s.add_value("packet_ms", qxd::QxdType::u(10));
    std::vector<qxd::QxdType> gains, holes;
    for (std::uint16_t g : render->gain_q8) gains.push_back(qxd::QxdType::u(g));
    for (std::uint8_t h : render->holes) holes.push_back(qxd::QxdType::u(h));
    s.add_field("gain_q8", std::move(gains));
    s.add_field("holes", std::move(holes));
    s.add_field("opus", opus_values(render->packets));
    builder.add_section(std::move(s));
  }
  auto doc = builder.build();
  if (!doc) return std::unexpected("build: " + doc.error());
  if (auto w = files.write(fd, *doc); !w) return std::unexpected(write_error_text(w.error()));
  // Whole steps times samples per step: 300 packets at kind 2 are 150 steps. An incomplete last
  // step is not counted.
  return packets[0].size() / view.kinds[0] * kStepSamples;
}

std::string undated_or(std::int64_t start_ticks) {
  // Ticks to nanoseconds to the nearest one, then whole seconds (floor), then Unix seconds.
  const __int128 scaled = static_cast<__int128>(start_ticks) * 1'000'000'000;
  const __int128 half = kOrvenTicksPerSecond / 2;
  const __int128 ns = scaled >= 0 ? (scaled + half) / kOrvenTicksPerSecond : -((-scaled + half) / kOrvenTicksPerSecond);
  __int128 secs = ns / 1'000'000'000;
  // Division truncates toward zero, so -1 ns would give second 0; the negative remainder moves it
  // down to -1.
  if (ns % 1'000'000'000 < 0) --secs;
  const __int128 unix_secs = secs - kUnixMinusOrven;
  if (unix_secs < std::numeric_limits<std::time_t>::min() || unix_secs > std::numeric_limits<std::time_t>::max()) {
    return "undated";
  }
  const auto t = static_cast<std::time_t>(unix_secs);
  std::tm local{};
  // The date in the file name is in the machine's local time zone.
  if (!localtime_r(&t, &local)) return "undated";
  char text[64];
  const std::size_t got = std::strftime(text, sizeof text, "%Y-%m-%d-%H%M", &local);
  return got == 0 ? std::string("undated") : std::string(text, got);
}

}  // namespace

// Keeps letters, numbers and '-', and puts one '_' in place of any other character, however many
// bytes it takes. Separators and dots go too, so the name cannot add a path level: "A/B.2" becomes
// "A_B_2". Combining marks lie between letters and numbers in the utf8proc category order and are
// cut out separately, so an accent stored as its own character turns into '_'.
std::string export_safe_name(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size();) {
    const base::Utf8Char ch = base::utf8_decode_at(name, i);
    const auto category = utf8proc_category(static_cast<utf8proc_int32_t>(ch.c));
    const bool keep = ch.c == U'-' || (ch.c != U'\uFFFD' && category >= UTF8PROC_CATEGORY_LU && category <= UTF8PROC_CATEGORY_NO &&
                                        !(category >= UTF8PROC_CATEGORY_MN && category <= UTF8PROC_CATEGORY_ME));
    if (keep) {
      out.append(name.substr(i, ch.length));
    } else {
      out.push_back('_');
    }
    i += ch.length;
  }
  return out;
}

std::string export_stem(std::int64_t start_ticks, std::string_view name) {
  return "wave-" + undated_or(start_ticks) + "-" + export_safe_name(name);
}

void export_wave_recording(WaveExportJob job) {
  base::FileSystem& files = job.files ? *job.files : base::posix_file_system();
  // Each exit goes through here once, so the receiver gets one answer per job; nullopt means
  // nothing was published.
  const auto done = [&job](std::optional<std::string> path) {
    (void)job.result.send(std::move(path));
    base::post_event(job.wake, kExportWake);
  };
  const std::optional<base::Bytes> blob = job.load ? job.load(job.hash) : std::nullopt;
  if (!blob) return done(std::nullopt);
  const std::int64_t start =
      blob->size() >= 21 ? static_cast<std::int64_t>(le::get64(blob->data() + 13)) : static_cast<std::int64_t>(job.fallback_time);
  std::error_code ignored;
  // An error here needs no handling of its own, because opening the folder next fails if it is
  // unusable.
  std::filesystem::create_directories(job.folder, ignored);
  auto folder = files.open_folder(job.folder);
  if (!folder) return done(std::nullopt);
  // Written under a temporary name and published whole under the first free name;
  // the temporary file goes with the pending file on every failure.
  auto file = base::PendingFile::create(files, folder->get(), {.temp_prefix = ".wave-export.", .mode = base::FileMode::shared_file});
  if (!file) {
    logging::log_record(logging::Level::info, "WAVE: export failed \u2014 {}", {LogValue::of_text(write_error_text(file.error()))});
    return done(std::nullopt);
  }
  // Starts out as an error, so a blob that does not parse takes the same failure path as a writer
  // that fails.
  std::expected<std::uint64_t, std::string> frames = std::unexpected(std::string(kNotAWave));
  if (std::optional<WaveRecordingView> view = read_wave_recording(*blob)) {
    const std::optional<RenderStream> render = find_render_stream(view->side);
    frames = job.as_qxd ? write_qxd(files, file->fd(), *view, render) : write_wav(files, file->fd(), *view, render);
  }
  if (!frames) {
    logging::log_record(logging::Level::info, "WAVE: export failed \u2014 {}", {LogValue::of_text(frames.error())});
    return done(std::nullopt);
  }
  const std::string wanted = export_stem(start, job.name) + (job.as_qxd ? ".qxd" : ".wav");
  // The published path can differ from `wanted` when that name is taken, so the log and the result
  // use the returned one.
  auto published = base::publish_numbered(*file, job.folder / wanted);
  if (!published) {
    logging::log_record(logging::Level::info, "WAVE: export failed \u2014 {}", {LogValue::of_text(published.error())});
    return done(std::nullopt);
  }
  logging::log_record(logging::Level::info, "WAVE: exported {} ({} frames, {})",
                      {LogValue::of_text(published->filename().string()), LogValue::of_unsigned(*frames),
                       LogValue::of_text(job.as_qxd ? "QXD" : "WAV")});
  done(published->string());
}

}  // namespace qorvat::wave
