#pragma once
// Who may send a peer frame, the one check of every path a frame comes by (the
// UDP direct-frame chain and the relay behind it, the dispatch of completed
// transfers, TCP). Before a frame is verified, its kind and the sender class
// of the key it names are held against the table of sender_classes.hpp, and a
// stranger's frame against the strangers' rates (per source and in all).
// After it verified and before it is acknowledged, the guard shared by every
// path takes it: the sender's own rate and, for the kinds the table marks as
// remembered, the freshness of the time it carries and the memory of frames
// already posted, so an exact repeat posts nothing.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/bytes.hpp"
#include "base/clock.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/status/peer_frames.hpp"
#include "qorvat/network/status/sender_classes.hpp"
#include "qorvat/network/status/shared_lists.hpp"

namespace qorvat::network::status {

// Frames whose handlers take a sender we do not know yet.
bool stranger_may_send(std::string_view section);

// A budget of `burst` frames that fills again at `per_second`.
class TokenBucket {
 public:
  TokenBucket(std::uint32_t burst, std::uint32_t per_second, base::Clock::Monotonic now)
      : burst_(burst), per_second_(per_second), tokens_(burst), at_(now) {}
  // Takes one frame's worth when there is one.
  bool take(base::Clock::Monotonic now);

 private:
  std::uint32_t burst_;
  std::uint32_t per_second_;
  double tokens_;
  base::Clock::Monotonic at_;
};

// Stranger frames: at most kBurst per source address within kWindow, and at
// most kAllBurst from all sources together, filling again at kAllPerSecond: a
// flood from any number of spoofed sources costs a bounded number of answers
// per second. Sources are told apart by address alone (the port is the
// sender's to choose); the table keeps the kSources most recent ones.
class StrangerRate {
 public:
  static constexpr std::uint32_t kBurst = 4;
  static constexpr std::chrono::seconds kWindow{10};
  static constexpr std::size_t kSources = 1024;
  static constexpr std::uint32_t kAllBurst = 16;
  static constexpr std::uint32_t kAllPerSecond = 1;

  // True when a frame from `from` may pass now (and counts it).
  bool allow(const SocketAddr& from, base::Clock::Monotonic now);

 private:
  struct Entry {
    SocketAddr source;
    base::Clock::Monotonic since;
    std::uint32_t count = 0;
  };
  std::mutex mu_;
  std::vector<Entry> entries_;
  std::optional<TokenBucket> all_;
};

// What the guard makes of a verified frame.
enum class FrameTake : std::uint8_t {
  post,          // new: acknowledged and posted
  repeat,        // posted before: acknowledged again (its sender may have lost the answer), not posted
  repeat_quiet,  // posted before and answered often enough: dropped
  stale,         // its time lies outside the freshness window: dropped with a line
  stale_quiet,   // the same, within a minute of the sender's last such line: dropped
  rate_limited,  // its sender is past its rate: dropped unanswered
};

// The part of the gate that remembers: shared by every path of one network
// thread, each call under one lock.
class FrameGuard {
 public:
  // A known sender's frames: kSenderBurst at once, kSenderPerSecond after.
  static constexpr std::uint32_t kSenderBurst = 1024;
  static constexpr std::uint32_t kSenderPerSecond = 256;
  // Digests of frames posted, per sender, and the senders remembered (the
  // least recently heard one goes first).
  static constexpr std::size_t kDigestsPerSender = 256;
  static constexpr std::size_t kSenders = 512;
  // How often a repeat is answered before it is dropped unanswered.
  static constexpr std::uint8_t kRepeatAnswers = 2;
  // A frame whose creation time lies further than this from our clock, either
  // way, is refused: the window covers the clocks' disagreement and a long
  // transfer, and a capture replayed later finds it closed.
  static constexpr std::chrono::minutes kFreshness{10};

  // `clock`: the program's clock, which the times in frames are written by;
  // none: each path's own clock.
  explicit FrameGuard(base::Clock* clock = nullptr) : clock_(clock) {}

  StrangerRate& strangers() { return strangers_; }
  base::Clock* clock() const { return clock_; }

  // The verdict on a verified frame of `signer` whose digest is `digest` and
  // whose creation time is `created` (ticks; 0: it carries none). `now_ticks`
  // is our clock in ticks. With `direct`, the freshness window and the memory
  // of repeats apply; chat frames and their acknowledgements take the rate
  // alone, since their handlers answer each copy and a message waiting for
  // days is sent again as it was written.
  FrameTake take(const Key32& signer, const Key32& digest, std::int64_t created, std::int64_t now_ticks,
                 base::Clock::Monotonic now, bool direct = true);

 private:
  struct Sender {
    std::optional<TokenBucket> rate;
    std::vector<std::pair<Key32, std::uint8_t>> digests;  // oldest first, with the answers given to repeats
    std::uint64_t heard = 0;
    std::optional<base::Clock::Monotonic> stale_noted;
  };
  struct KeyHash {
    std::size_t operator()(const Key32& k) const;
  };
  Sender& sender(const Key32& signer, base::Clock::Monotonic now);

  base::Clock* clock_;
  std::mutex mu_;
  StrangerRate strangers_;
  std::unordered_map<Key32, Sender, KeyHash> senders_;
  std::uint64_t heard_ = 0;
};

enum class FrameAdmission : std::uint8_t {
  known,         // a sender whose class may send the kind
  stranger,      // a frame strangers may send, within the rates
  unknown,       // a sender whose class may not send the kind
  rate_limited,  // a stranger's frame past the rates
};

struct FrameGate {
  const ContactKeys* contacts = nullptr;
  const GroupRosterRegistry* rosters = nullptr;  // none: group members count as strangers
  FrameGuard* guard = nullptr;                   // none: every stranger is refused, nothing is remembered
  const DeviceList* siblings = nullptr;          // none: no sender is a sibling
};

// What a path keeps to build its gate: the shared tables and the guard.
struct GateTables {
  std::shared_ptr<const ContactKeys> contacts;
  std::shared_ptr<const GroupRosterRegistry> rosters;
  std::shared_ptr<FrameGuard> guard;
  std::shared_ptr<const DeviceList> siblings;
  FrameGate gate() const { return FrameGate{contacts.get(), rosters.get(), guard.get(), siblings.get()}; }
};

// The class of the key `signer` names.
SenderClass sender_class(const FrameGate& gate, const Key32& signer);

// A contact's device or one a group lists.
bool known_sender(const FrameGate& gate, const Key32& signer);

// The verdict on a frame of `section` signed by `signer` from `from`, before
// it is verified.
FrameAdmission admit_frame(const FrameGate& gate, std::string_view section, const Key32& signer,
                           const SocketAddr& from, base::Clock::Monotonic now);
inline bool admitted(FrameAdmission a) { return a == FrameAdmission::known || a == FrameAdmission::stranger; }

// The guard's verdict on a verified document `doc` of `signer` (its digest is
// the header's provenance hash, its time the header's creation time); without
// a guard every frame is new. A guard with a clock of its own reads `now` and
// `now_ticks` there. A stale frame is logged here.
FrameTake take_frame(const FrameGate& gate, base::ByteView doc, const Key32& signer, std::int64_t now_ticks,
                     base::Clock::Monotonic now, bool direct = true);
// Whether a frame so taken is acknowledged, and whether it is posted.
inline bool answered(FrameTake t) { return t == FrameTake::post || t == FrameTake::repeat; }
inline bool posted(FrameTake t) { return t == FrameTake::post; }

}  // namespace qorvat::network::status
