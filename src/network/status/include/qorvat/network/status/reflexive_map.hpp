#pragma once
// What this device has learned of its own public (reflexive) address: one slot
// for IPv4 and one for IPv6, and the votes of the devices that reported an
// address not yet adopted. A vote counts for ten minutes; at most 64 addresses
// hold votes at once, so reports cannot grow the table without bound.

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

#include "base/clock.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/wire/envelope.hpp"

namespace qorvat::network::status {

enum class ReflexiveMode {
  corroborated,  // two distinct reporters must agree
  trusted,       // one report is enough; votes are neither read nor written
};

inline constexpr std::chrono::minutes kReflexiveVoteLife{10};
inline constexpr std::size_t kReflexiveVoteAddresses = 64;

class ReflexiveMap {
 public:
  // The address adopted by this report, or nothing. An IPv4-mapped address is
  // taken as its IPv4 form; an unspecified one is never adopted; a private
  // address never replaces a public one.
  std::optional<SocketAddr> learn(const SocketAddr& observed, const wire::Key32& reporter, ReflexiveMode mode,
                                  base::Clock::Monotonic now);
  // Empties both slots and drops every vote.
  void forget();

  const std::optional<SocketAddr>& v4() const { return v4_; }
  const std::optional<SocketAddr>& v6() const { return v6_; }
  // Addresses holding votes now.
  std::size_t vote_addresses() const { return votes_.size(); }

 private:
  struct Vote {
    wire::Key32 reporter{};
    base::Clock::Monotonic at;
  };
  struct Entry {
    SocketAddr addr;
    std::vector<Vote> votes;
    base::Clock::Monotonic newest;
  };
  // Adds the vote; true when two distinct reporters now hold votes for `addr`.
  bool vote(const SocketAddr& addr, const wire::Key32& reporter, base::Clock::Monotonic now);
  void drop_votes(const SocketAddr& addr);

  std::optional<SocketAddr> v4_;
  std::optional<SocketAddr> v6_;
  std::vector<Entry> votes_;
};

}  // namespace qorvat::network::status
