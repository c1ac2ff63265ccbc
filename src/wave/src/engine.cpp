/*
 * Carries one call's audio in both directions, recording it to an optional spool and repairing
 * losses with fills. State holds everything the steps share, and pass() drives them in turn:
 * capture and send, receive, serve fills, the timed rules, then feedback. Captured frames go
 * through the level plan into a window, which is sealed and sent once full. set_up() must succeed
 * before pass() is called; after a stop request, passes continue while missing pieces are still
 * being exchanged. finish() writes the closing report and tears down.
 */
#include "qorvat/wave/engine.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "base/thread.hpp"
#include "opus_codec.hpp"
#include "qorvat/wave/align.hpp"
#include "qorvat/wave/connect_sweep.hpp"
#include "qorvat/wave/feedback.hpp"
#include "qorvat/wave/fill_serve.hpp"
#include "qorvat/wave/ladder.hpp"
#include "qorvat/wave/live.hpp"
#include "qorvat/wave/media_receive.hpp"
#include "qorvat/wave/mod.hpp"
#include "qorvat/wave/repair_queue.hpp"
#include "qorvat/wave/spool.hpp"
#include "qorvat/wave/spool_index.hpp"
#include "qorvat/wave/tier_adapt.hpp"
#include "qorvat/wave/wave_datagram.hpp"
#include "qorvat/wave/wave_key.hpp"

namespace qorvat::wave {

using logging::LogValue;
using Monotonic = base::Clock::Monotonic;

namespace {

// 10 ms at 48 kHz, which is two 240-sample frames.
constexpr std::size_t kRecordSamples = 480;
constexpr std::size_t kCodecBuffer = 4000;
constexpr std::uint16_t kUnityGain = 256;

LogValue engine_text(std::string v) { return LogValue::of_text(std::move(v)); }
LogValue engine_count(std::uint64_t v) { return LogValue::of_unsigned(v); }

// Where a spooled frame went: the media sequence number of its datagram and its
// slot in the window (a record's serial and position).
struct SpoolTag {
  std::uint32_t seq = 0;
  std::uint8_t slot = 0;
};

// The peer's latest accepted media datagram: its sender clock and when it came.
struct PeerEcho {
  std::uint32_t clock = 0;
  Monotonic arrival{};
};

}  // namespace

// Holds the engine's whole working state. The sink member keeps a reference to this object, so a
// State must stay at one address; WaveEngine owns it through a unique_ptr for that reason as well
// as for hiding it.
struct WaveEngine::State {
  State(WaveEngineConfig c, WaveEngineHandles hs)
      : cfg(std::move(c)), h(std::move(hs)), path(cfg.peer_addr, cfg.lan_class), plaid_armed(cfg.lan_class) {}

  // Must stay declared ahead of path and plaid_armed: members are initialised in declaration
  // order, and both read cfg rather than the constructor argument, which has been moved from by
  // then.
  WaveEngineConfig cfg;
  WaveEngineHandles h;
  CallKeys keys;
  OpusEncoderPtr live, mic_record, peer_record;
  OpusDecoderPtr decoder;
  std::optional<SpoolWriter> spool;
  // Empty until set_up() fills it. The send path and the one-second rules dereference it without a
  // check.
  std::optional<LevelPlan> plan;
  ClockLock lock;
  PeerPath path;
  SweepListener sweep;
  // Separates the tier that is wanted from the one in use: adapt.tier is what the rules chose,
  // tiers.held() what was asked of the sender, and tiers.applied() what the current window uses.
  TierState tiers;
  bool plaid_armed;
  bool torn_down = false;
  TierAdapt adapt;
  RoundTrip rtt;
  FillState fills;
  // Set when a feedback send finds the channel closed; pass() then returns false.
  bool send_gone = false;
  Monotonic last_link{};
  // The value of windows_lost at the last link report, so that the next report shows the losses
  // since then.
  std::uint64_t lost_at_link = 0;
  std::optional<double> output_latency;  // samples, from the last link report

  // The fills' view of the receive path's windows and the spool.
  struct Sink final : FillSink {
    explicit Sink(State& s) : s(s) {}
    bool received(std::uint32_t seq) const override { return s.rx.windows().received(seq); }
    void mark_received(std::uint32_t seq) override { s.rx.windows().mark_received(seq); }
    std::optional<std::uint32_t> cursor() const override { return s.rx.windows().cursor(); }
    bool recording() const override { return s.spool && !s.spool->stopped(); }
    void spool_fill(std::uint32_t seq, std::uint8_t index, std::int64_t frame, std::uint8_t tier,
                    base::ByteView bytes) override {
      // Frame numbers count 240-sample units, so frame 200 is stored at sample position 48000.
      s.spool_write(tier == kPlaidTier ? kSpoolPeerRawFill : kSpoolPeerFill, frame * 240, SpoolTag{seq, index},
                    bytes);
    }
    State& s;
  } sink{*this};

  // The window being filled.
  base::Bytes window;
  std::size_t window_frames = 0;
  std::uint8_t window_tier = 0;
  std::int64_t window_position = 0;
  // The 10 ms microphone record being filled.
  std::array<std::int16_t, kRecordSamples> record{};
  std::size_t record_fill = 0;
  SpoolTag record_tag;
  std::uint8_t record_tier = 0;
  std::int64_t record_position = 0;
  SpoolRecord spooled;  // reused for every record written
  std::array<std::uint8_t, kCodecBuffer> codec_out{};

  // The receive path, the repair symbols waiting to ride later windows, and
  // the fills served from the spool through its indexes.
  MediaReceiver rx;
  RepairQueue repairs;
  SpoolIndexes indexes;
  FillServer fill_server;
  // Fill entries served and not yet sent in a feedback datagram.
  std::vector<FillEntry> fills_due;
  int codec_delay = 120;
  int mic_lookahead = 0;

  std::uint32_t media_seq = 0;
  std::uint32_t feedback_seq = 0;
  // Starts true so that the first window carries the marker; one_second() raises it again.
  bool second_marker = true;
  std::optional<PeerEcho> echo;

  Monotonic started{};
  Monotonic last_report{};
  std::string route;

  std::uint64_t pkts_out = 0, plaid_out = 0;
  std::uint64_t frames = 0, feedback_in = 0, chunks_dropped = 0;
  // Peer windows declared lost: by the receive path's cursor, or noted.
  std::uint64_t windows_lost = 0, lost_at_mark = 0;
  // How much of the receive path's own loss counter has already been passed to window_lost().
  std::uint64_t rx_lost_seen = 0;
  // The largest lost-in-last-second byte the peer's media carried.
  std::uint32_t peer_worst_second = 0;
  // Both are set from the same chunk, so last_hal has a value whenever first_hal does.
  std::optional<std::int64_t> first_hal, last_hal;
  long double latency_samples = 0;
  std::uint64_t latency_count = 0;

  bool stopping() const { return h.flags->stop.load() != 0; }
  double seconds_since_start() { return std::chrono::duration<double>(h.clock.monotonic_now() - started).count(); }

  void publish_tier() { h.screen.own_tier.put(tiers.applied()); }
  // The rules moved the tier: the send side follows at its next window.
  void follow_tier() { tiers.hold(adapt.tier); }
  // The current time as a frame number: 48000 samples give frame 200.
  std::int64_t frame_now() { return ticks_to_samples(h.orven_now()) / 240; }
  std::optional<SpoolPlace> spool_write(std::uint8_t kind, std::int64_t position, SpoolTag tag, base::ByteView audio);
  RxContext rx_context();
  void count_rx_losses();
  // Shared by losses the cursor finds and losses noted from outside, so both move the tier rules
  // and the total alike.
  void window_lost() {
    if (tier_on_lost(adapt, h.clock.monotonic_now(), h.log)) follow_tier();
    ++windows_lost;
  }
  void serve_fills();
  void ten_seconds();
  void fill_pass();
  void final_feedbacks();
  bool queue_feedback(base::ByteView payload);
  void capture();
  void send_frame(const CaptureFrame& frame);
  void record_10ms(std::span<const std::int16_t> pcm, std::int64_t position, SpoolTag tag);
  void send_window();
  void receive();
  void one_second();
  void end_lines();
  void teardown();
};

// Writes one record and returns its place, or nothing when there is no spool or it has stopped.
// Callers index a record only when they get a place back, so the indexes hold no entry for an
// unwritten frame.
std::optional<SpoolPlace> WaveEngine::State::spool_write(std::uint8_t kind, std::int64_t position, SpoolTag tag,
                                                         base::ByteView audio) {
  if (!spool || spool->stopped()) return std::nullopt;
  spooled.flags = kind | kSpoolSerial;
  // Records are stamped in ticks, while the callers count in samples.
  spooled.stamp = static_cast<std::uint64_t>(samples_to_ticks(position));
  spooled.serial = tag.seq;
  spooled.position = tag.slot;
  spooled.gain_q8 = kUnityGain;
  spooled.holes = 0;
  spooled.payload.assign(audio.begin(), audio.end());
  return spool_or_log(*spool, spooled, h.log);
}

void WaveEngine::State::capture() {
  for (const CaptureChunk& chunk : h.bridge.take_capture_chunks()) {
    // The send path works on fixed frames, so a chunk of another length is counted and skipped
    // before it can reach the clock lock or the HAL times.
    if (chunk.samples.size() != kFrameSamples) {
      ++chunks_dropped;
      continue;
    }
    if (!first_hal) first_hal = chunk.hal_time;
    last_hal = chunk.hal_time;
    // One chunk need not give exactly one frame, so what the lock returns is handled in a loop.
    for (const CaptureFrame& frame : lock.push(chunk)) {
      // send_frame() raises the count, so this line has to be tested before it runs and is logged
      // once.
      if (frames == 0) {
        h.log.line("WAVE: audio connected — voice from the first captured frame (the connect sweep plays over it)");
      }
      sweep.on_frame(frame, h.log);
      send_frame(frame);
    }
  }
}

// Takes one captured frame through levelling, encoding and the window, and sends the window when
// it is full. It also feeds the level displays, the spool and the 10 ms recording.
void WaveEngine::State::send_frame(const CaptureFrame& frame) {
  // Slot size and frames per datagram depend on the tier, so a change waits for an empty window;
  // switching midway would mix two layouts in one datagram.
  if (window_frames == 0) {
    if (tiers.apply_at_boundary()) {
      publish_tier();
      // The top tier sends raw samples, so the encoder's bitrate is left alone there.
      if (tiers.applied() < kPlaidTier) set_bitrate(live.get(), static_cast<std::int32_t>(TIER_BPS[tiers.applied()]));
    }
    window_tier = tiers.applied();
  }
  std::array<std::int16_t, kFrameSamples> pcm{};
  // Everything below uses the processed pcm, so the meter, the sent frame and the recording all
  // reflect the mute flag as the plan applied it.
  const SilentChange silent = plan->process(frame.samples, h.flags->mute.load() != 0, pcm);
  if (silent != SilentChange::none) h.screen.mic_silent.put(silent == SilentChange::went_silent);
  h.bridge.update_mic_level(pcm);
  h.screen.level_rings.record(0, frame.position, pcm);
  ++frames;

  const std::size_t slot = slot_size(window_tier);
  // media_seq advances only once the window is sent, so it already names the datagram this frame
  // will travel in.
  const SpoolTag tag{media_seq, static_cast<std::uint8_t>(window_frames)};
  std::size_t length = 0;
  if (window_tier < kPlaidTier) {
    // The output span is cut to the tier's slot payload, so a frame cannot outgrow its slot.
    auto encoded = encode_frame(live.get(), pcm, std::span(codec_out).first(SLOT_BYTES[window_tier]));
    if (!encoded) {
      h.log.line("WAVE: opus encode error: {}", {engine_text(encoded.error())});
      return;
    }
    length = *encoded;
  } else {
    length = kPlaidFrameBytes;
    // Raw samples go out low byte first: -2, which is 0xFFFE, becomes FE FF.
    for (std::size_t i = 0; i < kFrameSamples; ++i) {
      codec_out[2 * i] = static_cast<std::uint8_t>(pcm[i]);
      codec_out[2 * i + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(pcm[i]) >> 8);
    }
    ++plaid_out;
  }
  if (window_frames == 0) {
    // The whole window is zeroed first, so a payload shorter than its slot is followed by zeros
    // and not by bytes of the window before.
    window.assign(window_bytes(window_tier), 0);
    window_position = frame.position;
  }
  // A slot begins with a two-byte length, low byte first, followed by the payload. A length of 300
  // is stored as 2C 01.
  std::uint8_t* at = window.data() + window_frames * slot;
  at[0] = static_cast<std::uint8_t>(length);
  at[1] = static_cast<std::uint8_t>(length >> 8);
  std::copy_n(codec_out.begin(), length, at + 2);
  // Raw frames get no live record; they are kept through the 10 ms recording below.
  if (window_tier < kPlaidTier) {
    if (auto place = spool_write(kSpoolOwnLive, frame.position, tag, base::ByteView(at + 2, length))) {
      indexes.add_live({*place, tag.seq, tag.slot, window_tier});
    }
  }
  // Must follow the copy into the window, because the recording encoder writes over codec_out.
  record_10ms(pcm, frame.position, tag);
  if (++window_frames == FRAMES_PER_DATAGRAM[window_tier]) send_window();
}

// Joins two frames into one 480-sample record and encodes it separately from the live stream. Does
// nothing without a running spool and a recording encoder.
void WaveEngine::State::record_10ms(std::span<const std::int16_t> pcm, std::int64_t position, SpoolTag tag) {
  if (!spool || spool->stopped() || !mic_record) return;
  // The record takes its tag, tier and position from its first frame, even if the second one
  // belongs to another datagram.
  if (record_fill == 0) {
    record_tag = tag;
    record_tier = window_tier;
    record_position = position;
  }
  // Fits because the frame size divides the record evenly: offsets 0 and 240 fill it exactly.
  std::ranges::copy(pcm, record.begin() + static_cast<std::ptrdiff_t>(record_fill));
  record_fill += pcm.size();
  if (record_fill < kRecordSamples) return;
  // Reset before encoding, so a failed encode drops this record and the next one starts empty.
  record_fill = 0;
  if (auto n = encode_frame(mic_record.get(), record, codec_out)) {
    if (auto place = spool_write(kSpoolOwnHigh, record_position, record_tag, base::ByteView(codec_out.data(), *n))) {
      indexes.add_mic({*place, record_tag.seq, record_tag.slot, record_tier});
    }
  }
}

// Turns the filled window into a sealed datagram with its timing, loss and repair fields, then
// hands it to the sender. The window counter is reset before sealing, so the next frame opens a
// new window whatever the outcome.
void WaveEngine::State::send_window() {
  const Monotonic now = h.clock.monotonic_now();
  MediaPayload m;
  m.tier = window_tier;
  // The window is named by the frame number of its first sample: position 48000 gives 200. Only
  // the low 32 bits are kept.
  m.window_id = static_cast<std::uint32_t>(static_cast<std::uint64_t>(window_position / 240));
  m.window = window;
  // Microseconds since set-up, cut to 32 bits, so the value wraps after about 71 minutes.
  m.sender_clock =
      static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(now - started).count());
  if (echo) {
    m.echo = echo->clock;
    // How long the peer's clock value waited here, which lets the peer leave that wait out of its
    // round trip. It is capped at 65535 µs, about 65 ms.
    const auto held = std::chrono::duration_cast<std::chrono::microseconds>(now - echo->arrival).count();
    m.hold = static_cast<std::uint16_t>(std::clamp<std::int64_t>(held, 0, 65535));
  }
  // Losses since the last one-second mark, capped to fit one byte: 300 losses are sent as 255.
  m.lost_last_second =
      static_cast<std::uint8_t>(std::min<std::uint64_t>(windows_lost - lost_at_mark, 255));
  // The repair of the window two before rides along.
  const std::optional<RepairEntry> repair = repairs.pop_for_send();
  if (repair && !repair->symbol.empty()) m.repair = MediaRepair{repair->tier, repair->window_id, repair->symbol};
  // Reads and clears in one step, so the marker rides on a single window per second.
  m.second_marker = std::exchange(second_marker, false);
  window_frames = 0;

  // The key has to be moved to the step of this sequence number before sealing with it.
  advance_wave_key(keys.media_tx, step_of_seq(media_seq));
  std::optional<base::Bytes> sealed =
      seal_wave_datagram(keys.media_tx.key.span(), media_seq, build_media_payload(m), kMediaKind);
  // Advances even when sealing failed, so no number is used for two windows.
  ++media_seq;
  // Pushed after the pop above, so a window cannot carry its own repair. Raw windows push an empty
  // symbol, which holds their place in the queue and is skipped when popped.
  repairs.push(window_tier < kPlaidTier ? RepairEntry{window_tier, m.window_id, encode_window_repair(window)}
                                        : RepairEntry{kPlaidTier, m.window_id, {}});
  if (!sealed) return;
  ++pkts_out;
  // The age of the window's first sample at sending, summed here and averaged when reported.
  latency_samples += static_cast<long double>(ticks_to_samples(h.orven_now()) - window_position);
  ++latency_count;
  // A closed channel raises the stop flag here but leaves send_gone alone, so the next pass still
  // goes through the drain decision.
  if (!send_wave_datagram(h.send, std::move(*sealed), path.current())) {
    h.log.line("WAVE: media TX channel gone — engine stopping");
    h.flags->stop.exchange(1);
  }
}

// Gathers what the receive path needs for one pass. The times, drain flag and send tier are copied
// once, so they do not change while the inbox is being emptied; the spool pointer is null when
// nothing is recorded.
RxContext WaveEngine::State::rx_context() {
  return RxContext{.bridge = h.bridge,
                   .log = h.log,
                   .now_samples = ticks_to_samples(h.orven_now()),
                   .now = h.clock.monotonic_now(),
                   .spool = spool ? &*spool : nullptr,
                   .decoder = decoder.get(),
                   .peer_record = peer_record.get(),
                   .codec_delay = codec_delay,
                   .draining = fills.draining(),
                   .levels = &h.screen.level_rings,
                   .send_tier = tiers.applied()};
}

// Empties the inbox, sorting feedback from media, then lets the receive path walk its windows and
// counts what was lost. Datagrams that do not open are skipped without touching any state here.
void WaveEngine::State::receive() {
  RxContext ctx = rx_context();
  while (auto d = h.inbox.try_recv()) {
    std::optional<OpenedDatagram> opened = rx.open(*d, keys.media_rx, keys.feedback_rx);
    if (!opened) continue;
    // Feedback goes to the fills alone: it does not refresh the heard times, the path or the round
    // trip.
    if (opened->kind == kFeedbackKind) {
      if (fills_on_feedback(fills, opened->payload, sink, frame_now())) ++feedback_in;
      continue;
    }
    const std::int64_t heard = h.orven_now();
    h.media.media_heard_at.store(heard);
    h.media.media_engine_heard_at.store(heard);
    const PathChange change = path.on_media(d->from, opened->seq, h.media, h.log);
    if (change.lan_class) {
      plaid_armed = *change.lan_class;
      // Leaving the LAN disarms the top tier, and the sender follows if the rules had been holding
      // it.
      if (!plaid_armed && tier_disarm_plaid(adapt, h.clock.monotonic_now())) follow_tier();
    }
    const MediaOutcome out = rx.media(*opened, d->arrival, ctx);
    if (out.tier) h.screen.peer_tier.put(*out.tier);
    if (!out.payload) continue;
    // The echo is replaced only when the trailer is long enough to hold a clock; otherwise the
    // earlier one stays in use.
    if (out.payload->trailer_bytes >= kMediaClockBytes) echo = PeerEcho{out.payload->sender_clock, d->arrival};
    (void)rtt.on_tail(d->arrival, started, out.payload->echo, out.payload->hold);
    tier_peer_loss_byte(adapt, out.payload->lost_last_second, d->arrival);
    peer_worst_second = std::max<std::uint32_t>(peer_worst_second, out.payload->lost_last_second);
    // Runs after the round trip and the peer's loss byte are updated, so the tier decision uses
    // what this datagram brought.
    if (tier_on_window(adapt, h.clock.monotonic_now(), plaid_armed, rtt, h.log)) follow_tier();
    path.media_handled();
  }
  // Runs after the inbox is empty, so datagrams that were waiting together are all taken in first.
  // Losses are counted after the walk.
  rx.walk(ctx);
  count_rx_losses();
  rx.playout().check_speaker(h.bridge, h.log);
  rx.playout().follow_gain(h.bridge);
}

// Each window the cursor gave up since the last pass goes to the tier rules,
// and those not received since are wanted as fills.
void WaveEngine::State::count_rx_losses() {
  const std::uint64_t lost = rx.windows().windows_lost();
  // Steps one loss at a time so that the tier rules see each: with 3 already seen and a total of
  // 5, window_lost() runs twice.
  for (; rx_lost_seen < lost; ++rx_lost_seen) window_lost();
  std::set<std::uint32_t>& wanted = rx.windows().wanted();
  for (const std::uint32_t seq : wanted) fills_want(fills, seq);
  // The numbers now belong to the fills, and clearing the set keeps them from being handed over
  // again next pass.
  wanted.clear();
}

// The fills' serve set is what the peer asked and this side has not yet
// answered: the fill server takes it, and what a pass serves leaves it.
void WaveEngine::State::serve_fills() {
  if (fills.serve.empty()) return;
  for (const std::uint32_t seq : fills.serve) {
    // When the server takes no more, the rest stay in the serve set and are offered again on a
    // later pass.
    if (!fill_server.ask(seq)) break;
  }
  std::vector<FillEntry> served =
      fill_server.serve(FillSource{spool ? &*spool : nullptr, &indexes, mic_lookahead}, fills.draining());
  // Leaves the set once read from the spool; the entry then waits in fills_due for fill_pass() to
  // send it.
  for (const FillEntry& e : served) fills.serve.erase(e.seq);
  fills.served = fill_server.served();
  fills.served_drain = fill_server.served_in_drain();
  std::ranges::move(served, std::back_inserter(fills_due));
}

void WaveEngine::State::one_second() {
  const Monotonic now = h.clock.monotonic_now();
  if (now - last_report < std::chrono::seconds(1)) return;
  // Counted from now and not from the missed deadline, so a late pass is not followed by a burst
  // of catch-up runs.
  last_report = now;
  plan->reaim();
  // A new audio route plays the sweep again and re-arms its single retry.
  if (rx.playout().check_route(h.bridge, h.log)) sweep.restart(h.bridge);
  sweep.check_mic_up(h.bridge, h.log);
  if (tier_one_second(adapt, now, path.lan_class(), rtt, h.log)) follow_tier();
  publish_link_values(h.screen, rtt, rx.ages().loss_ring(), h.bridge.jitter_target(), tiers.applied());
  // Windows sent after this count their losses from zero, in step with the marker set below.
  lost_at_mark = windows_lost;
  second_marker = true;
  ten_seconds();
}

void WaveEngine::State::ten_seconds() {
  const Monotonic now = h.clock.monotonic_now();
  // Checked from one_second(), so the interval is ten seconds rounded up to the next one-second
  // run.
  if (now - last_link < std::chrono::seconds(10)) return;
  last_link = now;
  // Without new measurements the previous mean is kept for the closing report.
  if (const OutputLatency l = h.bridge.take_output_latency(); l.count >= 1) {
    output_latency = static_cast<double>(l.sum) / static_cast<double>(l.count);
  }
  const RenderQueueStats stats = h.bridge.render_queue_stats();
  log_link_line(h.log, rtt,
                {loss_ring_count(rx.ages().loss_ring()), windows_lost - lost_at_link, h.bridge.jitter_target(),
                 stats.queued, stats.underruns});
  // An absent clock source is replaced by an empty reading.
  log_lock_line(h.log, lock, h.clock_source ? h.clock_source() : ClockReading{});
  rx.playout().log_echo(plan->sent_abs_sum(), frames, h.log);
  // After the link line, which reports the values that this clears.
  rtt.reset_window();
  lost_at_link = windows_lost;
  fills.keepalive_due = true;
}

// Seals and sends a feedback payload under its own key and sequence. Returns false only when the
// channel is gone; a failed seal still returns true and uses up its number.
bool WaveEngine::State::queue_feedback(base::ByteView payload) {
  advance_wave_key(keys.feedback_tx, step_of_seq(feedback_seq));
  std::optional<base::Bytes> sealed =
      seal_wave_datagram(keys.feedback_tx.key.span(), feedback_seq, payload, kFeedbackKind);
  ++feedback_seq;
  if (!sealed) return true;
  if (send_wave_datagram(h.send, std::move(*sealed), path.current())) return true;
  h.log.line("WAVE: media TX channel gone — engine stopping");
  h.flags->stop.exchange(1);
  send_gone = true;
  return false;
}

// Gathers this pass's asks and served fills into one feedback datagram, if there is anything to
// send.
void WaveEngine::State::fill_pass() {
  const Monotonic now = h.clock.monotonic_now();
  if (fills.draining()) fills_drain_wants(fills, sink);
  std::vector<std::uint32_t> asks = fills_take_asks(fills, now, rtt);
  // The exchange empties fills_due as it hands the entries over, so they are not sent again on the
  // next pass.
  std::optional<FeedbackBody> body =
      fills_feedback(fills, now, media_seq, std::move(asks), std::exchange(fills_due, {}));
  if (!body) return;
  if (std::optional<base::Bytes> bytes = encode_feedback_body(*body)) (void)queue_feedback(*bytes);
}

void WaveEngine::State::final_feedbacks() {
  for (const FeedbackBody& body : fills_final_bodies(fills, media_seq)) {
    // A failed send in this loop sets send_gone, which ends the remaining bodies.
    if (send_gone) return;
    if (std::optional<base::Bytes> bytes = encode_feedback_body(body)) (void)queue_feedback(*bytes);
  }
}

// Writes the closing log lines, publishes the call summary and posts any voice calibration. It
// also stops the level rings and clears the tiers on display.
void WaveEngine::State::end_lines() {
  log_link_end(h.log, rtt, h.bridge.jitter_target());
  log_fills_line(h.log, fills, h.clock.monotonic_now());
  h.screen.level_rings.stop();
  h.screen.own_tier.put(std::nullopt);
  h.screen.peer_tier.put(std::nullopt);
  h.bridge.clear_render_log();
  const RxTally& tally = rx.tally();
  const WindowAges& ages = rx.ages();
  h.log.line("WAVE: engine down — {} pkts out, {} in, {} windows lost, {} clock-step re-anchor(s), {} trace line(s)",
             {engine_count(pkts_out), engine_count(tally.decoded), engine_count(windows_lost),
              engine_count(ages.clock_steps()), engine_count(0)});
  // Picks up measurements made since the last ten-second report.
  if (const OutputLatency l = h.bridge.take_output_latency(); l.count >= 1) {
    output_latency = static_cast<double>(l.sum) / static_cast<double>(l.count);
  }
  // At 48 samples per millisecond, a mean of 480 samples is 10 ms. With no windows sent the value
  // is left empty.
  log_latency_budget({.capture_to_send_ms = latency_count == 0 ? std::nullopt
                                                               : std::optional<double>(static_cast<double>(
                                                                     latency_samples / latency_count) / 48.0),
                      .min_rtt_us = rtt.floor_us(),
                      .high_age = ages.high_age(),
                      .floor = ages.floor(),
                      .repair_slack = ages.repair_slack(),
                      .output_latency = output_latency},
                     h.log);
  if (plaid_out != 0 || rx.raw_frames() != 0) {
    h.log.line("WAVE: plaid — {} raw frames out, {} in", {engine_count(plaid_out), engine_count(rx.raw_frames())});
  }
  log_rx_tally(tally, h.log);
  const double elapsed = seconds_since_start();
  // Keeps the rates below from dividing by zero when the engine ends at once.
  const double secs = std::max(elapsed, 0.001);
  h.log.line(
      "WAVE: cadence — tx {} fps, rx {} fps over {}s (nominal 200)",
      {engine_text(fixed_text(static_cast<double>(frames) / secs, 0)),
       engine_text(fixed_text(static_cast<double>(rx.received_frames()) / secs, 0)),
       engine_text(fixed_text(elapsed, 1))});
  if (first_hal && frames != 0) {
    // Measured between the first and last chunks' own times, so it is independent of the engine's
    // clock. A single chunk gives a span of zero, which is reported as 0 fps.
    const double span = static_cast<double>(*last_hal - *first_hal) / static_cast<double>(kOrvenTicksPerSecond);
    h.log.line("WAVE: capture — {} frames over {}s of HAL time ({} fps by the HAL clock; 200 nominal)",
               {engine_count(frames), engine_text(fixed_text(span, 1)),
                engine_text(fixed_text(span > 0 ? static_cast<double>(frames) / span : 0.0, 0))});
  }
  // Mean absolute sample value: the running sum divided by frames times samples per frame, with
  // zero for no frames.
  const std::uint64_t tx_level = frames == 0 ? 0 : plan->sent_abs_sum() / (frames * kFrameSamples);
  const std::uint64_t rx_level =
      rx.received_frames() == 0 ? 0 : rx.received_abs_sum() / (rx.received_frames() * kFrameSamples);
  h.log.line("WAVE: audio level — tx(mic) {} over {} frames, rx(play) {} over {} frames",
             {engine_count(tx_level), engine_count(frames), engine_count(rx_level),
              engine_count(rx.received_frames())});

  const RenderQueueStats stats = h.bridge.render_queue_stats();
  WaveSummary summary;
  summary.reaims = plan->history();
  summary.seconds = saturate_cast<std::uint32_t>(elapsed);
  summary.windows_total = tally.decoded;
  summary.windows_lost = windows_lost;
  summary.end_tier = tiers.applied();
  summary.buffer_gaps = stats.underruns;
  summary.frames_shed = stats.late;
  summary.buffer_depth = static_cast<std::uint32_t>(stats.jitter_target);
  summary.tier_climbs = adapt.ups;
  summary.tier_drops = adapt.downs;
  summary.windows_recovered = fills.got_live + fills.got_drain;
  summary.far_worst_second_lost = peer_worst_second;
  // Without any round-trip sample these fields keep their defaults, and the optional floor is not
  // read.
  if (rtt.any()) {
    summary.link_ms = rtt.shown_ms();
    summary.rtt_floor_ms = *rtt.floor();
    summary.rtt_typical_ms = saturate_cast<std::uint32_t>(std::round(rtt.ema()));
    summary.rtt_worst_ms = rtt.call_max();
  }
  summary.gain_start_tenths = makeup_tenths(plan->aim().makeup);
  summary.gain_end_tenths = makeup_tenths(plan->makeup());
  summary.voice_level =
      plan->voiced_count() == 0
          ? 0
          : static_cast<std::uint32_t>(plan->voiced_sum() / static_cast<std::int64_t>(plan->voiced_count()) / 256);
  summary.same_network = cfg.lan_class;
  h.last_wave.set(summary);
  std::vector<CalibrationResult> records;
  if (std::optional<VoiceCalibration> record = plan->finish(h.bridge.audio_input_label())) {
    records.emplace_back(std::move(*record));
  }
  post_cal_records(h.calibration, std::move(records), h.wake_ui);
  h.log.line(
      "WAVE: ladder — ended {}, {} up(s), {} down(s); speaker mean gain {}‰ over {} render frames, {} at "
      "half or under",
      {engine_text(tier_label(tiers.applied())), engine_count(adapt.ups), engine_count(adapt.downs),
       engine_count(1000),
       engine_count(0), engine_count(0)});
}

// Releases codecs, spool, keys and inbox. It is reached from a failed set_up(), from finish() and
// from the destructor, so the flag makes later calls do nothing.
void WaveEngine::State::teardown() {
  if (torn_down) return;
  torn_down = true;
  // The fills' read handle and the indexes go before the spool's writer.
  fill_server = FillServer();
  fills_due.clear();
  indexes = SpoolIndexes();
  repairs = RepairQueue();
  spool.reset();
  live.reset();
  mic_record.reset();
  peer_record.reset();
  decoder.reset();
  for (WaveKey* k : {&keys.media_tx, &keys.media_rx, &keys.feedback_tx, &keys.feedback_rx}) base::wipe(k->key.span());
  // Already wiped by set_up(); repeated for an engine that is destroyed without having been set
  // up.
  base::wipe(cfg.call_secret.span());
  base::wipe(cfg.spool_key.span());
  { base::Receiver<AudioDatagram> gone = std::move(h.inbox); }
  h.media.detach_wave_media(h.generation);
}

WaveEngine::WaveEngine(WaveEngineConfig config, WaveEngineHandles handles)
    : s_(std::make_unique<State>(std::move(config), std::move(handles))) {}

// Covers an engine dropped without finish(); no closing report is written then.
WaveEngine::~WaveEngine() { s_->teardown(); }

// Prepares keys, codecs, spool and playout. Only a missing live encoder or decoder makes it fail,
// and it then tears down before returning false. Recording encoders and the spool are optional. It
// can run once per engine, since the call secret is wiped on the way.
bool WaveEngine::set_up() {
  State& s = *s_;
  s.started = s.h.clock.monotonic_now();
  s.last_report = s.started;
  s.last_link = s.started;
  s.adapt = tier_adapt_start(s.started);
  s.fills = fills_start(s.started);
  s.keys = derive_call_keys(s.cfg.call_secret.span(), s.cfg.offerer);
  // The derived keys replace the secret from here on, so it is not kept in memory during the call.
  base::wipe(s.cfg.call_secret.span());

  if (auto e = make_recording_encoder()) s.mic_record = std::move(*e);
  if (auto e = make_recording_encoder()) s.peer_record = std::move(*e);
  auto live = make_live_encoder();
  if (!live) {
    s.h.log.line("WAVE: opus encoder init failed: {}", {engine_text(live.error())});
    s.teardown();
    return false;
  }
  s.live = std::move(*live);
  s.codec_delay = encoder_lookahead(s.live.get());
  if (s.mic_record) s.mic_lookahead = encoder_lookahead(s.mic_record.get());
  s.h.log.line("WAVE: codec delay {} samples — decoded frames play under the names of the input they carry",
               {LogValue::of_signed(s.codec_delay)});
  auto decoder = make_opus_decoder();
  if (!decoder) {
    s.h.log.line("WAVE: opus decoder init failed: {}", {engine_text(decoder.error())});
    s.teardown();
    return false;
  }
  s.decoder = std::move(*decoder);

  if (s.cfg.spool_path) {
    auto spool = SpoolWriter::create(s.h.files, *s.cfg.spool_path, s.cfg.spool_key);
    if (spool) {
      s.spool.emplace(std::move(*spool));
    } else {
      // A spool that cannot be created is logged and the call goes on unrecorded.
      s.h.log.line("WAVE: spool file create FAILED at {} — {}",
                   {engine_text(s.cfg.spool_path->string()), engine_text(spool.error().message())});
    }
  }
  if (!s.spool) s.h.log.line("WAVE: no spool — this wave is not being recorded");

  // Has to exist before the first pass, which uses it unchecked.
  s.plan.emplace(initial_aim(s.cfg.stored, s.h.bridge.mic_sensitivity()), s.h.log);

  s.h.bridge.raise_restart();
  s.h.bridge.clear_render_log();
  s.route = s.h.bridge.audio_route_label();
  s.rx.playout() = Playout(s.route);
  const std::optional<float> volume = s.h.bridge.route().gain_db();

  s.h.screen.level_rings.start();
  s.h.screen.peer_tier.put(std::nullopt);
  s.h.screen.mic_silent.put(false);
  s.publish_tier();

  s.h.log.line(
      "WAVE: engine up — tx {} → {}, ladder {}..{} kbps (start {}{}), floor window {} frames, repair {}, duck {}, "
      "route \"{}\" vol {}",
      {engine_text(s.cfg.offerer ? "c>e" : "e>c"), LogValue::of_addr(s.cfg.peer_addr.to_log()), engine_count(16),
       engine_count(768), engine_count(16),
       engine_text(s.cfg.lan_class ? ", plaid armed (LAN)" : ", plaid off (not a LAN path)"), engine_count(8),
       engine_count(1), engine_text("mic untouched, speaker ducks on the mic level"), engine_text(s.route),
       engine_text(volume ? fixed_text(*volume, 1) + "dB" : "?")});

  s.h.media.note_media_start(s.h.orven_now());
  store_wave_peer_addr(s.h.media, s.cfg.peer_addr);
  (void)take_express_target(s.h.media);
  s.sweep.start(s.h.bridge);
  return true;
}

// One turn of the engine; false means that it is over and finish() should follow.
bool WaveEngine::pass() {
  State& s = *s_;
  if (s.send_gone) return false;
  // Asked again on every pass while the stop flag is up. A false answer ends the engine at once,
  // with no drain.
  if (s.stopping() && !fills_begin_drain(s.fills, s.h.clock.monotonic_now(), s.sink.recording(), s.h.log)) {
    return false;
  }
  // Once draining, the microphone is no longer sent.
  if (!s.fills.draining()) s.capture();
  s.receive();
  // Comes after receive() and before fill_pass(), so a fill asked for in feedback just received
  // can be served and sent within the same pass.
  s.serve_fills();
  s.path.on_express(s.h.media, s.h.log);
  s.one_second();
  s.fill_pass();
  if (s.fills.draining() && fills_drain_done(s.fills, s.h.clock.monotonic_now())) {
    s.final_feedbacks();
    return false;
  }
  return !s.send_gone;
}

void WaveEngine::finish() {
  // A failed set_up() has already torn down, so there is nothing to report.
  if (s_->torn_down) return;
  s_->end_lines();
  s_->teardown();
}

void WaveEngine::run() {
  if (!set_up()) return;
  while (pass()) s_->h.clock.sleep_for(std::chrono::milliseconds(1));
  finish();
}

bool WaveEngine::send_feedback(base::ByteView payload) { return s_->queue_feedback(payload); }

bool WaveEngine::ask_fill(std::uint32_t seq) {
  std::set<std::uint32_t>& serve = s_->fills.serve;
  // The cap applies to new numbers only: one already in the set is accepted even when the set is
  // full.
  if (!serve.contains(seq) && serve.size() >= kFillSetCap) return false;
  serve.insert(seq);
  return true;
}

std::uint32_t WaveEngine::media_seq() const { return s_->media_seq; }
std::uint32_t WaveEngine::feedback_seq() const { return s_->feedback_seq; }
std::uint64_t WaveEngine::datagrams_sealed() const { return s_->pkts_out; }
std::uint8_t WaveEngine::tier_held() const { return s_->tiers.held(); }
void WaveEngine::hold_tier(std::uint8_t tier) {
  // Ignores an unknown tier, the raw tier while it is not armed, and the tier already held, so
  // none of these restarts the change timer.
  if (tier >= kTierCount || (tier == kPlaidTier && !s_->plaid_armed) || tier == s_->tiers.held()) return;
  s_->adapt.tier = tier;
  // Stamped so that the tier rules treat this like a change of their own.
  s_->adapt.last_change = s_->h.clock.monotonic_now();
  s_->follow_tier();
}
base::Clock::Monotonic WaveEngine::last_tier_change() const { return s_->adapt.last_change; }
void WaveEngine::note_peer_window_lost() { s_->window_lost(); }
bool WaveEngine::draining() const { return s_->fills.draining(); }
const FillState& WaveEngine::fills() const { return s_->fills; }
const RoundTrip& WaveEngine::round_trip() const { return s_->rtt; }
double WaveEngine::capture_to_send_ms() const {
  // Avoids dividing by zero before the first window is sent.
  if (s_->latency_count == 0) return 0;
  return static_cast<double>(s_->latency_samples / static_cast<long double>(s_->latency_count)) / 48.0;
}
bool WaveEngine::plaid_armed() const { return s_->plaid_armed; }

std::thread spawn_wave_engine(WaveEngineConfig config, WaveEngineHandles handles) {
  // Config and handles are moved into the closure and then into the engine, so the engine is
  // built, run and destroyed on its own thread. The lambda is mutable because that second move
  // changes its captures. The caller must join or detach the returned thread.
  return base::spawn_named("wave-engine", [config = std::move(config), handles = std::move(handles)]() mutable {
    WaveEngine engine(std::move(config), std::move(handles));
    engine.run();
  });
}

}  // namespace qorvat::wave
