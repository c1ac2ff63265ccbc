/*
 * Mints a group's next era in two steps. The first derives the new keys from the current ones plus
 * a fresh secret and posts a job that seals the secret to the other standing devices. The second
 * takes the job's result, queues one row per wrap, sends a joiner its own wraps, and installs the
 * new era as pending. The chains may change while the job runs, so the second step starts by
 * checking that the era is still the one the mint began from. A cadence trigger starts the same
 * path, but only on the member that comes first among the standing ones.
 */
#include "qorvat/ui/qorvat_app/molecules/era_mint.hpp"

#include <algorithm>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "primitives/random.hpp"
#include "qorvat/crypto/clutch/era_exchange.hpp"
#include "qorvat/groups/era_wraps.hpp"
#include "qorvat/groups/group_ops.hpp"
#include "qorvat/groups/molecule_index.hpp"
#include "qorvat/groups/record_messages.hpp"
#include "qorvat/groups/standing.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/ui/qorvat_app/era/era_jobs.hpp"
#include "qorvat/ui/qorvat_app/era/era_rows.hpp"
#include "qorvat/ui/qorvat_app/messaging/lookups.hpp"
#include "qorvat/ui/qorvat_app/molecule_state.hpp"
#include "qorvat/ui/qorvat_app/molecules/friend_frames.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::ui {
namespace {

using logging::LogValue;
using types::Id32;

LogValue mint_hex(const Id32& id) { return LogValue::of_text(base::to_hex(base::ByteView(id).first(4))); }

// A standing member device's bundle as the worker seals to it.
struct MintTarget {
  Id32 device{};
  // Digest of the public keys below. It travels in the wrap, and the recipient passes it back in
  // when opening.
  Id32 digest{};
  types::EraKeyMaterial keys;
  std::uint8_t set = 0;
};

// Needs a wrap that was sealed, and moves the sealed bytes out of it, so each wrap can make only
// one row.
QueuedGroupSend wrap_row(const QorvatApp& app, const MintSealed& m, InsideWrap& w) {
  QueuedGroupSend s;
  s.message.era_keys = era::package_keys(w.wrap->kem);
  conversation::GroupBlock block;
  block.sender = m.sender;
  block.wrap = conversation::GroupWrap{.recipient = w.device,
                                       .bundle = w.digest,
                                       .era = m.next,
                                       .lineage = m.lineage,
                                       .nonce = m.salt,
                                       .wrapped = std::move(w.wrap->sealed)};
  s.message.group = std::move(block);
  s.group_token = m.group;
  s.create_row = true;
  s.control_kind = static_cast<std::uint8_t>(conversation::MoleculeFrameKind::Wrap);
  s.queued_tick = app.tick_count;
  return s;
}

}  // namespace

// Does nothing without the current root and history key, the roster or our own identity. Nothing
// in the app changes here apart from the posted job; the new era reaches the chains in
// `take_mint_sealed`.
void mint_molecule_era(QorvatApp& app, const Id32& group, std::optional<MintJoiner> joiner) {
  const types::FriendshipChains* chains = chains_of_friendship(app, group);
  if (chains == nullptr || !chains->lane_root || !chains->history_key) {
    logging::info("MOLECULE: {} holds no root here \u2014 cannot mint", {mint_hex(group)});
    return;
  }
  const groups::MoleculeRoster* roster = groups::find_roster(std::span<const groups::MoleculeRoster>(app.molecules), group);
  if (roster == nullptr || !app.identity.user_identity_seed) return;
  const std::optional<Id32> party = types::party_id(app.identity, false);
  if (!party) return;
  std::optional<Id32> own_device;
  if (const zemk::DeviceSigner* keys = app.services->device_keys()) own_device = keys->ed25519_public_key();

  MintSealed m;
  m.group = group;
  // Kept so that the result can be checked against the chains later: a mint begun at era 7 carries
  // current 7 and next 8, and is dropped if the group has reached 8 by then.
  m.current = chains->era_index;
  m.next = chains->era_index + 1;
  m.lineage = chains->era_lineage;
  m.sender = *party;
  // One salt serves all wraps inside the group. It enters the transcript below, and each recipient
  // takes it from its wrap's nonce, so a salt per device would give every device different keys.
  primitives::random_bytes(m.salt);
  base::Secret<32> fresh;
  primitives::random_bytes(fresh.span());
  const Id32 token = types::molecule_token_key(group);
  // Both key material arguments are left empty, as they are in `on_era_wrap_frame`. The two calls
  // must stay alike, or the members derive other keys than the minter.
  const Id32 transcript =
      crypto::clutch::era_transcript_hash(token, m.next, m.salt, types::kEraFullSet, types::EraKeyMaterial{}, types::EraKeyMaterial{});
  types::EraKeys keys =
      crypto::clutch::derive_era_keys(group, m.next, chains->lane_root->span(), chains->history_key, fresh.span(), transcript);
  m.lane_root = keys.lane_root;
  m.history_key = keys.history_key;

  std::vector<MintTarget> targets;
  for (const groups::BundleRecord* b : groups::standing_member_bundles(roster->records)) {
    // This device has just derived the keys itself and needs no wrap.
    if (own_device && *own_device == b->b_device) continue;
    types::EraKeyMaterial public_keys = groups::bundle_public_keys(*b);
    const Id32 digest = groups::molecule_bundle_digest(public_keys);
    targets.push_back(MintTarget{b->b_device, digest, std::move(public_keys), b->b_set});
  }
  std::vector<groups::BundleRecord> joiner_bundles;
  if (joiner && joiner->contact < app.contacts.size()) {
    // The joiner is kept by id, not by index, because the contact list may change before the
    // result comes back.
    m.joiner = app.contacts[joiner->contact].id;
    joiner_bundles = std::move(joiner->bundles);
    m.joiner_records = std::move(joiner->records);
  }
  // The sealing is the slow part: ML-KEM and HQC encapsulations per bundle.
  post_molecule_job(app, [m = std::move(m), fresh, targets = std::move(targets),
                          joiner_bundles = std::move(joiner_bundles)]() mutable -> MoleculeJobResult {
    // Works only on values moved or copied into the job, never on the app. Members get just the
    // fresh secret: they hold the current root and history key and derive the rest themselves.
    for (const MintTarget& t : targets) {
      m.inside.push_back(InsideWrap{t.device, t.digest,
                                    groups::seal_molecule_wrap(t.keys, t.set, t.device, m.next, m.salt, fresh.span())});
    }
    if (!joiner_bundles.empty()) {
      // A joiner holds no earlier root to derive from, so it gets the finished keys: bytes 0 to 31
      // are the lane root, bytes 32 to 63 the history key.
      base::SecretBytes whole(64);
      std::ranges::copy(m.lane_root.span(), whole.begin());
      std::ranges::copy(m.history_key.span(), whole.begin() + 32);
      for (groups::BundleRecord& b : joiner_bundles) {
        JoinerWrap w{std::move(b), {}, std::nullopt};
        // These wraps may each have their own salt, since the joiner derives nothing from it.
        primitives::random_bytes(w.salt);
        w.wrap = groups::seal_molecule_wrap(groups::bundle_public_keys(w.bundle), w.bundle.b_set, w.bundle.b_device,
                                            m.next, w.salt, whole);
        m.to_joiner.push_back(std::move(w));
      }
    }
    return std::move(m);
  });
}

void take_mint_sealed(QorvatApp& app, MintSealed m) {
  types::FriendshipChains* chains = chains_of_friendship(app, m.group);
  // The wraps fit only the root they were derived from. Once the era has changed, sending them or
  // installing the keys would put members on different eras.
  if (chains == nullptr || !chains->lane_root || chains->era_index != m.current) {
    logging::info("MOLECULE: mint {} era {} \u2014 the group moved on before its wraps were sealed; dropped",
                  {mint_hex(m.group), LogValue::of_unsigned(m.next)});
    return;
  }
  std::size_t inside = 0;
  for (InsideWrap& w : m.inside) {
    // A wrap that failed to seal is skipped and the mint goes on; that device gets no row from
    // this pass.
    if (!w.wrap) {
      logging::info("MOLECULE: mint {} era {} \u2014 wrap to {} failed to seal",
                    {mint_hex(m.group), LogValue::of_unsigned(m.next), mint_hex(w.device)});
      continue;
    }
    app.queued_group_sends.push_back(wrap_row(app, m, w));
    ++inside;
  }
  const std::size_t to_joiner = m.to_joiner.size();
  // If the contact is gone by now, its wraps are not sent, but the era is still installed for the
  // members.
  const std::optional<std::size_t> joiner = m.joiner ? era::contact_index_by_id(app, *m.joiner) : std::nullopt;
  for (JoinerWrap& w : m.to_joiner) {
    if (!w.wrap) {
      logging::info("MOLECULE: wrap to {} failed to seal", {mint_hex(w.bundle.b_device)});
    } else if (joiner) {
      send_sealed_wrap(app, *joiner, m.sender, w.bundle, m.next, m.lineage, w.salt, std::move(*w.wrap), m.joiner_records);
    }
  }
  types::PendingEra pending;
  pending.index = m.next;
  // The new root is set as pending beside the current one, and `era_index` is not touched here.
  pending.root = m.lane_root;
  pending.tag = types::era_tag_of_key(m.lane_root.span());
  pending.history_key = m.history_key;
  (void)types::set_pending_era(*chains, std::move(pending), app.clock());
  // Comes after the pending era is set, so the stored chains include it.
  persist_molecule_chains(app, m.group);
  logging::info(
      "MOLECULE: minted era {} for {} \u2014 {} wrap(s) inside, {} to a joiner; pending until the first wrap ACKs",
      {LogValue::of_unsigned(m.next), mint_hex(m.group), LogValue::of_unsigned(inside), LogValue::of_unsigned(to_joiner)});
}

void on_group_cadence(QorvatApp& app, const Id32& group) {
  if (!app.identity.user_identity_seed) return;
  const groups::MoleculeRoster* roster = groups::find_roster(std::span<const groups::MoleculeRoster>(app.molecules), group);
  if (roster == nullptr) return;
  const std::vector<Id32> standing = groups::chain_ids_matching(roster->records);
  // Only the first standing member goes on, so that members reaching the cadence together do not
  // each mint an era. Without a party id of our own the comparison is unequal too, and the call
  // ends.
  if (standing.empty() || standing.front() != types::party_id(app.identity, false)) return;
  logging::info("MOLECULE: cadence reached in {} \u2014 minting the next era", {mint_hex(group)});
  mint_molecule_era(app, group);
}

}  // namespace qorvat::ui
