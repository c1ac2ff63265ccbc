/*
 * Recovers friendships whose ceremony claims to be complete while their chains are absent, by
 * asking the user's other devices before starting a new ceremony. Work arrives in lists on
 * StatusCall: tokens without chains, pulls from siblings, and misses in reply. Asking records the
 * token in chain_pull_asked, and misses count towards a re-key only for tokens found there. A pull
 * that can be met clears the push watermarks instead of sending chains at once; otherwise a miss
 * is broadcast. Re-keying waits until no live sibling is left to ask or to answer.
 */
#include <algorithm>
#include <cstdio>
#include <iterator>

#include "logging/log.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/eras/era_repair.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/network_events/handlers/chat_arms.hpp"
#include "qorvat/app/network_events/handlers/fleet_arms.hpp"
#include "qorvat/app/reach/attention.hpp"
#include "qorvat/app/fleet/sibling_broadcast.hpp"

namespace qorvat::app {

namespace {

using logging::LogValue;

// Whether the friend needs no re-key for `token`: its chains are here, its
// ceremony is not complete, or its key generation runs.
bool settled(const AppState& app, const types::Contact& c, const DrainKey& token) {
  return chains_record_for_token(app.friendships, token).has_value() ||
         c.clutch_state != types::ClutchState::Complete || c.keygen_in_flight;
}

std::string contact_short(const types::Contact& c) { return short_id(c.identity_hash); }

// An unset hook makes this a no-op.
void rekey(AppState& app, std::size_t contact) {
  if (app.ceremony_rekey) app.ceremony_rekey(app, contact);
}

// Friends and locked-out siblings pass at once. A live sibling with no pubkey cannot be matched to
// an answer, so it keeps the result false.
bool every_live_sibling_in(const AppState& app, std::span<const DrainKey> answered) {
  return std::ranges::all_of(app.contacts, [&](const types::Contact& c) {
    if (!c.sibling || c.locked_out) return true;
    return c.pubkey && std::ranges::find(answered, *c.pubkey) != answered.end();
  });
}

}  // namespace

// Siblings are skipped because only the user's own party id is tried here, not the sibling one
// their tokens are derived from.
std::optional<std::size_t> find_contact_by_conversation_id(AppState& app, const DrainKey& token) {
  const std::optional<types::Id32> ours = types::party_id(app.identity, false);
  if (!ours) return std::nullopt;
  for (std::size_t i = 0; i < app.contacts.size(); ++i) {
    const types::Contact& c = app.contacts[i];
    if (c.sibling) continue;
    const types::Id32 ids[] = {*ours, c.identity_key};
    if (types::conversation_token(ids) == token) return i;
  }
  return std::nullopt;
}

void ask_fleet_for_chainless(AppState& app, StatusCall& call) {
  for (const DrainKey& token : call.chainless_tokens) {
    if (!app.identity.user_identity_seed) return;
    const std::optional<std::size_t> f = find_contact_by_conversation_id(app, token);
    if (!f || settled(app, app.contacts[*f], token)) continue;
    const bool has_sibling = std::ranges::any_of(app.contacts, [](const types::Contact& c) {
      return c.sibling && !c.locked_out;
    });
    // With nobody to ask, no miss could ever arrive to trigger the re-key later, so it happens at
    // once.
    if (!has_sibling) {
      logging::info(
          "CLUTCH: {} claims Complete but holds NO chains and there are no siblings to ask (wipe debris) \u2014 "
          "discarding the lie and re-keying",
          {LogValue::of_text(contact_short(app.contacts[*f]))});
      rekey(app, *f);
      continue;
    }
    // insert tells whether the token is new: while it stays in the set it is not asked about
    // again, and take_chain_pull_misses accepts misses for it.
    if (!app.chain_pull_asked.insert(token).second) continue;
    logging::info("CLUTCH: {} claims Complete but holds NO chains \u2014 asking the fleet (chain_pull) before any re-key",
                  {LogValue::of_text(contact_short(app.contacts[*f]))});
    if (auto signer = sync::sibling_frame_signer(app)) {
      if (auto frame = network::wire::build_chain_pull(token, std::nullopt, std::nullopt, sync::sibling_frame_now(app),
                                                       *signer)) {
        sync::broadcast_to_siblings(app, *frame);
      }
    }
  }
}

void answer_chain_pulls(AppState& app, StatusCall& call) {
  for (const ChainPullAsk& ask : call.chain_pulls) {
    const types::FriendshipList& all = app.friendships;
    std::optional<std::size_t> found;
    if (ask.era_pull) {
      // Suppose the ask names era 3. Holding 3 under the very tag asked about is a miss, as the
      // sibling has it already; holding 3 under another tag, or holding 4, is a find; holding only
      // 2 is a miss. If the ask has no tag, holding 3 is a find too.
      const auto same_era = std::ranges::find_if(all, [&](const auto& f) {
        return f.second.token == ask.token && f.second.era_index == ask.era_index;
      });
      if (same_era != all.end() && ask.has_tag && types::era_tag(same_era->second) == ask.era_tag) {
        char tag[9];
        std::snprintf(tag, sizeof tag, "%08x", ask.era_tag);
        logging::info("CHAIN-PULL: era_pull from {} names the era we hold too (#{} {}) \u2014 miss",
                      {LogValue::of_text(short_id(ask.device_key)), LogValue::of_unsigned(ask.era_index),
                       LogValue::of_text(tag)});
      } else {
        const auto newer = std::ranges::find_if(all, [&](const auto& f) {
          return f.second.token == ask.token && f.second.era_index >= ask.era_index;
        });
        if (newer != all.end()) found = static_cast<std::size_t>(newer - all.begin());
      }
    } else {
      found = chains_record_for_token(all, ask.token);
    }
    if (!found) {
      if (auto signer = sync::sibling_frame_signer(app)) {
        if (auto frame = network::wire::build_chain_pull_miss(ask.token, sync::sibling_frame_now(app), *signer)) {
          sync::broadcast_to_siblings(app, *frame);
        }
      }
      continue;
    }
    const types::Id32 id = all[*found].first;
    // The chains are not sent from here. Both records are cleared so that the next push starts
    // this friendship from nothing instead of skipping what was marked as sent.
    app.chain_sync_pushed.erase(id);
    std::erase_if(app.chain_sync_lanes, [&](const auto& lane) { return lane.first.friendship == id; });
    logging::info("CHAIN-PULL: sibling {} lacks chains for a friendship we hold \u2014 watermarks cleared, full re-push "
                  "next tick",
                  {LogValue::of_text(short_id(ask.device_key))});
  }
}

void take_chain_pull_misses(AppState& app, StatusCall& call) {
  for (const ChainPullMiss& miss : call.chain_pull_misses) {
    // A miss that meets an era pull in flight goes to era repair alone and does not count towards
    // a re-key.
    if (std::ranges::any_of(app.era_pulls_in_flight, [&](const auto& p) { return p.token == miss.token; })) {
      era::on_era_pull_all_missed(app, miss.token, miss.device_key);
      continue;
    }
    // Misses are broadcast to the siblings, so replies to another device's ask can arrive here as
    // well.
    if (!app.chain_pull_asked.contains(miss.token)) continue;
    auto entry = std::ranges::find_if(app.chain_pull_responders, [&](const auto& r) { return r.token == miss.token; });
    if (entry == app.chain_pull_responders.end()) {
      app.chain_pull_responders.push_back(sync::ChainPullResponders{miss.token, {}});
      entry = std::prev(app.chain_pull_responders.end());
    }
    if (std::ranges::find(entry->devices, miss.device_key) == entry->devices.end()) {
      entry->devices.push_back(miss.device_key);
    }
    // With siblings A and B live and C locked out, A's miss stops here and B's goes on; C is not
    // waited for.
    if (!every_live_sibling_in(app, entry->devices) || !app.identity.user_identity_seed) continue;
    const std::optional<std::size_t> f = find_contact_by_conversation_id(app, miss.token);
    if (!f) continue;
    app.chain_pull_responders.erase(entry);
    // Looked at again because the chains may have come, or a ceremony begun, while the answers
    // were gathered.
    if (settled(app, app.contacts[*f], miss.token)) continue;
    logging::info(
        "CLUTCH: {} \u2014 every live sibling answered chain_pull_miss; the fleet holds no chains (wipe debris "
        "confirmed) \u2014 re-keying",
        {LogValue::of_text(contact_short(app.contacts[*f]))});
    rekey(app, *f);
  }
}

}  // namespace qorvat::app
