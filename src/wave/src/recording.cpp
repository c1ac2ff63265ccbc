/*
 * Reads a kept recording back: splits its bytes into sections, decodes its packets step by step
 * into interleaved samples, and finds the render stream at the end of the side block.
 * read_wave_recording comes first, as it copies the sections into the view and makes a decoder for
 * each channel. Steps then move the view's cursor and the decoders' state forward together, while
 * channel_packets walks the same packets from the start and leaves both alone.
 */
#include "qorvat/wave/recording.hpp"

#include <opus.h>

#include <algorithm>

#include "little_endian.hpp"

namespace qorvat::wave {

std::optional<WaveRecordingView> read_wave_recording(base::ByteView bytes) {
  const std::uint64_t size = bytes.size();
  // The fixed head takes 30 bytes: channel count at 8, base at 13, slots at 21, the reserved byte
  // at 25 and index count at 26. One kind byte per channel follows.
  if (size < 30 || !std::equal(kWaveRecordingMagic.begin(), kWaveRecordingMagic.end(), bytes.begin())) return std::nullopt;
  const std::uint64_t n = bytes[8];
  if (n == 0 || size < 30 + n) return std::nullopt;
  for (std::uint64_t c = 0; c < n; ++c) {
    // The kind is the number of packets a channel has in each step, and later a divisor, so zero
    // must not get through.
    if (bytes[30 + c] != 1 && bytes[30 + c] != 2) return std::nullopt;
  }
  const std::uint64_t index_count = le::get32(bytes.data() + 26);
  // In 64 bits this cannot overflow, with n at most 255. For two channels and no index, side_at is
  // 30 + 2 + 0 + 4 = 36.
  const std::uint64_t index_bytes = 4 * n * index_count;
  const std::uint64_t side_at = 30 + n + index_bytes + 4;
  if (size < side_at) return std::nullopt;
  const std::uint64_t side_length = le::get32(bytes.data() + side_at - 4);
  if (size - side_at < side_length) return std::nullopt;
  WaveRecordingView view;
  view.kinds.assign(bytes.begin() + 30, bytes.begin() + static_cast<std::ptrdiff_t>(30 + n));
  view.index.assign(bytes.begin() + static_cast<std::ptrdiff_t>(30 + n),
                    bytes.begin() + static_cast<std::ptrdiff_t>(30 + n + index_bytes));
  view.side.assign(bytes.begin() + static_cast<std::ptrdiff_t>(side_at),
                   bytes.begin() + static_cast<std::ptrdiff_t>(side_at + side_length));
  view.packets.assign(bytes.begin() + static_cast<std::ptrdiff_t>(side_at + side_length), bytes.end());
  view.slots = static_cast<std::uint32_t>(le::get32(bytes.data() + 21));
  view.reserved = bytes[25];
  view.base = static_cast<std::int64_t>(le::get64(bytes.data() + 13));
  for (std::uint64_t c = 0; c < n; ++c) {
    auto d = make_opus_decoder();
    if (!d) return std::nullopt;
    view.decoders.push_back(std::move(*d));
  }
  return view;
}

bool next_wave_step_into(WaveRecordingView& view, std::vector<std::int16_t>& out) {
  if (view.ended) return false;
  const std::size_t n = view.channels();
  out.assign(n * kStepSamples, 0);
  const base::Bytes& p = view.packets;
  std::size_t at = view.cursor;
  bool read_any = false;
  std::array<opus_int16, kStepSamples> pcm{};
  for (std::size_t c = 0; c < n; ++c) {
    const std::size_t kind = view.kinds[c];
    const std::size_t frame = kStepSamples / kind;
    for (std::size_t k = 0; k < kind; ++k) {
      // When the packets run out inside a step, what was read is still returned, with silence for
      // the rest. The cursor stays at the break, so the next call reads nothing and ends the view.
      if (p.size() - at < 2 || p.size() - at - 2 < le::get16(p.data() + at)) {
        view.cursor = at;
        if (!read_any) view.ended = true;
        if (read_any) ++view.step;
        return read_any;
      }
      const std::size_t len = static_cast<std::size_t>(le::get16(p.data() + at));
      const std::uint8_t* packet = p.data() + at + 2;
      at += 2 + len;
      read_any = true;
      // An empty packet holds a place in the order; its samples stay zero and the decoder is not
      // run.
      if (len == 0) continue;
      const int got = opus_decode(view.decoders[c].get(), packet, static_cast<opus_int32>(len), pcm.data(),
                                  static_cast<int>(frame), 0);
      // With two channels of two 240-sample packets, the first sample of channel 1's second packet
      // lands at 1 + 2 * 240 = 481. A decode error gives a negative count, so the loop leaves
      // silence.
      for (int j = 0; j < got; ++j) out[c + n * (k * frame + static_cast<std::size_t>(j))] = pcm[static_cast<std::size_t>(j)];
    }
  }
  view.cursor = at;
  ++view.step;
  return true;
}

std::optional<std::vector<std::int16_t>> next_wave_step(WaveRecordingView& view) {
  std::vector<std::int16_t> out;
  if (!next_wave_step_into(view, out)) return std::nullopt;
  return out;
}

// The returned views point into view.packets and hold only while that buffer stays in place and
// unchanged. After a cut step, channels can differ in packet count.
std::vector<std::vector<base::ByteView>> channel_packets(const WaveRecordingView& view) {
  std::vector<std::vector<base::ByteView>> out(view.channels());
  const base::Bytes& p = view.packets;
  std::size_t at = 0;
  while (true) {
    for (std::size_t c = 0; c < view.channels(); ++c) {
      for (std::size_t k = 0; k < view.kinds[c]; ++k) {
        if (p.size() - at < 2 || p.size() - at - 2 < le::get16(p.data() + at)) return out;
        const std::size_t len = static_cast<std::size_t>(le::get16(p.data() + at));
        out[c].push_back(base::ByteView(p).subspan(at + 2, len));
        at += 2 + len;
      }
    }
  }
}

std::optional<RenderStream> find_render_stream(base::ByteView side) {
  if (side.size() < 4) return std::nullopt;
  // The stream's length is its last field, so it is found from the end of the side block whatever
  // comes before it.
  const std::uint64_t p = le::get32(side.data() + side.size() - 4);
  if (p < 12 || p + 4 > side.size()) return std::nullopt;
  const base::ByteView s = side.subspan(side.size() - 4 - p, p);
  if (!std::equal(kRenderStreamMagic.begin(), kRenderStreamMagic.end(), s.begin())) return std::nullopt;
  const std::uint64_t count = le::get32(s.data() + 8);
  // Each slot needs three bytes, so this bounds count before memory is reserved for it: a 42-byte
  // stream allows at most 10 slots.
  if ((s.size() - 12) / 3 < count) return std::nullopt;
  RenderStream out;
  out.gain_q8.reserve(count);
  out.holes.reserve(count);
  std::size_t at = 12;
  for (std::uint64_t i = 0; i < count; ++i, at += 3) {
    out.gain_q8.push_back(static_cast<std::uint16_t>(le::get16(s.data() + at)));
    out.holes.push_back(s[at + 2]);
  }
  out.packets.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    if (s.size() - at < 2) return std::nullopt;
    const std::size_t len = static_cast<std::size_t>(le::get16(s.data() + at));
    if (s.size() - at - 2 < len) return std::nullopt;
    // Packets are views into side, unlike the gains and holes, so side must outlive the result.
    out.packets.push_back(s.subspan(at + 2, len));
    at += 2 + len;
  }
  return out;
}

std::string write_error_text(const base::FileError& error) { return "write: " + error.message(); }
std::string seek_error_text(const base::FileError& error) { return "seek: " + error.message(); }

}  // namespace qorvat::wave
