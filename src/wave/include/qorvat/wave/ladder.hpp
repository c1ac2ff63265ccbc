#pragma once
// The bitrate ladder: four Opus tiers at a constant bit rate and the raw PCM
// tier "plaid", each with the frames one media datagram carries and the bytes
// a frame may take; the tier in use follows the held tier only at a window
// boundary. Plaid is allowed only while the peer's media path is LAN-class.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "qorvat/network/address/socket_addr.hpp"

namespace qorvat::wave {

inline constexpr std::uint8_t kTierCount = 5;
inline constexpr std::uint8_t kPlaidTier = 4;
inline constexpr std::array<std::uint32_t, kTierCount> TIER_BPS = {16000, 32000, 64000, 128000, 768000};
inline constexpr std::array<std::size_t, kTierCount> FRAMES_PER_DATAGRAM = {8, 4, 2, 2, 1};
inline constexpr std::array<std::size_t, kTierCount> SLOT_BYTES = {12, 22, 42, 82, 486};
// A plaid frame: 240 samples of 16-bit little-endian PCM.
inline constexpr std::size_t kPlaidFrameBytes = 480;

// One slot: a u16 length, the frame, zero padding.
constexpr std::size_t slot_size(std::uint8_t tier) { return SLOT_BYTES[tier] + 2; }
// The window's bytes in a media datagram of `tier`.
constexpr std::size_t window_bytes(std::uint8_t tier) { return FRAMES_PER_DATAGRAM[tier] * slot_size(tier); }

// "16 kbps" … "128 kbps", or "plaid (raw PCM)".
std::string tier_label(std::uint8_t tier);

// 10/8, 172.16/12, 192.168/16, 169.254/16; fe80::/10 and fc00::/7; an
// IPv4-mapped address by its IPv4 part.
bool is_lan_class(const network::SocketAddr& addr);

// The send side's tier: the held tier moves at any time (tier rules, the
// plaid disarm), the applied tier only when a window starts.
class TierState {
 public:
  std::uint8_t held() const { return held_; }
  std::uint8_t applied() const { return applied_; }
  void hold(std::uint8_t tier) { held_ = tier; }
  // Before a window's first frame: whether the applied tier changes now.
  bool apply_at_boundary() {
    if (held_ == applied_) return false;
    applied_ = held_;
    return true;
  }
  // The path stopped being LAN-class: plaid falls to tier 3 at once (not a
  // tier-down). True when the held tier dropped.
  bool disarm_plaid() {
    if (held_ != kPlaidTier) return false;
    held_ = 3;
    return true;
  }

 private:
  std::uint8_t held_ = 0;
  std::uint8_t applied_ = 0;
};

}  // namespace qorvat::wave
