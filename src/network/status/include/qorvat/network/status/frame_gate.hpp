#pragma once
// Who may send a peer frame, the one check of every path a frame comes by (the
// UDP direct-frame chain, the dispatch of completed transfers, TCP): a
// contact's device, a device a group lists, or, for the frames that open a
// friendship (a friend knock, a ceremony offer), anyone, at a bounded rate
// per source address.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <vector>

#include "base/clock.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/status/shared_lists.hpp"

namespace qorvat::network::status {

// Frames whose handlers take a sender we do not know yet.
bool stranger_may_send(std::string_view section);

// Stranger frames per source address: at most kBurst within kWindow. Sources
// are told apart by address alone (the port is the sender's to choose); the
// table keeps the kSources most recent ones.
class StrangerRate {
 public:
  static constexpr std::uint32_t kBurst = 4;
  static constexpr std::chrono::seconds kWindow{10};
  static constexpr std::size_t kSources = 1024;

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
};

enum class FrameAdmission : std::uint8_t {
  known,         // a contact's device or one a group lists
  stranger,      // a frame strangers may send, within the rate
  unknown,       // a sender we do not know, for a frame that needs one
  rate_limited,  // a stranger's frame past the rate of its source
};

struct FrameGate {
  const ContactKeys* contacts = nullptr;
  const GroupRosterRegistry* rosters = nullptr;  // none: group members count as unknown
  StrangerRate* strangers = nullptr;             // none: every stranger is refused
};

// A contact's device or one a group lists.
bool known_sender(const FrameGate& gate, const Key32& signer);

// The verdict on a frame of `section` signed by `signer` from `from`.
FrameAdmission admit_frame(const FrameGate& gate, std::string_view section, const Key32& signer,
                           const SocketAddr& from, base::Clock::Monotonic now);
inline bool admitted(FrameAdmission a) { return a == FrameAdmission::known || a == FrameAdmission::stranger; }

}  // namespace qorvat::network::status
