#pragma once
// Where the history walk sends a friend's next history request: to the
// friend's own device when it is online with a chain we hold and an address,
// else to one of our sibling devices that can answer for the conversation.

#include <cstddef>
#include <optional>
#include <vector>

#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "qorvat/app/fleet/fleet_sync_state.hpp"
#include "qorvat/app/fleet/sibling_broadcast.hpp"

namespace qorvat::app {
struct AppState;
}

namespace qorvat::app::sync {

struct HistoryPeerRoute {
  network::SocketAddr primary;
  std::optional<network::SocketAddr> alternate;
  std::size_t contact = 0;
  Key32 token{};  // the conversation token the request names
  Key32 device_key{};
  std::vector<Key32> relay_keys;
  bool via_sibling = false;  // the sibling route answers for the friend
  friend bool operator==(const HistoryPeerRoute&, const HistoryPeerRoute&) = default;
};

// Steps over the friends (contacts in order, siblings skipped) whose
// conversation has a history walk that is not finished. Nothing at all
// without our identity key. A friend that is online, has a chain we hold with
// its lane root and a best address goes direct (relay keys as a direct send
// carries them; a friend without a device key is skipped, no fallback); any
// other goes to `sibling` under the token of our identity and the friend's
// party, or is skipped when there is none.
class HistoryPeerRoutes {
 public:
  HistoryPeerRoutes(AppState& app, std::optional<types::Id32> identity, std::optional<SiblingRoute> sibling);
  std::optional<HistoryPeerRoute> next();

 private:
  AppState& app_;
  std::optional<types::Id32> identity_;
  std::optional<SiblingRoute> sibling_;
  std::size_t at_ = 0;
};

}  // namespace qorvat::app::sync
