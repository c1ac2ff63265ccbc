#pragma once
// The kind of network path a live call runs over, as the colour that tints
// the call screen's wave field and the call pill.

#include <cstdint>
#include <mutex>
#include <optional>

#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/local_ip/local_ip.hpp"
#include "qorvat/types/contact.hpp"
#include "qorvat/ui/qorvat_app/link_colours.hpp"

namespace qorvat::ui {

// The last IPv6 peer probed and whether it shares our /64: asked again only
// when the peer changes.
class PathProbeCache {
 public:
  // Whether `peer` shares the /64 of the local address the host would use
  // toward it (port 9); a failed probe counts as no.
  bool same_prefix(const network::SocketAddr& peer, network::RouteProbe& probe);

 private:
  std::mutex mutex_;
  std::optional<network::IpAddr> peer_;
  bool answer_ = false;
};

struct CallPathInputs {
  // The call's media peer address, when the engine has one.
  std::optional<network::SocketAddr> peer;
  // The contact the call is with, when the target is a contact.
  const types::Contact* contact = nullptr;
  // Our own recorded IPv6 address, when there is one.
  std::optional<network::Ipv6Octets> own_v6;
};

// Our own IPv6 address as the path events recorded it: the reflexive address
// when it is IPv6 (an IPv4-mapped one is IPv4); none otherwise.
std::optional<network::Ipv6Octets> own_v6_of(const std::optional<network::SocketAddr>& reflexive);

// The link kind of the call's path: from the peer address when there is one
// (IPv4-mapped read as IPv4), else from the contact's record, else online
// without an address.
LinkKind call_path_kind(const CallPathInputs& in, PathProbeCache& cache, network::RouteProbe& probe);

// The colour of that kind.
inline std::uint32_t call_path_colour(const CallPathInputs& in, PathProbeCache& cache, network::RouteProbe& probe) {
  return link_kind_colour(call_path_kind(in, cache, probe));
}

}  // namespace qorvat::ui
