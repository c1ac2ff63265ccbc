/*
 * Reads a WAV file in memory into interleaved 16-bit samples. It walks the chunks in order, takes
 * the format from the "fmt " chunk, skips unknown ones and returns at the first "data" chunk. The
 * format must therefore come before the data, and a file without either gives nothing.
 */
#include "qorvat/wave/wav_audio.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace qorvat::wave {
namespace {

constexpr std::uint16_t kPcm = 1, kExtensible = 0xFFFE;

std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

bool tag_is(const std::uint8_t* p, std::string_view tag) { return std::equal(tag.begin(), tag.end(), p); }

struct Format {
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  std::uint16_t bits = 0;
};

std::optional<Format> read_format(base::ByteView chunk) {
  if (chunk.size() < 16) return std::nullopt;
  std::uint16_t kind = le16(chunk.data());
  const Format f{le16(chunk.data() + 2), le32(chunk.data() + 4), le16(chunk.data() + 14)};
  // The extensible form names its own format in the first two bytes of its sub-format.
  if (kind == kExtensible) {
    // The sub-format starts at byte 24 of a 40-byte chunk, so a shorter one cannot name its
    // format.
    if (chunk.size() < 40) return std::nullopt;
    kind = le16(chunk.data() + 24);
  }
  // These limits, with the bit depths below, keep the frame size between 1 and 8 bytes, so
  // dividing by it never divides by zero.
  if (kind != kPcm || f.channels < 1 || f.channels > 2 || f.rate < 8000 || f.rate > 192000) return std::nullopt;
  if (f.bits != 8 && f.bits != 16 && f.bits != 24 && f.bits != 32) return std::nullopt;
  return f;
}

// One sample's top 16 bits (8-bit samples are unsigned).
std::int16_t sample_at(const std::uint8_t* p, std::uint16_t bits) {
  switch (bits) {
    // The midpoint 128 becomes 0, 0 becomes -32768 and 255 becomes 32512.
    case 8: return static_cast<std::int16_t>((p[0] - 128) * 256);
    case 16: return static_cast<std::int16_t>(le16(p));
    // Samples are little-endian, so the top two bytes come last: offset 1 for 24 bits, offset 2
    // for 32. The lower bytes are cut off without rounding.
    default: return static_cast<std::int16_t>(le16(p + bits / 8 - 2));
  }
}

}  // namespace

std::optional<WaveRecording> read_wav_audio(base::ByteView bytes) {
  if (bytes.size() < 12 || !tag_is(bytes.data(), "RIFF") || !tag_is(bytes.data() + 8, "WAVE")) return std::nullopt;
  std::optional<Format> format;
  // With 64-bit offsets, adding a 32-bit chunk size cannot wrap.
  std::uint64_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::uint8_t* head = bytes.data() + at;
    const std::uint64_t size = le32(head + 4);
    const std::uint64_t body = at + 8;
    const std::uint64_t room = bytes.size() - body;
    if (tag_is(head, "data")) {
      if (!format) return std::nullopt;
      const std::uint64_t frame_bytes = std::uint64_t{format->channels} * (format->bits / 8);
      // A data size beyond the end of the file is cut to what is there, and a partial last frame
      // is dropped: 10 bytes of 16-bit stereo give 2 frames.
      const std::uint64_t frames = std::min(size, room) / frame_bytes;
      WaveRecording out{static_cast<std::uint8_t>(format->channels), format->rate, {}};
      out.samples.resize(frames * format->channels);
      const std::uint8_t* p = bytes.data() + body;
      const std::size_t step = format->bits / 8;
      for (std::int16_t& s : out.samples) {
        s = sample_at(p, format->bits);
        p += step;
      }
      return out;
    }
    // Unlike data, any other chunk must fit whole, since the next header is found from its size.
    if (size > room) return std::nullopt;
    if (tag_is(head, "fmt ")) {
      format = read_format(bytes.subspan(body, size));
      if (!format) return std::nullopt;
    }
    // Chunks are padded to an even length.
    at = body + size + (size & 1);
  }
  return std::nullopt;
}

}  // namespace qorvat::wave
