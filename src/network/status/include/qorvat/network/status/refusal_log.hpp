#pragma once
// What the receive side writes when it refuses input from outside: the first
// refusal of each source address and reason in a minute is written in full,
// the rest only counted and summed up once the minute is over ("… and N more
// from X in the last minute"), so a flood cannot fill the log.

#include <chrono>
#include <cstdint>
#include <string_view>

#include "base/clock.hpp"
#include "base/rate_limit.hpp"
#include "qorvat/network/socket_addr.hpp"

namespace qorvat::network::status {

enum class Refusal : std::uint8_t { parse_error };

// The window per source address and reason.
inline constexpr std::chrono::minutes kRefusalWindow{1};

class RefusalLog {
 public:
  // Whether this refusal is to be written now; first writes the summaries of
  // the windows that are over.
  bool admit(Refusal reason, const SocketAddr& from, base::Clock::Monotonic now);

 private:
  struct Key {
    IpAddr ip;
    Refusal reason;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const noexcept {
      return IpAddrHash{}(k.ip) * 31 + static_cast<std::size_t>(k.reason);
    }
  };
  base::RefusalThrottle<Key, KeyHash> throttle_{kRefusalWindow};
};

}  // namespace qorvat::network::status
