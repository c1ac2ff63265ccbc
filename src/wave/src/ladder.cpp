/*
 * Labels quality tiers and recognises private and link-local addresses.
 */
#include "qorvat/wave/ladder.hpp"

namespace qorvat::wave {

std::string tier_label(std::uint8_t tier) {
  if (tier >= kPlaidTier) return "plaid (raw PCM)";
  return std::to_string(TIER_BPS[tier] / 1000) + " kbps";
}

bool is_lan_class(const network::SocketAddr& addr) {
  const network::IpAddr ip = addr.ip.normalized();
  const auto& o = ip.octets;
  if (!ip.is_v6) {
    // The mask admits second octets 16 to 31: 172.20.x.x passes, 172.32.x.x does not.
    return o[0] == 10 || (o[0] == 172 && (o[1] & 0xF0) == 16) || (o[0] == 192 && o[1] == 168) ||
           (o[0] == 169 && o[1] == 254);
  }
  // fe80::/10 and fc00::/7.
  return (o[0] == 0xFE && (o[1] & 0xC0) == 0x80) || (o[0] & 0xFE) == 0xFC;
}

}  // namespace qorvat::wave
