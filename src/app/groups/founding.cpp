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
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/log_ids.hpp"
#include "qorvat/app/groups/molecule_state.hpp"
#include "qorvat/app/groups/group_actions.hpp"
#include "qorvat/app/groups/group_ops.hpp"
#include "qorvat/app/groups/molecule_jobs.hpp"
#include "qorvat/app/groups/roster_trust.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/settings/settings_keys.hpp"
#include "qorvat/app/settings/settings_apply.hpp"

namespace qorvat::app {
namespace {

using groups::Id32;
using logging::LogValue;

// Founds a group in two steps around a posted job. found_molecule draws the secrets, keeps them in
// a FoundingDraft in app.foundings and posts the generation of the bundle's key pairs.
// finish_founding finds the draft again by group id, signs the first records, builds the chains
// from the draft's secrets, and adds friendship, conversation and roster under that one id before
// saving. The draft stays listed in between, which blocks a second founding until the result is
// back.
constexpr std::string_view kFoundMoleculeTag = "QORVAT_MOLECULE_v";
constexpr std::string_view kFoundLineageTag = "QORVAT_ERA_LINEAGE_v";

// BLAKE3 of the tag, the version byte 1 and the 32 bytes; the input is wiped.
Id32 founding_hash(std::string_view tag, std::span<const std::uint8_t, 32> bytes) {
  // For kFoundMoleculeTag, 17 characters long, the buffer is 17 + 1 + 32 = 50 bytes: the version
  // byte sits at index 17 and the hashed bytes start at 18.
  base::SecretBytes input(tag.size() + 1 + 32);
  std::ranges::copy(tag, input.begin());
  input[tag.size()] = 0x01;
  std::ranges::copy(bytes, input.begin() + static_cast<std::ptrdiff_t>(tag.size() + 1));
  return primitives::blake3(input);
}

// Reads the lowest bit of the setting, so 3 counts as on and 2 as off. A setting that is absent or
// not a number counts as off.
bool founds_from_genesis(const AppState& app) {
  const qxd::QxdType* value = setting_value(loaded_settings(app), settings_key::history_from_genesis);
  if (value == nullptr) return false;
  const auto bits = value->as_u64();
  return bits && (*bits & 1) != 0;
}

}  // namespace

// Every early return comes before the draft is stored and the job posted, so a refused founding
// leaves nothing to undo.
void found_molecule(AppState& app, std::string_view typed) {
  const std::string title(base::trim_white_space(typed));
  if (title.empty()) return;
  const bool from_genesis = founds_from_genesis(app);
  const zemk::DeviceSigner* keys = app.services->device_keys();
  if (!app.identity.user_identity_seed || keys == nullptr) return;
  const std::optional<Id32> party = types::party_id(app.identity, false);
  if (!party) return;
  // One founding at a time: its conversation opens when it is made.
  if (!app.foundings.empty()) return;

  // Title, name, party and the history choice are fixed here; settings changed while the job runs
  // don't alter this founding.
  FoundingDraft draft;
  draft.title = title;
  draft.from_genesis = from_genesis;
  draft.name = profile_name_setting(loaded_settings(app));
  draft.party = *party;
  // The seed is not kept in the draft. It lives on only through its hash, which is the group's id.
  base::Secret<32> seed;
  primitives::random_bytes(seed.span());
  primitives::random_bytes(draft.lane_root.span());
  primitives::random_bytes(draft.history_key.span());
  draft.group = founding_hash(kFoundMoleculeTag, seed.span());
  draft.osc = network::process_time_base().now_ticks();
  // Copied before the draft is moved away, since the job needs it to name its result.
  const Id32 group = draft.group;
  app.foundings.push_back(std::move(draft));
  // The post-quantum key pairs of the founder's bundle take the worker.
  post_molecule_job(app, [group]() -> MoleculeJobResult {
    // The job captures just the id and touches no app state; the id leads the result back to its
    // draft.
    return BundleMaterial{group, 0, crypto::clutch::generate_era_ephemerals(0, 0), BundleUse::found};
  });
}

void finish_founding(AppState& app, BundleMaterial made) {
  // A result whose draft is gone is dropped.
  const auto at = std::ranges::find(app.foundings, made.group, &FoundingDraft::group);
  if (at == app.foundings.end()) return;
  const FoundingDraft draft = std::move(*at);
  // Removed before the identity checks below, so a founding that fails them still makes room for
  // the next one.
  app.foundings.erase(at);
  const zemk::DeviceSigner* keys = app.services->device_keys();
  // The keys or the identity may have changed while the job ran. The records must be signed for
  // the party that started the founding, so any difference ends it here.
  if (!app.identity.user_identity_seed || keys == nullptr || types::party_id(app.identity, false) != draft.party) return;
  const primitives::Ed25519KeyPair& device = keys->ed25519();
  const Id32& party = draft.party;
  const Id32& group = draft.group;
  const std::int64_t osc = draft.osc;

  // Built with an empty signature; the next line signs the message made from the record once its
  // other fields are set. Genesis, member and vouch share the draft's time, while the bundle below
  // takes a fresh one.
  groups::GenesisRecord genesis{group, party, osc, draft.from_genesis, draft.title, {}, device.public_key()};
  genesis.gen_sig = groups::sign_record_message(device, groups::genesis_record_message(genesis));
  groups::MemberRecord member = groups::make_member_record(party, identity_handle_proof(app).value_or(Id32{}), draft.name,
                                                           Id32{}, party, device, osc);
  // The founder is both voucher and subject, as there is no other member yet.
  groups::VouchRecord vouch = groups::make_vouch_record(party, party, device, osc);
  const Id32 lineage = founding_hash(kFoundLineageTag, draft.lane_root.span());

  const types::EraEphemeral& material = made.material;
  groups::BundleRecord bundle =
      groups::make_bundle_record(party, 0, material, device, network::process_time_base().now_ticks());

  groups::RosterRecords records;
  records.genesis = std::move(genesis);
  records.insert_member(std::move(member));
  records.insert_vouch(std::move(vouch));
  records.insert_bundle(std::move(bundle));

  // The records must be complete by now, because the chain ids are worked out from them.
  types::FriendshipChains chains = groups::new_molecule(group, groups::chain_ids_matching(records), draft.lane_root,
                                                        draft.history_key, 0, lineage, osc);
  // The same 0 was given to the bundle record above. Public and secret halves must carry the same
  // bundle number, as wrap_to_open picks secrets by the bundle a wrap names.
  types::push_kem_set(chains, groups::make_bundle_secrets(material, 0));
  app.friendships.emplace_back(group, std::move(chains));

  std::vector<Id32> participants = groups::chain_ids_matching(records);
  // unique removes only neighbouring duplicates, so the list has to be sorted first.
  std::ranges::sort(participants);
  participants.erase(std::ranges::unique(participants).begin(), participants.end());
  app.conversations.push_back(groups::new_group_conversation(group, std::move(participants)));
  // The records are moved away here, after the last use of them for chain ids.
  app.molecules.push_back(groups::MoleculeRoster{group, std::move(records), {}});

  molecule_local_of(app, group).phase = 1;
  store_molecule_local(app, group);
  write_molecule_index(app, group);
  persist_molecule_chains(app, group);
  logging::info("MOLECULE: atom \"{}\" ({}) founded \u2014 {} history",
                {LogValue::of_text(draft.title), hex4(group),
                 LogValue::of_text(draft.from_genesis ? "from-genesis" : "from-join")});
  // The index means the roster pushed above, so nothing may be added to or removed from
  // app.molecules in between.
  tell_screens(app.screen_signals.group_founded, app.molecules.size() - 1);
  app.needs_redraw = true;
}

}  // namespace qorvat::app
