#pragma once
// The datagrams of the floods anyone can aim at a device's port: bytes that
// parse as nothing, strangers' Reflects, express datagrams from no call, a
// stranger's transfer announcements and DATA for transfers nobody announced,
// and, when a contact's key is given, that contact announcing transfer after
// transfer. Each is made from its kind and its number, so a flood is bounded
// and the same every time.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/bytes.hpp"
#include "base/clock.hpp"
#include "primitives/ed25519.hpp"

namespace qorvat::network::status::testing {

enum class FloodKind : std::uint8_t {
  unparsable,        // bytes that are no document, no DATA, no media
  stranger_reflect,  // a signed Reflect from a key the device does not know
  express,           // 0xC9 datagrams of 42 bytes and more, from no call's peer
  stranger_spec,     // transfer announcements signed by a key the device does not know
  stranger_data,     // DATA packets of transfers never announced
  contact_spec,      // announcements of distinct transfers signed by a contact's key
};

inline constexpr std::array kFloodKinds = {FloodKind::unparsable,    FloodKind::stranger_reflect,
                                           FloodKind::express,       FloodKind::stranger_spec,
                                           FloodKind::stranger_data, FloodKind::contact_spec};

std::string_view flood_kind_name(FloodKind kind);
std::optional<FloodKind> flood_kind_of(std::string_view name);

class FloodDatagrams {
 public:
  // Signed datagrams are stamped by `clock`; `contact` signs the contact's
  // announcements (without it, that kind is made by the stranger's key).
  explicit FloodDatagrams(base::Clock& clock, std::optional<primitives::Ed25519KeyPair> contact = std::nullopt);

  // The `n`-th datagram of `kind`.
  base::Bytes make(FloodKind kind, std::uint32_t n);

  // Each announcement of a kind stands for a transfer of its own (its hash and letter).
  static constexpr std::uint8_t kLetters = 26;

 private:
  base::Bytes announcement(const primitives::Ed25519KeyPair& keys, std::uint8_t salt, std::uint32_t n);

  base::Clock& clock_;
  primitives::Ed25519KeyPair stranger_;
  std::optional<primitives::Ed25519KeyPair> contact_;
  base::Bytes reflect_;
};

}  // namespace qorvat::network::status::testing
