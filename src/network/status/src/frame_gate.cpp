#include "qorvat/network/status/frame_gate.hpp"

#include <algorithm>

namespace qorvat::network::status {

bool stranger_may_send(std::string_view section) { return section == "friend_knock" || section == "clutch_offer"; }

bool StrangerRate::allow(const SocketAddr& from, base::Clock::Monotonic now) {
  SocketAddr source = from.normalized();
  source.port = 0;
  std::lock_guard lock(mu_);
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.source == source; });
  if (it == entries_.end()) {
    if (entries_.size() >= kSources) {
      entries_.erase(std::min_element(entries_.begin(), entries_.end(),
                                      [](const Entry& a, const Entry& b) { return a.since < b.since; }));
    }
    entries_.push_back(Entry{source, now, 0});
    it = entries_.end() - 1;
  }
  if (now < it->since || now - it->since >= kWindow) {
    it->since = now;
    it->count = 0;
  }
  if (it->count >= kBurst) return false;
  ++it->count;
  return true;
}

bool known_sender(const FrameGate& gate, const Key32& signer) {
  return (gate.contacts && gate.contacts->contains(signer)) || (gate.rosters && gate.rosters->member(signer));
}

FrameAdmission admit_frame(const FrameGate& gate, std::string_view section, const Key32& signer,
                           const SocketAddr& from, base::Clock::Monotonic now) {
  if (known_sender(gate, signer)) return FrameAdmission::known;
  if (!stranger_may_send(section) || !gate.strangers) return FrameAdmission::unknown;
  return gate.strangers->allow(from, now) ? FrameAdmission::stranger : FrameAdmission::rate_limited;
}

}  // namespace qorvat::network::status
