#pragma once
// Where the engine's own audio sits in the call spool, kept as it writes: the
// live frames of tiers 0 to 3 by the media datagram that carried them, and
// the 10 ms microphone records by the datagram current when each began (a
// record begun in a plaid window holds that window and the next). Each
// index keeps the newest 1,048,576 entries; fills are served from them.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "qorvat/wave/spool.hpp"

namespace qorvat::wave {

inline constexpr std::size_t kSpoolIndexCap = 1'048'576;

struct LiveFrameEntry {
  SpoolPlace place;
  std::uint32_t seq = 0;
  std::uint8_t slot = 0;
  std::uint8_t tier = 0;
};

struct MicRecordEntry {
  SpoolPlace place;
  std::uint32_t seq = 0;
  std::uint8_t slot = 0;  // the slot of its first frame
  std::uint8_t tier = 0;  // the tier of the window it began in
};

class SpoolIndexes {
 public:
  // Entries arrive in the order the engine writes, media seq never falling.
  void add_live(const LiveFrameEntry& e);
  void add_mic(const MicRecordEntry& e);

  // The entries of datagram `seq`, in write order.
  std::vector<LiveFrameEntry> live_of(std::uint32_t seq) const;
  std::vector<MicRecordEntry> mic_of(std::uint32_t seq) const;
  // The microphone records around `e` in write order: up to `before` ahead
  // of it, `e` itself, up to `after` behind it (those still held).
  std::vector<MicRecordEntry> mic_around(const MicRecordEntry& e, std::size_t before, std::size_t after) const;

  std::size_t live_size() const { return live_.size(); }
  std::size_t mic_size() const { return mic_.size(); }

 private:
  std::deque<LiveFrameEntry> live_;
  std::deque<MicRecordEntry> mic_;
};

}  // namespace qorvat::wave
