/*
 * Builds the in-memory groups from the vault at load time. For each id in the stored index it
 * reads the roster, converting an older layout on the way, then the pruned chains, and last the
 * conversation with its rows. A group without a readable roster is skipped, while one whose chains
 * or messages fail is still returned without them. Failures are logged and not passed to the
 * caller.
 */
#include "qorvat/groups/molecule_load.hpp"

#include <algorithm>
#include <string>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/groups/lane_gc.hpp"
#include "qorvat/groups/roster_codec.hpp"
#include "qorvat/groups/standing.hpp"
#include "qorvat/storage/conversation_rows.hpp"
#include "yelb/contexts.hpp"
#include "yelb/named_lists.hpp"

namespace qorvat::groups {
namespace {

using logging::info;
using logging::LogValue;

std::string id8(const types::Id32& id) { return base::to_hex(base::ByteView(id).first(4)); }

void roster_failed(const types::Id32& id, const std::string& error) {
  info("MOLECULE: roster load failed for {}: {}", {LogValue::of_text(id8(id)), LogValue::of_text(error)});
}

std::string parse_error(std::string text) { return yelb::yelb_error_fmt(yelb::YelbError::parse(std::move(text))); }

// The stored roster of `id`, an older layout rewritten in the current one;
// none (logged) when it cannot be read or rewritten.
std::optional<MoleculeRoster> read_roster(const types::Id32& id, base::ByteView stored, yelb::DeviceVault& vault,
                                          base::Clock& clock) {
  // The current layout is tried first, and the older decoder runs only when that fails. When both
  // fail, the error logged is the one from the older decoder.
  auto current = decode_molecule_roster(stored);
  if (current) {
    // The id inside the document must match the key it was stored under, or a roster put at the
    // wrong address would be loaded as another group.
    if (current->molecule_id == id) return std::move(*current);
    roster_failed(id, parse_error("roster id mismatch at its own address"));
    return std::nullopt;
  }
  auto older = decode_legacy_roster(stored);
  if (!older) {
    roster_failed(id, parse_error(std::move(older.error())));
    return std::nullopt;
  }
  if (older->molecule_id != id) {
    roster_failed(id, parse_error("roster id mismatch at its own address"));
    return std::nullopt;
  }
  auto rewritten = encode_molecule_roster(id, older->records, clock);
  if (!rewritten) {
    roster_failed(id, parse_error(std::move(rewritten.error())));
    return std::nullopt;
  }
  // The rewritten roster goes back under the same key, so the next load should take the first path
  // above. If this put fails, the group is left out of the present load even though its records
  // were decoded.
  if (auto put = vault.put(yelb::record_entry_key("molecule", id), *rewritten); !put) {
    roster_failed(id, yelb::yelb_error_fmt(put.error()));
    return std::nullopt;
  }
  info("MIGRATION: parallel-column roster for {} rewritten as record sections", {LogValue::of_text(id8(id))});
  return std::move(*older);
}

}  // namespace

conversation::Conversation new_group_conversation(const types::Id32& token, std::vector<types::Id32> participants) {
  // unique removes only neighbours that are equal, so the sort has to come first: B, A, B becomes
  // A, B, B and then A, B.
  std::sort(participants.begin(), participants.end());
  participants.erase(std::unique(participants.begin(), participants.end()), participants.end());
  conversation::Conversation c;
  c.token = token;
  c.participants = std::move(participants);
  c.keyed_by_token = true;
  return c;
}

// An unreadable index gives an empty result; a failure inside one group does not stop the ones
// after it.
std::vector<LoadedMolecule> load_molecules(const std::shared_ptr<yelb::DeviceVault>& vault, base::Clock& clock) {
  std::vector<LoadedMolecule> out;
  auto index = yelb::load_molecule_list(*vault);
  if (!index) {
    info("MOLECULE: index load failed: {}", {LogValue::of_text(yelb::yelb_error_fmt(index.error()))});
    return out;
  }
  for (const types::Id32& id : *index) {
    auto stored = vault->get(yelb::record_entry_key("molecule", id));
    if (!stored) {
      roster_failed(id, yelb::yelb_error_fmt(stored.error()));
      continue;
    }
    if (!*stored) {
      info("MOLECULE: {} indexed but roster missing \u2014 skipped", {LogValue::of_text(id8(id))});
      continue;
    }
    std::optional<MoleculeRoster> roster = read_roster(id, **stored, *vault, clock);
    if (!roster) continue;
    LoadedMolecule group{std::move(*roster), std::nullopt, {}};
    auto chains = gc_retired_lanes_at_load(id, *vault, clock);
    // The chains stay empty on failure, and the group goes on with its roster and conversation.
    if (chains) {
      group.chains = std::move(*chains);
    } else {
      info("MOLECULE: chains load failed for {}: {}",
           {LogValue::of_text(id8(id)), LogValue::of_text(yelb::yelb_error_fmt(chains.error()))});
    }
    // The roster was moved into the group above, so the participants are taken from group.roster;
    // the local roster no longer holds them.
    group.conversation = new_group_conversation(id, chain_ids_matching(group.roster.records));
    storage::load_conv_state(group.conversation, id, *vault);
    if (auto rows = storage::load_conversation_rows(group.conversation, vault); !rows) {
      // Clears whatever rows the failed load may have added, so the group starts with none rather
      // than a part of them.
      group.conversation.rows.clear();
      info("MOLECULE: message load failed for {}: {}",
           {LogValue::of_text(id8(id)), LogValue::of_text(yelb::yelb_error_fmt(rows.error()))});
    }
    out.push_back(std::move(group));
  }
  return out;
}

}  // namespace qorvat::groups
