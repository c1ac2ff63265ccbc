#pragma once
// The receive side's windows: each media datagram carries its own window
// (encoding symbol 0) and may carry the repair symbol of the window two
// before it (symbol 1); either one restores a window. The playout cursor
// walks the sequence numbers in order and decides, window by window, what
// played and what was lost: a window still missing once two later ones are
// complete is lost, and wanted from the peer as a fill.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "base/bytes.hpp"
#include "qorvat/wave/raptorq/block.hpp"

namespace qorvat::wave {

inline constexpr std::size_t kWantedSetCap = 4096;
// Sequence numbers from here on are never marked received.
inline constexpr std::uint32_t kReceivedMapLimit = 1u << 28;

// One part of a media datagram: its window, or the repair of an earlier one.
struct MediaPart {
  std::uint8_t tier = 0;
  std::uint32_t seq = 0;
  std::uint32_t esi = 0;
  std::uint32_t window_id = 0;
  base::ByteView bytes;
};

struct RestoredWindow {
  std::uint32_t seq = 0;
  std::uint8_t tier = 0;
  std::uint32_t window_id = 0;
  base::Bytes bytes;
};

enum class PartOutcome : std::uint8_t {
  ignored,        // below the cursor or already completed
  tier_mismatch,  // its tier differs from the window's first part (a shape drop)
  pending,        // taken; the window is not restorable yet
  restored,       // the window's bytes are back
};

struct PartResult {
  PartOutcome outcome = PartOutcome::ignored;
  std::optional<RestoredWindow> window;
};

class ReceiveWindows {
 public:
  // The cursor check and the assembly of one part. A restored window stays
  // out of the completed set until `completed` is called for it.
  PartResult take(const MediaPart& part);
  // The window's frames were handed on.
  void completed(std::uint32_t seq);

  // Walks the cursor over completed and lost windows; `step(seq, lost)` is
  // called once for each window accounted for, in order.
  template <class Step>
  void walk(Step&& step);

  // A window that arrived as a fill (or live): marked received.
  void mark_received(std::uint32_t seq);
  bool received(std::uint32_t seq) const;

  std::optional<std::uint32_t> cursor() const { return established_ ? std::optional(cursor_) : std::nullopt; }
  std::uint64_t windows_lost() const { return lost_; }
  std::set<std::uint32_t>& wanted() { return wanted_; }
  const std::set<std::uint32_t>& wanted() const { return wanted_; }
  std::size_t assembling() const { return assembly_.size(); }
  std::size_t completed_waiting() const { return completed_.size(); }

 private:
  struct WindowAssembly {
    std::uint8_t tier = 0;
    std::uint32_t window_id = 0;
    raptorq::BlockDecoder decoder;
  };
  // The cursor's window is lost: wanted unless received, dropped, counted.
  void lose_cursor();
  void drop_below_cursor();

  std::map<std::uint32_t, WindowAssembly> assembly_;
  std::set<std::uint32_t> completed_;
  std::vector<bool> received_;
  std::set<std::uint32_t> wanted_;
  std::uint32_t cursor_ = 0;
  bool established_ = false;
  std::uint64_t lost_ = 0;
};

template <class Step>
void ReceiveWindows::walk(Step&& step) {
  if (!established_) return;
  for (;;) {
    while (completed_.erase(cursor_) != 0) {
      step(cursor_, false);
      ++cursor_;
    }
    // Every completed number lies above the cursor now.
    if (completed_.size() < 2) break;
    lose_cursor();
    step(cursor_, true);
    ++cursor_;
  }
  drop_below_cursor();
}

}  // namespace qorvat::wave
