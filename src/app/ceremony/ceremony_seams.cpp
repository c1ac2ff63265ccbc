/*
 * Plugs the real ceremony functions into the app's replaceable function slots. Only empty slots
 * are filled, so one that was set beforehand keeps its function and a second call changes nothing.
 * The lambdas receive AppState as an argument and capture nothing.
 */
#include "qorvat/app/ceremony/ceremony_seams.hpp"

#include <expected>
#include <string>

#include "qorvat/app/ceremony/ceremony_owner.hpp"
#include "qorvat/app/ceremony/keygen_results.hpp"
#include "qorvat/app/ceremony/offer_sends.hpp"
#include "qorvat/app/lifecycle/lane_status.hpp"
#include "qorvat/app/app_state.hpp"

namespace qorvat::app {

void fill_ceremony_seams(AppState& app) {
  if (!app.check_clutch_keygens) {
    app.check_clutch_keygens = [](AppState& a) { return qorvat::app::check_clutch_keygens(a); };
  }
  if (!app.reassign_ceremony_owner) {
    app.reassign_ceremony_owner = [](AppState& a, std::string_view reason) {
      qorvat::app::reassign_ceremony_owner(a, reason);
    };
  }
  PresenceSeams& presence = app.presence_seams;
  if (!presence.rotate_own_lane) {
    presence.rotate_own_lane = [](AppState& a, types::FriendshipChains& chains) {
      return rotate_own_lane(chains, a.clock());
    };
  }
  if (!presence.build_clutch_offer) {
    presence.build_clutch_offer = [](AppState& a, std::size_t contact, const types::Id32& our_party,
                                     std::int64_t time) -> std::expected<network::wire::BuiltClutchOffer, std::string> {
      // The contact index comes from the caller and may be out of range, and a round may have no
      // key pairs. Both end as an error text here, before build_round_offer is reached; missing
      // device keys do the same below.
      if (contact >= a.contacts.size() || !a.contacts[contact].round.keypairs) {
        return std::unexpected(std::string("no key pairs for the round"));
      }
      if (a.services->device_keys() == nullptr) return std::unexpected(std::string("no device keys"));
      return build_round_offer(a, a.contacts[contact], our_party, time);
    };
  }
}

}  // namespace qorvat::app
