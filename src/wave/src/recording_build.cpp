// The kept recording of a call, made from its spool records: the archive channel
// (the local voice) by step, the wire streams placed on 5 ms frames, raw PCM
// frames encoded to Opus, and the render stream of what the speaker played.

#include <opus.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "logging/log.hpp"
#include "opus_codec.hpp"
#include "little_endian.hpp"
#include "qorvat/wave/recording.hpp"
#include "qorvat/wave/wave_env.hpp"
#include "qorvat/wave/wave_env_doc.hpp"

namespace qorvat::wave {
namespace {

using i128 = __int128;

// Half of a second's ticks. frame_index scales by 200 first, which makes one frame as wide as a
// second, so adding this rounds to the nearest frame.
constexpr std::int64_t kFrameTicksHalf = 710'203'913;
constexpr std::int64_t kNearTicks = 71'020'390;  // 50 ms
constexpr std::int64_t kPredictionReach = 8;      // frames
constexpr std::size_t kMaxPacket = 4000;
constexpr std::uint64_t kSummaryMinimum = 65'536;  // sample positions


// An empty packet is written as a bare zero length. Readers tell channels apart by packet order
// alone, so a gap must still take its place.
void put_packet(base::Bytes& out, base::ByteView packet) {
  le::put16(out, packet.size());
  out.insert(out.end(), packet.begin(), packet.end());
}

// The nearest whole 5 ms frame after `base`, halves going up; before it counts as 0.
std::int64_t frame_index(std::uint64_t stamp, std::uint64_t base) {
  // This also keeps the unsigned subtraction below from wrapping. For a stamp 12.4 ms after base,
  // 2.48 frames plus a half is 2.98, cut to frame 2.
  if (stamp <= base) return 0;
  const i128 d = static_cast<i128>(stamp - base);
  return static_cast<std::int64_t>((d * 200 + kFrameTicksHalf) / kOrvenTicksPerSecond);
}

// Multiplying before dividing keeps rounding from building up over a long call; each result is off
// by less than one tick.
i128 frame_time(std::uint64_t base, std::int64_t frame) {
  return static_cast<i128>(base) + static_cast<i128>(frame) * kOrvenTicksPerSecond / 200;
}

// One wire stream's records on 5 ms frames.
struct StreamFrames {
  // These point into the caller's records, which must stay in place while the frames are used. The
  // last key gives the stream's length.
  std::map<std::int64_t, const SpoolRecord*> frames;
  // Per serial: the first frame of its datagram and how many of its frames were seen.
  std::map<std::uint32_t, std::pair<std::int64_t, std::int64_t>> datagrams;
};

// Places records in the order given, since each one leans on those before it. The stamp gives a
// first guess, the frame after the previous record replaces it when within 50 ms, and a prediction
// from serials overrides both when close to the result so far. Fill records wait until the others
// have their frames.
StreamFrames place_stream(const std::vector<const SpoolRecord*>& records, std::uint64_t base) {
  StreamFrames out;
  const bool gained = std::any_of(records.begin(), records.end(), [](const SpoolRecord* r) { return r->has_gain(); });
  std::optional<std::int64_t> expected;
  struct Anchor {
    std::int64_t frame;
    std::uint32_t serial;
    std::int64_t count;
  };
  std::optional<Anchor> anchor;
  std::vector<const SpoolRecord*> fills;
  for (const SpoolRecord* r : records) {
    if (r->is_fill()) {
      fills.push_back(r);
      continue;
    }
    // Once one record of the stream carries a gain, those without are left out; fill records were
    // set aside before this test.
    if (gained && !r->has_gain()) continue;
    std::int64_t frame = frame_index(r->stamp, base);
    if (expected) {
      const i128 d = static_cast<i128>(r->stamp) - frame_time(base, *expected);
      // Evens out jitter: after frame 10, a record stamped 65 ms after base would round to 13, but
      // frame 11 is due at 55 ms, so it goes there.
      if (d <= kNearTicks && d >= -kNearTicks) frame = *expected;
    }
    // A lower serial than the anchor's gets no prediction, which also keeps the unsigned
    // difference from wrapping.
    if (r->has_serial() && anchor && anchor->serial <= r->serial) {
      // Takes every datagram since the anchor to hold as many frames as the anchor's has shown.
      // With the anchor at frame 40, serial 7 and two frames, serial 9 position 1 is predicted at
      // 40 + 2 * 2 + 1 = 45.
      const std::int64_t predicted =
          anchor->frame + static_cast<std::int64_t>(r->serial - anchor->serial) * anchor->count + r->position;
      if (predicted >= 0 && std::abs(predicted - frame) <= kPredictionReach) frame = predicted;
    }
    // Set after the corrections, so the next record follows the frame really used.
    expected = frame + 1;
    if (r->has_serial()) {
      if (anchor && anchor->serial == r->serial) {
        ++anchor->count;
      } else {
        // The anchor is where position 0 would be, and can be negative: position 1 placed on frame
        // 0 gives -1.
        anchor = Anchor{frame - r->position, r->serial, 1};
      }
      ++out.datagrams.try_emplace(r->serial, frame - r->position, 0).first->second.second;
    }
    out.frames[frame] = r;  // the later record on a frame replaces the earlier
  }
  // Fill records go only into frames no record took, extrapolated from the
  // datagram of the nearest serial seen (the lower one on a tie).
  for (const SpoolRecord* r : fills) {
    if (!r->has_serial() || out.datagrams.empty()) continue;
    // The first serial at or above the wanted one; an exact match is used as it is. Between 10 and
    // 14, serial 13 takes 14.
    auto above = out.datagrams.lower_bound(r->serial);
    auto near = above;
    if (above == out.datagrams.end()) {
      near = std::prev(above);
    } else if (above->first != r->serial && above != out.datagrams.begin()) {
      auto below = std::prev(above);
      if (r->serial - below->first <= above->first - r->serial) near = below;
    }
    const auto [first, per] = near->second;
    // The difference is signed, so a fill can lie before its neighbour: serial 13 position 1, next
    // to serial 14 at frame 50 with two frames, goes to 50 - 2 + 1 = 49.
    const std::int64_t frame = first + (static_cast<std::int64_t>(r->serial) - near->first) * std::max<std::int64_t>(per, 1) +
                               r->position;
    // As fills are entered here too, the first of two fills on one frame stays.
    if (frame < 0 || out.frames.contains(frame)) continue;
    out.frames[frame] = r;
  }
  return out;
}

// The 240 samples of a wire frame.
void decode_wire_frame(const SpoolRecord* r, OpusDecoder* decoder, std::span<opus_int16, kWireFrameSamples> out) {
  // Zeroed first, so a missing record or a PCM payload of the wrong size comes out as silence.
  std::fill(out.begin(), out.end(), 0);
  if (!r) return;
  if (!r->is_pcm()) {
    const int got = opus_decode(decoder, r->payload.data(), static_cast<opus_int32>(r->payload.size()), out.data(),
                                static_cast<int>(kWireFrameSamples), 0);
    // A short decode counts as a failure, so no part of such a frame is kept.
    if (got != static_cast<int>(kWireFrameSamples)) std::fill(out.begin(), out.end(), 0);
    return;
  }
  if (r->payload.size() != 2 * kWireFrameSamples) return;
  const double gain = r->has_gain() ? r->gain_q8 / 256.0 : 1.0;
  // Gain moves in steps of 1/256, about 0.0039, so only a stored 256 counts as unity and passes
  // samples through unchanged.
  const bool scale = std::abs(gain - 1.0) >= 0.002;
  for (std::size_t i = 0; i < kWireFrameSamples; ++i) {
    const auto s = static_cast<std::int16_t>(r->payload[2 * i] | r->payload[2 * i + 1] << 8);
    if (!scale) {
      out[i] = s;
    } else {
      // Clamped before the cast so loud samples saturate: at gain 384, 30000 becomes 45000 and
      // then 32767. Fractions are cut toward zero.
      out[i] = static_cast<opus_int16>(std::trunc(std::clamp(s * gain, -32768.0, 32767.0)));
    }
  }
}

// A failed encode still writes an empty packet to keep the order; the result tells the two apart.
bool encode_packet(OpusEncoder* encoder, std::span<const opus_int16> pcm, base::Bytes& out) {
  std::array<unsigned char, kMaxPacket> buf{};
  const opus_int32 got = opus_encode(encoder, pcm.data(), static_cast<int>(pcm.size()), buf.data(), kMaxPacket);
  put_packet(out, got > 0 ? base::ByteView(buf.data(), static_cast<std::size_t>(got)) : base::ByteView{});
  return got > 0;
}

// The render stream: what the speaker played, by step, encoded at 128 kbit/s.
std::optional<base::Bytes> render_stream(const std::vector<const SpoolRecord*>& records, std::uint64_t base,
                                         std::uint32_t slots) {
  std::map<std::int64_t, const SpoolRecord*> frames;
  for (const SpoolRecord* r : records) {
    const std::int64_t f = frame_index(r->stamp, base);
    // Playback past the last slot is dropped: the render stream never lengthens the recording.
    if (f / 2 >= static_cast<std::int64_t>(slots)) continue;
    frames.try_emplace(f, r);  // the earlier record on a frame wins
  }
  auto made = make_opus_encoder(128'000);
  if (!made) return std::nullopt;
  OpusEncoderPtr encoder = std::move(*made);
  base::Bytes out(kRenderStreamMagic.begin(), kRenderStreamMagic.end());
  le::put32(out, slots);
  base::Bytes packets;
  std::array<opus_int16, kStepSamples> pcm{};
  for (std::uint32_t s = 0; s < slots; ++s) {
    pcm.fill(0);
    std::uint16_t gain = 256;
    bool gained = false;
    unsigned holes = 0;
    bool any = false;
    for (int h = 0; h < 2; ++h) {
      auto it = frames.find(2 * static_cast<std::int64_t>(s) + h);
      if (it == frames.end()) continue;
      const SpoolRecord* r = it->second;
      any = true;
      // A short payload leaves the rest of its half silent, and a long one is cut at 240 samples.
      const std::size_t n = std::min(r->payload.size() / 2, kWireFrameSamples);
      for (std::size_t i = 0; i < n; ++i) {
        pcm[h * kWireFrameSamples + i] = static_cast<opus_int16>(r->payload[2 * i] | r->payload[2 * i + 1] << 8);
      }
      if (r->has_gain()) {
        // A slot has one gain for its two frames, the lower one: 256 and 200 give 200. It is
        // stored beside the samples, not applied to them.
        gain = gained ? std::min(gain, r->gain_q8) : r->gain_q8;
        gained = true;
        holes += r->holes;
      }
    }
    le::put16(out, gain);
    // Holes of both frames are added and capped to fit the byte, so 200 and 100 are stored as 255.
    out.push_back(static_cast<std::uint8_t>(std::min(holes, 255u)));
    if (any) {
      encode_packet(encoder.get(), pcm, packets);
    } else {
      put_packet(packets, {});
    }
  }
  out.insert(out.end(), packets.begin(), packets.end());
  // The length leaves out its own four bytes and must come last, where find_render_stream looks
  // for it.
  le::put32(out, out.size());
  return out;
}

}  // namespace

BuildCounts count_records(std::span<const SpoolRecord> records) {
  BuildCounts c;
  for (const SpoolRecord& r : records) {
    if (r.is_archive()) ++c.archive;
    else if (r.is_render()) ++c.render;
    else ++c.wire;
    // Fill records are counted here on top of their own class, so the four counts can add up to
    // more than the records.
    if (r.is_fill()) ++c.fill;
  }
  return c;
}

std::optional<BuiltRecording> build_wave_recording(std::span<const SpoolRecord> records) {
  std::vector<const SpoolRecord*> archive, render;
  std::array<std::vector<const SpoolRecord*>, 16> wire;
  int top_stream = -1;
  for (const SpoolRecord& r : records) {
    if (r.is_archive()) {
      archive.push_back(&r);
    } else if (r.is_render()) {
      render.push_back(&r);
    } else {
      wire[r.kind()].push_back(&r);
      top_stream = std::max(top_stream, static_cast<int>(r.kind()));
    }
  }
  // Render records alone make no recording. Past this point some record is not render, so one of
  // the two passes below is sure to set base.
  if (archive.empty() && top_stream < 0) return std::nullopt;

  // The start: the earliest stamp of the records that are neither render nor fill
  // (of the fill records when they are all there is).
  std::optional<std::uint64_t> base;
  for (const SpoolRecord& r : records) {
    if (!r.is_render() && !r.is_fill()) base = std::min(base.value_or(r.stamp), r.stamp);
  }
  if (!base) {
    for (const SpoolRecord& r : records) {
      if (!r.is_render()) base = std::min(base.value_or(r.stamp), r.stamp);
    }
  }

  std::map<std::int64_t, const SpoolRecord*> archive_steps;
  // A step is two frames, so frames 6 and 7 both belong to step 3; the earliest record in the list
  // keeps the step.
  for (const SpoolRecord* r : archive) archive_steps.try_emplace(frame_index(r->stamp, *base) / 2, r);
  const std::int64_t a = archive_steps.empty() ? 0 : archive_steps.rbegin()->first + 1;

  std::array<StreamFrames, 16> streams;
  std::int64_t w = 0;
  for (int v = 0; v <= top_stream; ++v) {
    streams[v] = place_stream(wire[v], *base);
    if (!streams[v].frames.empty()) w = std::max(w, streams[v].frames.rbegin()->first + 1);
  }
  // An odd frame count rounds up, so five frames need three slots, and even an empty placement
  // yields one.
  const auto slots = static_cast<std::uint32_t>(std::max<std::int64_t>({(w + 1) / 2, a, 1}));

  const bool has_archive = !archive.empty();
  // Streams below the highest one seen get a channel even without records, and an archive alone
  // makes one channel.
  const std::size_t n = top_stream < 0 ? 1 : static_cast<std::size_t>(top_stream) + 1;
  std::vector<OpusDecoderPtr> decoders;
  for (std::size_t c = 0; c < n; ++c) {
    auto d = make_opus_decoder();
    if (!d) return std::nullopt;
    decoders.push_back(std::move(*d));
  }
  // Encoders are made at a channel's first PCM frame, so a channel with only Opus payloads never
  // needs one.
  std::vector<OpusEncoderPtr> encoders(n);
  WaveEnvBuilder levels(n);

  base::Bytes packets, slot_info;
  std::array<opus_int16, kStepSamples> pcm{};
  std::array<opus_int16, kWireFrameSamples> frame_pcm{};
  // Packets go out by slot, then channel, then half, the order in which next_wave_step_into and
  // channel_packets read them back.
  for (std::uint32_t s = 0; s < slots; ++s) {
    const std::uint64_t at = std::uint64_t{s} * kStepSamples;
    std::size_t first_wire = 0;
    if (has_archive) {
      // The archive takes channel 0, so wire packets start at channel 1, though stream 0 still
      // counted toward the length.
      first_wire = 1;
      pcm.fill(0);
      auto it = archive_steps.find(s);
      if (it != archive_steps.end()) {
        const SpoolRecord* r = it->second;
        const int got = opus_decode(decoders[0].get(), r->payload.data(), static_cast<opus_int32>(r->payload.size()),
                                    pcm.data(), static_cast<int>(kStepSamples), 0);
        if (got < 0) pcm.fill(0);
        // The payload is copied as it came, even if it failed to decode; the decoded samples feed
        // only the levels.
        put_packet(packets, r->payload);
        le::put16(slot_info, r->has_gain() ? r->gain_q8 : 256);
        slot_info.push_back(r->has_gain() ? r->holes : 0);
      } else {
        put_packet(packets, {});
        le::put16(slot_info, 256);
        slot_info.push_back(0);
      }
      levels.add_run(0, at, pcm);
    }
    for (std::size_t c = first_wire; c < n; ++c) {
      const StreamFrames& stream = streams[c];
      for (std::uint64_t h = 0; h < 2; ++h) {
        auto it = stream.frames.find(static_cast<std::int64_t>(2 * s + h));
        const SpoolRecord* r = it == stream.frames.end() ? nullptr : it->second;
        decode_wire_frame(r, decoders[c].get(), frame_pcm);
        levels.add_run(c, at + kWireFrameSamples * h, frame_pcm);
        if (!r) {
          put_packet(packets, {});
        } else if (!r->is_pcm()) {
          put_packet(packets, r->payload);
        } else {
          if (!encoders[c]) {
            auto made = make_opus_encoder(160'000);
            if (!made) return std::nullopt;
            encoders[c] = std::move(*made);
          }
          // These samples already have their gain applied by decode_wire_frame, so the encoded
          // packet carries it.
          encode_packet(encoders[c].get(), frame_pcm, packets);
        }
      }
    }
  }

  const BuildCounts counts = count_records(records);
  logging::log_record(logging::Level::info,
                      "WAVE: keep \u2014 {} archive, {} render, {} wire record(s) \u2192 {} channel(s), {} slot(s), "
                      "{} packet byte(s), base {}",
                      {logging::LogValue::of_unsigned(counts.archive), logging::LogValue::of_unsigned(counts.render),
                       logging::LogValue::of_unsigned(counts.wire), logging::LogValue::of_unsigned(n),
                       logging::LogValue::of_unsigned(slots), logging::LogValue::of_unsigned(packets.size()),
                       logging::LogValue::of_unsigned(*base)});

  base::Bytes side = std::move(slot_info);
  if (!render.empty()) {
    std::optional<base::Bytes> stream = render_stream(render, *base, slots);
    if (!stream) return std::nullopt;
    // The render stream goes after the slot gains so that its closing length ends the side block.
    side.insert(side.end(), stream->begin(), stream->end());
  }

  BuiltRecording out;
  base::Bytes& b = out.recording;
  // 34 is the 30-byte head plus the four bytes of the side length.
  b.reserve(34 + n + side.size() + packets.size());
  b.assign(kWaveRecordingMagic.begin(), kWaveRecordingMagic.end());
  b.push_back(static_cast<std::uint8_t>(n));
  le::put32(b, kWaveRate);
  le::put64(b, *base);
  le::put32(b, slots);
  b.push_back(0);
  // No index is written, so the reader finds the side length right after the kind bytes.
  le::put32(b, 0);
  // The archive has one 10 ms packet per slot, a wire channel two of 5 ms.
  for (std::size_t c = 0; c < n; ++c) b.push_back(c == 0 && has_archive ? 1 : 2);
  le::put32(b, side.size());
  b.insert(b.end(), side.begin(), side.end());
  b.insert(b.end(), packets.begin(), packets.end());
  // Whole seconds, rounded down: 250 slots of 10 ms give 2.
  out.seconds = slots / 100;

  if (levels.length() >= kSummaryMinimum) {
    // The summary is optional: if making it fails, the recording is still returned without one.
    if (std::optional<WaveEnvFinished> env = wave_env_finish(levels, 0)) {
      if (auto doc = encode_wave_env(levels.shift(), env->pk, env->bins, env->env)) out.summary = std::move(*doc);
    }
  }
  return out;
}

}  // namespace qorvat::wave
