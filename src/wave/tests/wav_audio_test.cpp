// WAV files from peers read as recordings for their waveform: the PCM forms
// taken, every chunk size checked against the bytes that are there.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "qorvat/wave/wav_audio.hpp"

namespace qorvat::wave {
namespace {

void put16(base::Bytes& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Emits the low half first through put16, so 0x0A0B0C0D becomes 0D 0C 0B 0A, the little-endian
// order WAV uses.
void put32(base::Bytes& b, std::uint32_t v) {
  put16(b, static_cast<std::uint16_t>(v));
  put16(b, static_cast<std::uint16_t>(v >> 16));
}
void tag(base::Bytes& b, const char* t) { b.insert(b.end(), t, t + 4); }

// The defaults describe a valid 16-bit mono PCM file at 8000 Hz, the lowest rate the tests see
// accepted, so a case only has to set what it is about.
struct WavParts {
  std::uint16_t format = 1, channels = 1, bits = 16;
  std::uint32_t rate = 8000;
  base::Bytes data;
  bool extensible = false;
  std::uint16_t sub_format = 1;
  std::optional<std::uint32_t> data_size;  // none: the data's own length
  base::Bytes before_fmt;                  // whole chunks placed first
};

// Lays out the RIFF header, any extra chunks, the format chunk and the data chunk. No pad byte
// follows odd-length data, so the 8-bit case with three samples ends right at its last byte.
base::Bytes wav(const WavParts& p) {
  base::Bytes b;
  tag(b, "RIFF");
  // The RIFF size stays 0 in every file built here, so the accepted cases also show that the
  // reader does not depend on it.
  put32(b, 0);
  tag(b, "WAVE");
  b.insert(b.end(), p.before_fmt.begin(), p.before_fmt.end());
  tag(b, "fmt ");
  // The extensible form adds 2 + 2 + 4 + 2 + 14 = 24 bytes to the 16 of the plain form, which
  // gives 40.
  put32(b, p.extensible ? 40 : 16);
  put16(b, p.extensible ? 0xFFFE : p.format);
  put16(b, p.channels);
  put32(b, p.rate);
  put32(b, p.rate * p.channels * (p.bits / 8));
  put16(b, static_cast<std::uint16_t>(p.channels * (p.bits / 8)));
  put16(b, p.bits);
  if (p.extensible) {
    put16(b, 22);
    put16(b, p.bits);
    put32(b, 0);
    put16(b, p.sub_format);
    // sub_format is the first two bytes of the 16-byte subformat GUID, and these zeros fill the
    // rest.
    b.insert(b.end(), 14, 0);
  }
  tag(b, "data");
  put32(b, p.data_size.value_or(static_cast<std::uint32_t>(p.data.size())));
  b.insert(b.end(), p.data.begin(), p.data.end());
  return b;
}

base::Bytes le16s(std::initializer_list<std::int16_t> v) {
  base::Bytes b;
  for (std::int16_t s : v) put16(b, static_cast<std::uint16_t>(s));
  return b;
}

TEST(WavAudio, PcmFormsKeepTheTop16Bits) {
  struct Case {
    std::string what;
    WavParts parts;
    std::uint8_t channels;
    std::vector<std::int16_t> samples;
  };
  // 8-bit samples become (v - 128) * 256, so 0 gives -32768 and 255 gives 32512. Wider samples
  // lose their low bytes: 11 34 12 is 0x123411 and keeps 0x1234. Three 16-bit values in stereo
  // make one whole 4-byte frame, so the third is dropped.
  const std::vector<Case> cases = {
      {"16-bit mono", {.data = le16s({1, -2, 32767, -32768})}, 1, {1, -2, 32767, -32768}},
      {"16-bit stereo", {.channels = 2, .data = le16s({5, -5, 7, -7})}, 2, {5, -5, 7, -7}},
      {"8-bit is unsigned", {.bits = 8, .data = {0, 128, 255}}, 1, {-32768, 0, 32512}},
      {"24-bit", {.bits = 24, .data = {0x11, 0x34, 0x12, 0xFF, 0x00, 0x80}}, 1, {0x1234, -32768}},
      {"32-bit", {.bits = 32, .data = {1, 2, 0xCD, 0x7B}}, 1, {0x7BCD}},
      {"extensible PCM", {.data = le16s({9, 10}), .extensible = true}, 1, {9, 10}},
      {"a last partial frame is dropped", {.channels = 2, .data = le16s({1, 2, 3})}, 2, {1, 2}},
      {"a data size past the end is read to the end", {.data = le16s({4, 5}), .data_size = 0xFFFFFFFFu}, 1, {4, 5}},
  };
  for (const Case& c : cases) {
    const auto got = read_wav_audio(wav(c.parts));
    ASSERT_TRUE(got) << c.what;
    EXPECT_EQ(got->channels, c.channels) << c.what;
    EXPECT_EQ(got->rate, c.parts.rate) << c.what;
    EXPECT_EQ(got->samples, c.samples) << c.what;
  }
  // Chunks before the format, padded to even lengths, are stepped over.
  base::Bytes odd;
  tag(odd, "LIST");
  // The size says 3 while four bytes follow. A reader that skipped only 3 would look for the next
  // tag one byte early and miss the format.
  put32(odd, 3);
  odd.insert(odd.end(), {1, 2, 3, 0});
  const auto padded = read_wav_audio(wav({.data = le16s({42}), .before_fmt = odd}));
  ASSERT_TRUE(padded);
  EXPECT_EQ(padded->samples, std::vector<std::int16_t>{42});
}

TEST(WavAudio, MalformedOrUnsupportedBytesGiveNone) {
  struct Case {
    std::string what;
    std::function<base::Bytes()> bytes;
  };
  const auto with = [](std::function<void(WavParts&)> set) {
    // set is captured by value because the returned callable runs after this call has ended.
    return [set] {
      WavParts p{.data = le16s({1, 2})};
      set(p);
      return wav(p);
    };
  };
  const std::vector<Case> cases = {
      {"empty", [] { return base::Bytes{}; }},
      {"not RIFF", [] {
         base::Bytes b = wav({.data = le16s({1})});
         b[0] = 'X';
         return b;
       }},
      {"not WAVE", [] {
         base::Bytes b = wav({.data = le16s({1})});
         b[8] = 'A';
         return b;
       }},
      {"float samples", with([](WavParts& p) { p.format = 3; })},
      {"extensible float", with([](WavParts& p) { p.extensible = true, p.sub_format = 3; })},
      {"no channels", with([](WavParts& p) { p.channels = 0; })},
      {"three channels", with([](WavParts& p) { p.channels = 3; })},
      {"12-bit", with([](WavParts& p) { p.bits = 12; })},
      {"rate too low", with([](WavParts& p) { p.rate = 7999; })},
      {"rate too high", with([](WavParts& p) { p.rate = 192001; })},
      {"a chunk longer than the file", [] {
         base::Bytes big;
         tag(big, "LIST");
         // The chunk body starts at offset 20, and 20 + 0xFFFFFFF0 wraps to 4 in 32 bits, so an
         // end computed that way would look as if it lay inside the file. Only the data chunk may
         // claim more than is there.
         put32(big, 0xFFFFFFF0u);
         return wav({.data = le16s({1}), .before_fmt = big});
       }},
      {"data before the format", [] {
         base::Bytes b;
         tag(b, "RIFF");
         put32(b, 0);
         tag(b, "WAVE");
         tag(b, "data");
         put32(b, 2);
         put16(b, 1);
         return b;
       }},
      {"cut inside the format", [] {
         base::Bytes b = wav({.data = le16s({1})});
         // Keeps the 12-byte RIFF header, the 8-byte chunk header and 10 of the 16 format bytes,
         // while the chunk still declares 16.
         b.resize(12 + 8 + 10);
         return b;
       }},
  };
  for (const Case& c : cases) EXPECT_FALSE(read_wav_audio(c.bytes())) << c.what;
}

}  // namespace
}  // namespace qorvat::wave
