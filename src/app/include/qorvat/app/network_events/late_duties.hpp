#pragma once
// The pre-loop duties that are not drains of worker results: the avatar fetch
// duty (every contact without an avatar gets it from the vault, from the peer,
// asked once, or from the discovery service) and, after the gate, the intake
// of the off-grid add's handle proof, which arms the beacon match with it.

#include <cstddef>
#include <optional>
#include <vector>

#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/app/network_events/status_call.hpp"

namespace qorvat::app {

inline constexpr std::uint64_t kAvatarAskPatience = 4'261'223'478;  // 3 s of Orven ticks

// What a contact without an avatar is to get it from.
struct AvatarWant {
  enum class Kind : std::uint8_t { stored, ask, neither };
  std::size_t contact = 0;
  Kind kind = Kind::neither;
  network::SocketAddr addr;  // ask: the peer's best address
  DrainKey device{};         // ask: its device key
};

// In table order; the vault is read once per contact until the cache is emptied
// (a read error counts as not stored).
std::vector<AvatarWant> contacts_wanting_avatars(AppState& app);

void avatar_fetch_duty(AppState& app, StatusCall& call);
void take_add_friend_proof(AppState& app, StatusCall& call);

}  // namespace qorvat::app
