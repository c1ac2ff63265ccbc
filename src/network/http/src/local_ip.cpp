#include "qorvat/network/http/local_ip.hpp"

#include "qorvat/network/udp/route_source.hpp"

namespace qorvat::network::http {

std::optional<Ipv4Octets> SystemLocalIp::local_ip() { return udp::route_source_v4({1, 1, 1, 1}, 80); }

}  // namespace qorvat::network::http
