#pragma once
// Fill serving: the peer names media datagrams it never got, and this side
// answers each from its own call spool, a window in its tier's layout or
// 0xFF when it has nothing for it. Opus windows are rebuilt from their live
// frames; a plaid window, whose raw frames were never spooled, from the
// 160 kbps microphone record that holds it, decoded and cut at the
// encoder's lookahead so the samples are the window's own. Entries go out in
// the next feedback datagram, at most 1100 bytes of them per pass.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "base/bytes.hpp"
#include "base/unique_fd.hpp"
#include "qorvat/wave/feedback.hpp"
#include "qorvat/wave/opus_decoder.hpp"
#include "qorvat/wave/spool.hpp"
#include "qorvat/wave/spool_index.hpp"

namespace qorvat::wave {

inline constexpr std::size_t kFillBudget = 1100;
// What an entry costs of the budget besides its data.
inline constexpr std::size_t kFillEntryCost = 9;
inline constexpr std::size_t kServeSetCap = 4096;

// What a pass reads: the spool the engine writes (none when the call is not
// recorded), its indexes, and the delay of the microphone record encoder.
struct FillSource {
  const SpoolWriter* spool = nullptr;
  const SpoolIndexes* indexes = nullptr;
  int mic_lookahead = 0;
};

class FillServer {
 public:
  FillServer() = default;
  FillServer(FillServer&&) noexcept = default;
  FillServer& operator=(FillServer&&) noexcept = default;

  // A datagram the peer asked for; false when the serve set is full.
  bool ask(std::uint32_t seq);
  std::size_t waiting() const { return serve_.size(); }

  // One pass over the serve set, smallest first, within the budget; an
  // entry larger than the whole budget still goes out first.
  std::vector<FillEntry> serve(const FillSource& source, bool draining);

  std::uint64_t served() const { return served_; }
  std::uint64_t served_in_drain() const { return served_in_drain_; }

 private:
  FillEntry entry_for(std::uint32_t seq, const FillSource& source);
  std::optional<FillEntry> rebuild_opus(const std::vector<LiveFrameEntry>& frames, const FillSource& source);
  std::optional<FillEntry> rebuild_plaid(std::uint32_t seq, const FillSource& source);
  // The spool's read handle, opened on first use; -1 when it cannot be.
  int reader(const FillSource& source);

  std::set<std::uint32_t> serve_;
  base::UniqueFd reader_;
  bool reader_tried_ = false;
  OpusDecoderPtr decoder_;
  std::uint64_t served_ = 0;
  std::uint64_t served_in_drain_ = 0;
};

}  // namespace qorvat::wave
