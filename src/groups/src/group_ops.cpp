/*
 * Helpers for a group's chains, records and messages: they build a new group's chains and a
 * device's signed bundle, pick titles and bundles out of held records, drop a group from the
 * caller's lists, and classify rows and packages. They keep no state of their own and work on what
 * the caller passes in.
 */
#include "qorvat/groups/group_ops.hpp"

#include <algorithm>

#include "qorvat/conversation/control_value.hpp"
#include "qorvat/conversation/message_package.hpp"
#include "qorvat/groups/record_messages.hpp"
#include "qorvat/groups/standing.hpp"

namespace qorvat::groups {

types::FriendshipChains new_molecule(const Id32& group, std::vector<Id32> members, const types::Key32& lane_root,
                                     const types::Key32& history_key, std::uint64_t era, const Id32& lineage,
                                     std::int64_t genesis_osc) {
  std::ranges::sort(members);
  types::FriendshipChains c = types::make_friendship_chains(group, std::move(members), {}, {}, {}, {}, {});
  c.token = types::molecule_token_key(group);
  c.group = true;
  c.braid = 1;
  c.genesis_osc = genesis_osc;
  c.era_index = era;
  c.era_lineage = lineage;
  c.lane_root = lane_root;
  c.history_key = history_key;
  return c;
}

// Needs a genesis that names this group and carries a good signature. The text returned is the
// held title, so a rename wins over the founding title.
std::optional<std::string> verified_genesis_title(const RosterRecords& records, const Id32& group) {
  if (!records.genesis || records.genesis->molecule_id != group || !genesis_signature_ok(*records.genesis)) {
    return std::nullopt;
  }
  return held_title(records);
}

// The pointers refer into `records.bundles` and hold only while those entries exist.
std::vector<const BundleRecord*> standing_member_bundles(const RosterRecords& records) {
  const std::vector<Id32> standing = chain_ids_matching(records);
  std::vector<const BundleRecord*> out;
  // The map is keyed by (party, device): its order is the byte order asked for.
  for (const auto& [key, bundle] : records.bundles) {
    // The binary search relies on chain_ids_matching returning the parties in ascending byte
    // order.
    if (std::ranges::binary_search(standing, bundle.b_party)) out.push_back(&bundle);
  }
  return out;
}

std::optional<BundleRecord> newest_bundle_for_device(const RosterRecords& records, const Id32& device) {
  const BundleRecord* best = nullptr;
  for (const auto& [key, bundle] : records.bundles) {
    // At equal times the later map entry wins, which for one device is the entry with the larger
    // party id.
    if (bundle.b_device == device && (best == nullptr || bundle.b_osc >= best->b_osc)) best = &bundle;
  }
  if (best == nullptr) return std::nullopt;
  return *best;
}

BundleRecord make_bundle_record(const Id32& party, std::uint64_t era, const types::EraEphemeral& material,
                                const primitives::Ed25519KeyPair& device, std::int64_t osc) {
  BundleRecord b;
  b.b_party = party;
  b.b_device = device.public_key();
  b.b_era = era;
  b.b_set = material.set;
  b.b_mlkem = material.public_keys.mlkem;
  b.b_x = material.public_keys.x25519;
  b.b_hqc = material.public_keys.hqc;
  b.b_osc = osc;
  // Signed last, because the message covers the fields set above; changing one afterwards would
  // make the signature check fail.
  b.b_sig = sign_record_message(device, bundle_record_message(b));
  return b;
}

void remove_molecule(types::FriendshipList& table, const Id32& group) {
  std::erase_if(table, [&](const auto& entry) { return entry.first == group; });
}

void remove_held_roster(std::vector<MoleculeRoster>& rosters, const Id32& group) {
  std::erase_if(rosters, [&](const MoleculeRoster& r) { return r.molecule_id == group; });
}

bool is_unsent_row(const conversation::MessageRow& row) {
  if (!row.is_outgoing || row.delivered || row.control) return false;
  // Empty text alone does not rule a row out: a reference, an attachment or a file is enough to
  // count.
  return !row.content.empty() || row.ref_kind != 0 || row.attachment || row.file;
}

std::optional<base::Bytes> sent_records_payload(base::ByteView package) {
  auto parsed = conversation::parse_message_package(package);
  if (!parsed || !parsed->control || !parsed->group || !parsed->group->records) return std::nullopt;
  // A package that carries records under another frame kind is refused as well.
  if (conversation::molecule_frame_kind(*parsed->control) != conversation::MoleculeFrameKind::Records) return std::nullopt;
  return std::move(*parsed->group->records);
}

}  // namespace qorvat::groups
