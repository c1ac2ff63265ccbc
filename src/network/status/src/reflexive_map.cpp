#include "qorvat/network/status/reflexive_map.hpp"

#include <algorithm>

#include "qorvat/network/status/liveness.hpp"

namespace qorvat::network::status {

bool ReflexiveMap::vote(const SocketAddr& addr, const wire::Key32& reporter, base::Clock::Monotonic now) {
  for (Entry& e : votes_) std::erase_if(e.votes, [&](const Vote& v) { return aged(v.at, now, kReflexiveVoteLife); });
  std::erase_if(votes_, [](const Entry& e) { return e.votes.empty(); });

  auto it = std::find_if(votes_.begin(), votes_.end(), [&](const Entry& e) { return e.addr == addr; });
  if (it == votes_.end()) {
    if (votes_.size() >= kReflexiveVoteAddresses) {
      // The address whose newest vote is oldest makes room.
      votes_.erase(std::min_element(votes_.begin(), votes_.end(),
                                    [](const Entry& a, const Entry& b) { return a.newest < b.newest; }));
    }
    votes_.push_back(Entry{addr, {}, now});
    it = votes_.end() - 1;
  }
  it->newest = now;
  auto own = std::find_if(it->votes.begin(), it->votes.end(), [&](const Vote& v) { return v.reporter == reporter; });
  if (own != it->votes.end()) {
    own->at = now;
  } else {
    it->votes.push_back(Vote{reporter, now});
  }
  return it->votes.size() >= 2;
}

void ReflexiveMap::drop_votes(const SocketAddr& addr) {
  std::erase_if(votes_, [&](const Entry& e) { return e.addr == addr; });
}

std::optional<SocketAddr> ReflexiveMap::learn(const SocketAddr& observed, const wire::Key32& reporter,
                                              ReflexiveMode mode, base::Clock::Monotonic now) {
  const SocketAddr a = observed.normalized();
  if (a.is_unspecified()) return std::nullopt;
  if (mode == ReflexiveMode::corroborated && !vote(a, reporter, now)) return std::nullopt;
  std::optional<SocketAddr>& slot = a.is_v6() ? v6_ : v4_;
  if (slot && !is_private_ip(slot->ip) && is_private_ip(a.ip)) return std::nullopt;
  if (slot == a) return std::nullopt;
  slot = a;
  drop_votes(a);
  return a;
}

void ReflexiveMap::forget() {
  v4_.reset();
  v6_.reset();
  votes_.clear();
}

}  // namespace qorvat::network::status
