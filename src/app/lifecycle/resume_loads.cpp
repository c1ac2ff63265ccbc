// The resume's conversation, group and bond-offer loads.

#include "qorvat/app/lifecycle/resume_loads.hpp"

#include <algorithm>
#include <string>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/session/contact_conversation.hpp"
#include "qorvat/storage/conversation_rows.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/app_state.hpp"

namespace qorvat::app {

// Loads rows for each contact, siblings included, under our party id for its kind. A contact for
// which we have no such id is passed over.
void load_contact_conversations(AppState& app, const std::shared_ptr<yelb::DeviceVault>& vault) {
  for (std::size_t i = 0; i < app.contacts.size(); ++i) {
    const types::Contact& contact = app.contacts[i];
    auto own = types::party_id(app.identity, contact.sibling);
    if (!own) continue;
    conversation::Conversation* conv = conversation_for_contact(app, contact, *own);
    // A hydrated conversation keeps its rows from memory, so a second resume neither reads them
    // again nor overwrites newer ones.
    if (conv != nullptr && conv->hydrated) continue;
    // Built here rather than materialized, so the rows are read once, from `vault`.
    if (conv == nullptr) conv = &app.conversations.emplace_back(session::contact_conversation(contact, *own));
    storage::load_conv_state(*conv, contact.identity_key, *vault);
    // A failure is logged and the loop goes on, so one unreadable conversation does not cost the
    // others. The conversation stays in the list without being taken out.
    if (auto rows = storage::load_conversation_rows(*conv, vault); !rows) {
      logging::log_record(logging::Level::info, "UI: resume failed to load messages for {}: {}",
                          {logging::LogValue::of_text(base::to_hex(base::ByteView(contact.identity_hash).first(4))),
                           logging::LogValue::of_text(yelb::yelb_error_fmt(rows.error()))});
    }
  }
}

// Adds what memory lacks and overwrites nothing. Chains, conversation, roster and local state are
// each checked on their own, so a group that is only partly in memory gets just its missing parts.
void merge_stored_groups(AppState& app, const std::shared_ptr<yelb::DeviceVault>& vault) {
  for (groups::LoadedMolecule& group : groups::load_molecules(vault, app.clock())) {
    // Copied because the roster is moved away below, while the id is still needed for the local
    // state.
    const types::Id32 id = group.roster.molecule_id;
    if (group.chains) {
      const types::Id32 fid = group.chains->friendship_id;
      if (std::ranges::find(app.friendships, fid, &types::FriendshipList::value_type::first) == app.friendships.end()) {
        app.friendships.emplace_back(fid, std::move(*group.chains));
      }
    }
    if (std::ranges::find(app.conversations, group.conversation.token, &conversation::Conversation::token) ==
        app.conversations.end()) {
      app.conversations.push_back(std::move(group.conversation));
    }
    if (std::ranges::find(app.molecules, id, &groups::MoleculeRoster::molecule_id) == app.molecules.end()) {
      app.molecules.push_back(std::move(group.roster));
    }
    if (std::ranges::find(app.molecule_locals, id, &std::pair<types::Id32, groups::MoleculeLocal>::first) ==
        app.molecule_locals.end()) {
      // The vault is read only when memory has no entry. A group with nothing stored gets a
      // default one, so each loaded roster has its local state.
      app.molecule_locals.emplace_back(id, groups::load_molecule_local(id, *vault).value_or(groups::MoleculeLocal{}));
    }
  }
  // Offers are matched by group id: one in memory beats a stored one, and of two stored for the
  // same group the first is kept.
  for (groups::BondOffer& offer : groups::load_bond_offers(*vault)) {
    if (std::ranges::find(app.bond_offers, offer.group_id, &groups::BondOffer::group_id) == app.bond_offers.end()) {
      app.bond_offers.push_back(std::move(offer));
    }
  }
}

}  // namespace qorvat::app
