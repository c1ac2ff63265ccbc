#pragma once
// Fills complete the call's recording: the windows of the peer's stream that
// never arrived are wanted, asked for in batches of at most eight and written
// to the spool when the peer sends them back (never played). When the call
// ends the engine drains for at most 2.5 s: both sides tell their final
// window counts, finish asking and serving, and say when they are satisfied.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "base/clock.hpp"
#include "qorvat/wave/feedback.hpp"
#include "qorvat/wave/round_trip.hpp"
#include "qorvat/wave/wave_log.hpp"
#include "qorvat/wave/window_ages.hpp"

namespace qorvat::wave {

inline constexpr std::size_t kFillSetCap = 4096;
inline constexpr std::size_t kAskBatch = 8;
// Windows past the playout cursor the drain looks at for gaps.
inline constexpr std::uint32_t kDrainScanSpan = 4096;

struct FillState {
  using Monotonic = base::Clock::Monotonic;

  std::set<std::uint32_t> wanted;
  std::uint32_t ask_start = 0;
  Monotonic last_ask{};
  Monotonic last_feedback{};
  bool heard = false;
  bool keepalive_due = true;
  std::uint8_t peer_flags = 0;
  std::optional<std::uint32_t> peer_window_count;
  // What the peer asked us for; the send side serves it.
  std::set<std::uint32_t> serve;
  std::optional<Monotonic> drain_start;
  // The drain's gap scan has looked at every number below this one.
  std::uint32_t drain_scanned = 0;
  std::uint64_t asked = 0, got_live = 0, got_drain = 0, nacked = 0;
  // Counted by the send side as it serves.
  std::uint64_t served = 0, served_drain = 0;
  std::uint64_t shape_drops = 0;

  bool draining() const { return drain_start.has_value(); }
};

// What the fills meet of the receive side: its received map, its playout
// cursor and the spool.
class FillSink {
 public:
  virtual ~FillSink() = default;
  virtual bool received(std::uint32_t seq) const = 0;
  virtual void mark_received(std::uint32_t seq) = 0;
  // The sequence number the playout cursor stands at; none before one.
  virtual std::optional<std::uint32_t> cursor() const = 0;
  virtual bool recording() const = 0;
  // One filled frame: its window reference {seq, index}, its frame number on
  // the grid (widened), its tier and its bytes.
  virtual void spool_fill(std::uint32_t seq, std::uint8_t index, std::int64_t frame, std::uint8_t tier,
                          base::ByteView bytes) = 0;
};

FillState fills_start(base::Clock::Monotonic start);

// A window the cursor passed without it: wanted (unless the set is full).
void fills_want(FillState& f, std::uint32_t seq);
// A wanted window completed live.
void fills_completed(FillState& f, std::uint32_t seq);

// A feedback body from the peer. False (a shape drop, nothing changed) when
// it is malformed. `frame_now` is the local clock's frame index.
bool fills_on_feedback(FillState& f, base::ByteView body, FillSink& sink, std::int64_t frame_now);

// The asks of this pass (at most eight), possibly none.
std::vector<std::uint32_t> fills_take_asks(FillState& f, base::Clock::Monotonic now, const RoundTrip& rtt);

// The feedback of this pass, when one is due: it carries the asks and the
// fill entries the send side collected. Clears keepalive_due.
std::optional<FeedbackBody> fills_feedback(FillState& f, base::Clock::Monotonic now, std::uint32_t window_count,
                                           std::vector<std::uint32_t> asks, std::vector<FillEntry> fills);

// The stop request was seen: true when a drain starts (with its line); false
// when the engine ends at once (nothing heard, or not recording).
bool fills_begin_drain(FillState& f, base::Clock::Monotonic now, bool recording, WaveLog& log);
// While draining: the gaps up to the peer's window count become wanted.
void fills_drain_wants(FillState& f, const FillSink& sink);
// The drain is over: the peer satisfied and nothing left either way, or 2.5 s.
bool fills_drain_done(const FillState& f, base::Clock::Monotonic now);
// The two last feedbacks of a drain.
std::array<FeedbackBody, 2> fills_final_bodies(const FillState& f, std::uint32_t window_count);

// The fills line at the engine's end, when anything was heard or asked.
void log_fills_line(WaveLog& log, const FillState& f, base::Clock::Monotonic now);

}  // namespace qorvat::wave
