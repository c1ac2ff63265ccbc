// Founding a group from the name typed while "New atom" is on.

#include <algorithm>
#include <array>

#include "base/utf8.hpp"
#include "logging/log.hpp"
#include "primitives/blake3.hpp"
#include "primitives/random.hpp"
#include "qorvat/crypto/clutch/era_exchange.hpp"
#include "qorvat/groups/group_ops.hpp"
#include "qorvat/groups/molecule_load.hpp"
#include "qorvat/groups/record_messages.hpp"
#include "qorvat/groups/standing.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/types/chain_upkeep.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/ui/qorvat_app/driver/navigation.hpp"
#include "qorvat/ui/qorvat_app/launch/fleet_starters.hpp"
#include "qorvat/ui/qorvat_app/log_ids.hpp"
#include "qorvat/ui/qorvat_app/molecule_state.hpp"
#include "qorvat/ui/qorvat_app/molecules/group_actions.hpp"
#include "qorvat/ui/qorvat_app/molecules/group_ops.hpp"
#include "qorvat/ui/qorvat_app/molecules/roster_trust.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/settings/settings_keys.hpp"
#include "qorvat/ui/qorvat_app/settings_apply.hpp"

namespace qorvat::ui {
namespace {

using groups::Id32;
using logging::LogValue;

// Two tags keep the hashes apart, so the same 32 bytes would give a different group id and
// lineage.
constexpr std::string_view kFoundMoleculeTag = "QORVAT_MOLECULE_v";
constexpr std::string_view kFoundLineageTag = "QORVAT_ERA_LINEAGE_v";

// BLAKE3 of the tag, the version byte 1 and the 32 bytes; the input is wiped.
Id32 founding_hash(std::string_view tag, std::span<const std::uint8_t, 32> bytes) {
  // For the molecule tag of 17 characters the input has 50 bytes: the tag at 0 to 16, the version
  // byte at 17 and the 32 bytes at 18 to 49.
  base::SecretBytes input(tag.size() + 1 + 32);
  std::ranges::copy(tag, input.begin());
  input[tag.size()] = 0x01;
  std::ranges::copy(bytes, input.begin() + static_cast<std::ptrdiff_t>(tag.size() + 1));
  return primitives::blake3(input);
}

// Only the lowest bit counts: 3 reads as on, 2 as off. A setting that is missing or not a number
// is off.
bool founds_from_genesis(const QorvatApp& app) {
  const qxd::QxdType* value = setting_value(loaded_settings(app), settings_key::history_from_genesis);
  if (value == nullptr) return false;
  const auto bits = value->as_u64();
  return bits && (*bits & 1) != 0;
}

void open_founded_group(QorvatApp& app) {
  app.new_atom_mode = false;
  if (app.search_box) app.search_box->replace_text({});
  app.set_focus(std::nullopt);
  // Opens the last group in the list, so it must run after the new roster has been appended.
  if (!app.molecules.empty()) open_molecule_conversation(app, app.molecules.size() - 1);
  app.needs_redraw = true;
}

}  // namespace

// Builds the whole group in local values first: keys, signed records, then chains. Each early
// return comes before the first change to the app, so a founding that cannot go ahead leaves the
// typed name in the box and no half-made group behind.
void found_molecule(QorvatApp& app) {
  const std::string typed = app.search_box ? app.search_box->text() : std::string();
  const std::string title(base::trim_white_space(typed));
  if (title.empty()) return;
  const bool from_genesis = founds_from_genesis(app);
  const zemk::DeviceSigner* keys = app.services->device_keys();
  if (!app.identity.user_identity_seed || keys == nullptr) return;
  const std::optional<Id32> party = types::party_id(app.identity, false);
  if (!party) return;
  const primitives::Ed25519KeyPair& device = keys->ed25519();
  const std::string name = profile_name_setting(loaded_settings(app));

  // The group id is a hash of this random seed, which is used for nothing else. The lane root and
  // history key are drawn separately, so the id says nothing about them.
  base::Secret<32> seed;
  primitives::random_bytes(seed.span());
  types::Key32 lane_root;
  primitives::random_bytes(lane_root.span());
  types::Key32 history_key;
  primitives::random_bytes(history_key.span());
  const Id32 group = founding_hash(kFoundMoleculeTag, seed.span());
  // One reading stamps the genesis, member and vouch records and the chains; the bundle below
  // takes a later one.
  const std::int64_t osc = network::process_time_base().now_ticks();

  groups::GenesisRecord genesis{group, *party, osc, from_genesis, title, {}, device.public_key()};
  // The signature covers the message built from the record, so the other fields must be final
  // before this line.
  genesis.gen_sig = groups::sign_record_message(device, groups::genesis_record_message(genesis));
  groups::MemberRecord member = groups::make_member_record(*party, identity_handle_proof(app).value_or(Id32{}), name,
                                                           Id32{}, *party, device, osc);
  // The founder stands as both voucher and vouched, since nobody else is in the group yet.
  groups::VouchRecord vouch = groups::make_vouch_record(*party, *party, device, osc);
  const Id32 lineage = founding_hash(kFoundLineageTag, lane_root.span());

  // The public half goes into the signed bundle, the secrets into the chains further down. Both
  // must come from this one value, or wraps sealed to the bundle would not open here.
  const types::EraEphemeral material = crypto::clutch::generate_era_ephemerals(0, 0);
  groups::BundleRecord bundle =
      groups::make_bundle_record(*party, 0, material, device, network::process_time_base().now_ticks());

  groups::RosterRecords records;
  records.genesis = std::move(genesis);
  records.insert_member(std::move(member));
  records.insert_vouch(std::move(vouch));
  records.insert_bundle(std::move(bundle));

  // Reads the standing ids from the records, so all of them must be inserted by now. The group
  // starts at era 0, with a lineage hashed from its first root.
  types::FriendshipChains chains =
      groups::new_molecule(group, groups::chain_ids_matching(records), lane_root, history_key, 0, lineage, osc);
  // `on_era_wrap_frame` searches these sets for one that opens a wrap, so the set has to be in the
  // chains before they are saved.
  types::push_kem_set(chains, groups::make_bundle_secrets(material, 0));
  app.friendships.emplace_back(group, std::move(chains));

  // Taken before the records are moved into the roster below.
  std::vector<Id32> participants = groups::chain_ids_matching(records);
  std::ranges::sort(participants);
  // `unique` removes only neighbours that are equal, hence the sort before it.
  participants.erase(std::ranges::unique(participants).begin(), participants.end());
  app.conversations.push_back(groups::new_group_conversation(group, std::move(participants)));
  app.molecules.push_back(groups::MoleculeRoster{group, std::move(records), {}});

  // Set before the store, so the written state already has the phase. The store, index and chain
  // writes all follow the appends above because they look the group up in the app.
  molecule_local_of(app, group).phase = 1;
  store_molecule_local(app, group);
  write_molecule_index(app, group);
  persist_molecule_chains(app, group);
  logging::info("MOLECULE: atom \"{}\" ({}) founded \u2014 {} history",
                {LogValue::of_text(title), hex4(group), LogValue::of_text(from_genesis ? "from-genesis" : "from-join")});
  open_founded_group(app);
}

}  // namespace qorvat::ui
