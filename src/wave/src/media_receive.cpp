/*
 * Turns arriving call datagrams into 240-sample frames that are recorded and played. open() checks
 * a datagram and opens it with the key for its kind; media() then splits the payload into parts
 * and feeds them to windows_. A part that completes a window leads to complete(), which records
 * the frames at once and parks the window in held_. walk() later takes the windows in the order
 * windows_ gives, plays the held ones and notes the lost ones, so recording follows arrival while
 * playback follows the walk.
 */
#include "qorvat/wave/media_receive.hpp"

#include <opus.h>

#include <array>
#include <chrono>
#include <cstdlib>

#include "qorvat/wave/ladder.hpp"
#include "qorvat/wave/mod.hpp"

namespace qorvat::wave {
namespace {

// The most loss instants kept for the tier rules.
constexpr std::size_t kLossInstantsKept = 256;
constexpr std::size_t kPeerRecordBytes = 4000;

// A raw frame's 240 samples, 16-bit little-endian.
std::array<std::int16_t, kFrameSamples> raw_frame(base::ByteView payload) {
  // Reads 2 × kFrameSamples bytes with no length check, so the caller must pass a full raw frame;
  // for_each_frame() ensures this. Bytes 0x34 0x12 give 0x1234 = 4660, and 0xFF 0xFF gives 65535,
  // which the cast turns into -1.
  std::array<std::int16_t, kFrameSamples> pcm{};
  for (std::size_t i = 0; i < kFrameSamples; ++i) {
    pcm[i] = static_cast<std::int16_t>(payload[2 * i] | payload[2 * i + 1] << 8);
  }
  return pcm;
}

}  // namespace

void log_rx_tally(const RxTally& t, WaveLog& log) {
  if (t.seen == 0 && t.parse_drop == 0 && t.open_drop == 0 && t.shape_drop == 0) return;
  using logging::LogValue;
  log.line("WAVE: rx tally — seen {} → parse-drop {}, open-drop {}, shape-drop {}, decoded {}",
           {LogValue::of_unsigned(t.seen), LogValue::of_unsigned(t.parse_drop), LogValue::of_unsigned(t.open_drop),
            LogValue::of_unsigned(t.shape_drop), LogValue::of_unsigned(t.decoded)});
}

// The size test comes first so that d[0] exists when it is read, and it asks for at least one byte
// beyond the envelope.
bool parses_as_call_datagram(base::ByteView d) {
  return d.size() >= kEnvelopeBytes + 1 && (d[0] == kMediaKind || d[0] == kFeedbackKind || d[0] == kVideoKind);
}

// The datagram's own window goes in as part 0 under its own number, and the repair symbol as part
// 1 of the window two datagrams earlier: number 10 yields part 0 of 10 and part 1 of 8. The
// numbers are unsigned, so below 2 the subtraction would wrap and the repair is left out.
MediaParts media_parts(const MediaPayload& m, std::uint32_t seq) {
  MediaParts out;
  out.parts[out.count++] = MediaPart{m.tier, seq, 0, m.window_id, m.window};
  if (m.repair && seq >= 2) {
    out.parts[out.count++] = MediaPart{m.repair->tier, seq - 2, 1, m.repair->window_id, m.repair->symbol};
  }
  return out;
}

std::optional<OpenedDatagram> MediaReceiver::open(const MediaArrival& a, WaveKey& media_rx, WaveKey& feedback_rx) {
  ++tally_.seen;
  if (!parses_as_call_datagram(a.bytes)) {
    ++tally_.parse_drop;
    return std::nullopt;
  }
  // Feedback has a key of its own; media and video datagrams share the other one.
  auto opened = open_wave_datagram(a.bytes[0] == kFeedbackKind ? feedback_rx : media_rx, a.bytes);
  if (!opened) {
    ++tally_.open_drop;
    return std::nullopt;
  }
  return std::move(*opened);
}

MediaOutcome MediaReceiver::media(const OpenedDatagram& opened, base::Clock::Monotonic arrival, RxContext& ctx) {
  ++tally_.decoded;
  MediaOutcome out;
  // The tier is the low three bits of the first payload byte, so 0x0B reads as 3. It is set before
  // parsing, so the caller learns a valid tier even when the rest of the payload is malformed.
  if (!opened.payload.empty() && (opened.payload[0] & 0x07) < kTierCount) out.tier = opened.payload[0] & 0x07;
  std::optional<MediaPayload> payload = parse_media_payload(opened.payload);
  if (!payload) {
    ++tally_.shape_drop;
    return out;
  }
  const MediaParts parts = media_parts(*payload, opened.seq);
  for (std::size_t i = 0; i < parts.count; ++i) {
    PartResult r = windows_.take(parts.parts[i]);
    // A tier mismatch counts per part, so one datagram can add more than one to shape_drop, on top
    // of its count in decoded.
    if (r.outcome == PartOutcome::tier_mismatch) ++tally_.shape_drop;
    if (r.window) complete(*r.window, arrival, ctx);
  }
  out.payload = std::move(payload);
  return out;
}

void MediaReceiver::complete(const RestoredWindow& w, base::Clock::Monotonic arrival, RxContext& ctx) {
  const auto waited = std::chrono::duration_cast<std::chrono::microseconds>(ctx.now - arrival).count();
  // Moves the sample clock back to the moment of arrival: 48 samples per millisecond, so a wait of
  // 20,000 µs takes off 960 samples.
  const std::int64_t arrived = ctx.now_samples - waited * 48 / 1000;
  ages_.on_completed(w.window_id, arrived, w.tier, ctx.bridge, ctx.log);
  const std::int64_t first = widen_frame(w.window_id, floor_frame(ctx.now_samples));
  for_each_frame(w, [&](std::size_t i, base::ByteView payload) {
    record_frame(w, i, first + static_cast<std::int64_t>(i), payload, ctx);
  });
  ages_.after_frames(w.tier);
  // The first frame number is kept with the window, so playback uses the same numbers as the
  // recording even though the clock has moved on by then.
  held_.insert_or_assign(w.seq, HeldWindow{w, first});
  windows_.completed(w.seq);
}

template <class Fn>
void MediaReceiver::for_each_frame(const RestoredWindow& w, Fn&& fn) {
  const std::size_t slot = slot_size(w.tier);
  for (std::size_t i = 0; i < FRAMES_PER_DATAGRAM[w.tier]; ++i) {
    const base::ByteView s = base::ByteView(w.bytes).subspan(i * slot, slot);
    // Each slot opens with a two-byte little-endian length: 0x2C 0x01 means 300 payload bytes.
    const std::size_t length = s[0] | std::size_t{s[1]} << 8;
    // An empty or oversized slot is skipped alone, and the index i still advances, so later frames
    // keep their place in time. Raw frames must have the exact length because raw_frame() does not
    // check it.
    if (length == 0 || length > SLOT_BYTES[w.tier] || (w.tier == kPlaidTier && length != kPlaidFrameBytes)) continue;
    fn(i, s.subspan(2, length));
  }
}

void MediaReceiver::record_frame(const RestoredWindow& w, std::size_t index, std::int64_t frame,
                                 base::ByteView payload, RxContext& ctx) {
  if (!ctx.spool || ctx.spool->stopped()) return;
  const bool opus = w.tier < kPlaidTier;
  // record_ is reused between calls, so every field set here must be written again for each frame.
  // The flags assume an Opus payload until the raw fallback below changes them.
  record_.flags = kSpoolPeerLive | kSpoolSerial;
  record_.stamp = static_cast<std::uint64_t>(samples_to_ticks(frame * 240));
  record_.serial = w.seq;
  record_.position = static_cast<std::uint8_t>(index);
  record_.payload.assign(payload.begin(), payload.end());
  if (!opus) {
    const std::array<std::int16_t, kFrameSamples> pcm = raw_frame(payload);
    std::array<std::uint8_t, kPeerRecordBytes> encoded{};
    // A raw frame is encoded to Opus for the recording; with no encoder, or when encoding fails, n
    // is not positive and the raw bytes already in the record are kept under the raw flag.
    const int n = ctx.peer_record ? opus_encode(ctx.peer_record, pcm.data(), static_cast<int>(kFrameSamples),
                                                encoded.data(), static_cast<opus_int32>(encoded.size()))
                                  : -1;
    if (n > 0) {
      record_.payload.assign(encoded.begin(), encoded.begin() + n);
    } else {
      record_.flags = kSpoolPeerRawLive | kSpoolSerial;
    }
  }
  spool_or_log(*ctx.spool, record_, ctx.log);
}

void MediaReceiver::play_window(std::uint32_t seq, RxContext& ctx) {
  const auto at = held_.find(seq);
  if (at == held_.end()) return;
  // The window leaves held_ before it is played, so a second call for the same number finds
  // nothing.
  const HeldWindow held = std::move(at->second);
  held_.erase(at);
  for_each_frame(held.window, [&](std::size_t i, base::ByteView payload) {
    play_frame(held.window, held.first_frame + static_cast<std::int64_t>(i), payload, ctx);
  });
}

void MediaReceiver::play_frame(const RestoredWindow& w, std::int64_t frame, base::ByteView payload, RxContext& ctx) {
  const bool opus = w.tier < kPlaidTier;
  std::array<std::int16_t, kFrameSamples> pcm{};
  if (opus) {
    if (!ctx.decoder) return;
    const int n = opus_decode(ctx.decoder, payload.data(), static_cast<opus_int32>(payload.size()), pcm.data(),
                              static_cast<int>(kFrameSamples), 0);
    if (n != static_cast<int>(kFrameSamples)) return;
  } else {
    pcm = raw_frame(payload);
  }
  // Widened to int first, since the absolute value of -32768 does not fit in 16 bits.
  for (std::int16_t v : pcm) abs_sum_ += static_cast<std::uint64_t>(std::abs(static_cast<int>(v)));
  ++frames_;
  if (!opus) ++raw_frames_;
  // Draining stops only the output: the frame has already been through the decoder, whose state
  // depends on the frames before, and has been counted.
  if (ctx.draining) return;
  const std::int64_t position = playout_position(frame, opus, ctx.codec_delay);
  playout_.hand_off(ctx.bridge, position, pcm);
  if (ctx.levels) ctx.levels->record(1, position, pcm);
}

void MediaReceiver::walk(RxContext& ctx) {
  windows_.walk([&](std::uint32_t seq, bool lost) {
    if (!lost) play_window(seq, ctx);
    ages_.jitter_step(ctx.bridge, lost, ctx.send_tier);
    if (!lost) return;
    // Drops the oldest instant at the cap, so the list holds the latest 256 losses at most.
    if (losses_.size() >= kLossInstantsKept) losses_.pop_front();
    losses_.push_back(ctx.now);
  });
}

}  // namespace qorvat::wave
