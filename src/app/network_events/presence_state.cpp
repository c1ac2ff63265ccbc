/*
 * Shortens keys for log text and hashes key pairs and rows for lookup, reading only the leading
 * bytes of each key.
 */
#include "qorvat/app/network_events/presence_state.hpp"

#include <cstring>

#include "base/encoding.hpp"

namespace qorvat::app {
namespace {

std::size_t key_word(const PresenceKey& k) {
  std::size_t w = 0;
  std::memcpy(&w, k.data(), sizeof w);
  return w;
}

}  // namespace

std::string key8(std::span<const std::uint8_t, 32> key) { return base::to_hex(base::ByteView(key.data(), 4)); }

std::size_t ChainsDeviceHash::operator()(const ChainsDevice& k) const noexcept {
  // The factor keeps two equal key words from cancelling to zero under the exclusive or.
  return key_word(k.chains_id) * 31 ^ key_word(k.device_key);
}

std::size_t ReservedRowHash::operator()(const ReservedRow& r) const noexcept {
  return key_word(r.chains_id) ^ std::hash<std::int64_t>{}(r.orven_time) * 0x9E3779B97F4A7C15ull;
}

}  // namespace qorvat::app
