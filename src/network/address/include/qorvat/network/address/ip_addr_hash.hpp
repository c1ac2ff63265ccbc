#pragma once
// The hash of an IP address for unordered containers (key them by normalized
// addresses where IPv4-mapped ones must meet their IPv4 form).

#include <cstddef>

#include "qorvat/network/address/socket_addr.hpp"

namespace qorvat::network {

struct IpAddrHash {
  std::size_t operator()(const IpAddr& a) const noexcept;
};

}  // namespace qorvat::network
