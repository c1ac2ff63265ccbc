/*
 * Walks the contacts once and yields, for conversations whose history is incomplete, where the
 * next page can be asked for. A friend who is online and shares usable chains is asked directly;
 * otherwise one of our own devices stands in, if the caller supplied a route. The position is kept
 * between calls, so a contact is offered at most once.
 */
#include "qorvat/app/history/history_peer_routes.hpp"

#include <algorithm>

#include "qorvat/types/party.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/reach/contact_reach.hpp"

namespace qorvat::app::sync {
HistoryPeerRoutes::HistoryPeerRoutes(AppState& app, std::optional<types::Id32> identity,
                                     std::optional<SiblingRoute> sibling)
    : app_(app), identity_(identity), sibling_(std::move(sibling)) {}

std::optional<HistoryPeerRoute> HistoryPeerRoutes::next() {
  if (!identity_) return std::nullopt;
  while (at_ < app_.contacts.size()) {
    const std::size_t i = at_++;
    const types::Contact& c = app_.contacts[i];
    if (c.sibling) continue;
    const conversation::Conversation* conv = conversation_for_contact(app_, c, *identity_);
    if (conv == nullptr || !conv->history || conv->history->hist_complete) continue;
    const types::FriendshipChains* chains = c.friendship_id ? chains_of_friendship(app_, *c.friendship_id) : nullptr;
    // Chains without a lane root count as none, which sends the contact down the sibling path.
    if (chains != nullptr && !chains->lane_root) chains = nullptr;
    const std::optional<BestAddrs> best = c.online && chains ? contact_best_addrs(c) : std::nullopt;
    if (best) {
      if (!c.pubkey) continue;
      return HistoryPeerRoute{best->primary, best->alternate, i, chains->token, *c.pubkey, contact_relay_keys(app_, c)};
    }
    if (!sibling_) continue;
    // The direct route takes its token from the chains; here it is computed from the two parties,
    // since there may be no usable chains.
    const types::Id32 ids[] = {*identity_, c.identity_key};
    return HistoryPeerRoute{sibling_->addr.value_or(network::SocketAddr{}),
                            sibling_->alt,
                            i,
                            types::conversation_token(ids),
                            sibling_->device_key,
                            sibling_->relay_keys,
                            true};
  }
  return std::nullopt;
}

}  // namespace qorvat::app::sync
