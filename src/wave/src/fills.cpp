/*
 * Runs the exchange that recovers missing windows, with all state in the caller's FillState.
 * Missing numbers collect in `wanted`, fills_take_asks picks a batch, fills_feedback packs it with
 * outgoing fills, and fills_on_feedback takes in the peer's body. Once fills_begin_drain succeeds,
 * fills_drain_wants looks for further gaps up to the peer's window count, until fills_drain_done
 * reports the end.
 */
#include "qorvat/wave/fills.hpp"

#include <chrono>

#include "qorvat/wave/ladder.hpp"
#include "qorvat/wave/receive_windows.hpp"
#include "qorvat/wave/wave_datagram.hpp"

namespace qorvat::wave {
namespace {

using logging::LogValue;
using Monotonic = base::Clock::Monotonic;
using std::chrono::milliseconds;

constexpr float kAskRttCeiling = 600.0f;

void add_capped(std::set<std::uint32_t>& set, std::uint32_t seq) {
  // At the cap a new number is dropped without a signal to the caller.
  if (set.size() < kFillSetCap) set.insert(seq);
}

// A fill's frames worth keeping: a length of 1 to the tier's slot (a raw
// frame exactly 480 bytes).
void spool_window(const FillEntry& e, FillSink& sink, std::int64_t frame_now) {
  const std::int64_t first = widen_frame(e.window_id, frame_now);
  for (std::size_t i = 0; i < FRAMES_PER_DATAGRAM[e.tier]; ++i) {
    const std::optional<base::ByteView> frame = window_frame(e.window, e.tier, i);
    if (!frame || frame->empty()) continue;
    if (e.tier == kPlaidTier && frame->size() != kPlaidFrameBytes) continue;
    sink.spool_fill(e.seq, static_cast<std::uint8_t>(i), first + static_cast<std::int64_t>(i), e.tier, *frame);
  }
}

}  // namespace

FillState fills_start(Monotonic start) {
  FillState f;
  // Set 40 ms back so that the live spacing does not hold up the first ask.
  f.last_ask = start - milliseconds(40);
  f.last_feedback = start;
  return f;
}

void fills_want(FillState& f, std::uint32_t seq) { add_capped(f.wanted, seq); }

void fills_completed(FillState& f, std::uint32_t seq) { f.wanted.erase(seq); }

bool fills_on_feedback(FillState& f, base::ByteView bytes, FillSink& sink, std::int64_t frame_now) {
  const std::optional<FeedbackBody> body = parse_feedback_body(bytes);
  if (!body) {
    // A body that does not parse changes nothing but this counter; the peer's flags and `heard`
    // stay as they were.
    ++f.shape_drops;
    return false;
  }
  for (const std::uint32_t seq : body->asked) add_capped(f.serve, seq);
  for (const FillEntry& e : body->fills) {
    if (e.tier == kFillRefused) {
      // A refusal ends the asking for this window, and counts only if the window was still wanted.
      if (f.wanted.erase(e.seq) != 0) ++f.nacked;
      continue;
    }
    // Skipping what the sink already has keeps a repeated fill from being spooled or counted
    // twice.
    if (sink.received(e.seq)) continue;
    if (sink.recording()) spool_window(e, sink, frame_now);
    if (e.seq < kReceivedMapLimit) sink.mark_received(e.seq);
    f.wanted.erase(e.seq);
    ++(f.draining() ? f.got_drain : f.got_live);
  }
  f.peer_flags = body->flags;
  f.peer_window_count = body->window_count;
  f.heard = true;
  return true;
}

std::vector<std::uint32_t> fills_take_asks(FillState& f, Monotonic now, const RoundTrip& rtt) {
  std::vector<std::uint32_t> asks;
  if (!f.heard || f.wanted.empty()) return asks;
  // A smoothed round trip above 600 ms stops live asks; a drain asks regardless, and at 8 ms
  // spacing instead of 40.
  if (!f.draining() && rtt.any() && rtt.ema() > kAskRttCeiling) return asks;
  if (now - f.last_ask < milliseconds(f.draining() ? 8 : 40)) return asks;
  // Asks go round the set in turn, so low numbers cannot crowd out high ones. With 3, 7 and 9
  // wanted and ask_start 8, the order is 9, 3, 7; a batch cut after 3 sets ask_start to 4, and the
  // next begins at 7. Meeting `first` again ends the round without repeats.
  auto it = f.wanted.lower_bound(f.ask_start);
  const auto first = it == f.wanted.end() ? f.wanted.begin() : it;
  it = first;
  do {
    asks.push_back(*it);
    if (++it == f.wanted.end()) it = f.wanted.begin();
  } while (asks.size() < kAskBatch && it != first);
  f.ask_start = asks.back() + 1;
  f.asked += asks.size();
  f.last_ask = now;
  return asks;
}

std::optional<FeedbackBody> fills_feedback(FillState& f, Monotonic now, std::uint32_t window_count,
                                           std::vector<std::uint32_t> asks, std::vector<FillEntry> fills) {
  const bool due = !asks.empty() || !fills.empty() || f.keepalive_due ||
                   (f.draining() && now - f.last_feedback >= milliseconds(40));
  // Cleared after `due` has read it, so one raised flag brings at most one body.
  f.keepalive_due = false;
  if (!due) return std::nullopt;
  FeedbackBody body;
  if (f.draining()) {
    body.flags = kFeedbackDraining;
    // An empty set is not enough here: the peer must also have announced its own drain.
    if (f.wanted.empty() && (f.peer_flags & kFeedbackDraining) != 0) body.flags |= kFeedbackSatisfied;
  }
  body.window_count = window_count;
  body.asked = std::move(asks);
  body.fills = std::move(fills);
  f.last_feedback = now;
  return body;
}

bool fills_begin_drain(FillState& f, Monotonic now, bool recording, WaveLog& log) {
  // A repeated call keeps the first drain_start, so it cannot push back the 2500 ms limit.
  if (f.draining()) return true;
  if (!f.heard || !recording) return false;
  f.drain_start = now;
  log.line("WAVE: draining — {} window(s) wanted so far, peer at {} window(s)",
           {LogValue::of_unsigned(f.wanted.size()),
            f.peer_window_count ? LogValue::of_unsigned(*f.peer_window_count) : LogValue::of_text("?")});
  return true;
}

void fills_drain_wants(FillState& f, const FillSink& sink) {
  if (!f.peer_window_count) return;
  const std::uint32_t cursor = sink.cursor().value_or(0);
  const std::uint32_t end = *f.peer_window_count;
  if (end <= cursor) return;
  // `end` is above the cursor here, so the difference cannot wrap and `stop` never passes `end`.
  const std::uint32_t stop = cursor + std::min(end - cursor, kDrainScanSpan);
  for (std::uint32_t seq = std::max(cursor, f.drain_scanned); seq < stop && f.wanted.size() < kFillSetCap; ++seq) {
    if (!sink.received(seq)) f.wanted.insert(seq);
    // Progress is kept number by number, so a scan halted by a full set resumes at the first
    // unchecked window. Windows already scanned are not revisited, so a refused one is not added
    // again here.
    f.drain_scanned = seq + 1;
  }
}

bool fills_drain_done(const FillState& f, Monotonic now) {
  if (!f.drain_start) return false;
  const bool satisfied = (f.peer_flags & (kFeedbackDraining | kFeedbackSatisfied)) ==
                         (kFeedbackDraining | kFeedbackSatisfied);
  // An early finish needs the peer to be draining and satisfied, with nothing left to ask or serve
  // on this side; otherwise time ends it.
  return (satisfied && f.wanted.empty() && f.serve.empty()) || now - *f.drain_start >= milliseconds(2500);
}

std::array<FeedbackBody, 2> fills_final_bodies(const FillState& f, std::uint32_t window_count) {
  FeedbackBody last;
  last.flags = kFeedbackDraining | (f.wanted.empty() ? kFeedbackSatisfied : 0);
  last.window_count = window_count;
  // Two equal copies, so that the closing flags survive the loss of one.
  return {last, last};
}

void log_fills_line(WaveLog& log, const FillState& f, Monotonic now) {
  if (!f.heard && f.asked == 0) return;
  const std::uint64_t drain_ms =
      f.drain_start ? static_cast<std::uint64_t>(
                          std::chrono::duration_cast<std::chrono::milliseconds>(now - *f.drain_start).count())
                    : 0;
  // Satisfied is tested first because such a peer normally has the draining flag set as well.
  const char* peer = (f.peer_flags & kFeedbackSatisfied) != 0   ? "satisfied"
                     : (f.peer_flags & kFeedbackDraining) != 0 ? "draining"
                                                               : "silent";
  log.line(
      "WAVE: fills — asked {} ({} still wanted), got {} live + {} in the drain, {} nacked; served {} ({} in the "
      "drain); drain {} ms, peer {}",
      {LogValue::of_unsigned(f.asked), LogValue::of_unsigned(f.wanted.size()), LogValue::of_unsigned(f.got_live),
       LogValue::of_unsigned(f.got_drain), LogValue::of_unsigned(f.nacked), LogValue::of_unsigned(f.served),
       LogValue::of_unsigned(f.served_drain), LogValue::of_unsigned(drain_ms), LogValue::of_text(peer)});
}

}  // namespace qorvat::wave
