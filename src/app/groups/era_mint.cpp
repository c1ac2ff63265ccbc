/*
 * Makes the next era's keys for a group, or serves the era in force to a joiner, and seals them to
 * each device's bundle. Work runs in two halves: start_mint() and start_serve() check the app's
 * state and post the sealing as a job, and take_mint_sealed() takes the result back, checks the
 * state again because it may have moved, and sends the wraps. A request that comes while an
 * earlier era is unsettled goes to app.held_mints, and resume_held_mints() starts it later. In
 * between, app.mint_jobs marks the groups being sealed.
 */
#include "qorvat/app/groups/era_mint.hpp"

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
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/types/era_rotation.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/types/contact_lookup.hpp"
#include "qorvat/app/eras/era_rows.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/groups/molecule_state.hpp"
#include "qorvat/app/groups/era_ties.hpp"
#include "qorvat/app/groups/era_wrap_intake.hpp"
#include "qorvat/app/groups/friend_frames.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/fleet/sibling_devices.hpp"
#include "qorvat/app/network_events/handlers/chat_arms.hpp"

namespace qorvat::app {
namespace {

using logging::LogValue;
using types::Id32;

// Shortens an id to its first four bytes, eight hex digits, for the log.
LogValue mint_hex(const Id32& id) { return LogValue::of_text(base::to_hex(base::ByteView(id).first(4))); }

// A standing member device's bundle as the worker seals to it.
struct MintTarget {
  // Holds copies of what sealing needs, so the job does not reach into the roster while the app
  // goes on changing it. The digest tells the receiving device which of its bundles the wrap was
  // sealed to.
  Id32 device{};
  Id32 digest{};
  types::EraKeyMaterial keys;
  std::uint8_t set = 0;
};

// On the worker: the next era whole (its lane root and history key) sealed
// to each of a joiner's bundles.
void seal_era_to_joiner(MintSealed& m, std::vector<groups::BundleRecord>& bundles) {
  // Bytes 0 to 31 are the lane root and 32 to 63 the history key. A joiner lacks the era before,
  // so it cannot derive these from a fresh secret as the members do and gets the results
  // themselves.
  base::SecretBytes whole(64);
  std::ranges::copy(m.lane_root.span(), whole.begin());
  std::ranges::copy(m.history_key.span(), whole.begin() + 32);
  for (groups::BundleRecord& b : bundles) {
    // The bundle moves into the wrap first, so the sealing below reads it from there. Each joiner
    // wrap has a salt of its own, unlike the wraps to members, which share the mint's salt.
    JoinerWrap w{std::move(b), {}, std::nullopt};
    primitives::random_bytes(w.salt);
    w.wrap = groups::seal_molecule_wrap(groups::bundle_public_keys(w.bundle), w.bundle.b_set, w.bundle.b_device,
                                        m.next, w.salt, whole);
    m.to_joiner.push_back(std::move(w));
  }
}

// Builds the queued control message that carries one member device's wrap. The caller must have
// checked that the wrap was sealed; its sealed bytes are moved out here, so it cannot be used for
// a second row.
QueuedGroupSend wrap_row(const AppState& app, const MintSealed& m, InsideWrap& w) {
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
  // wraps_queued() recognises the group's unsent wraps by this kind.
  s.control_kind = static_cast<std::uint8_t>(conversation::MoleculeFrameKind::Wrap);
  s.queued_tick = app.tick_count;
  return s;
}

// True from the posting of a group's sealing job until take_mint_sealed() removes the mark.
bool mint_on_worker(const AppState& app, const Id32& group) {
  return std::ranges::find(app.mint_jobs, group) != app.mint_jobs.end();
}

bool held_for(const AppState& app, const Id32& group) {
  return std::ranges::find(app.held_mints, group, &HeldMint::group) != app.held_mints.end();
}

// Looks at the group's wrap messages alone, so ordinary queued messages do not hold up an era.
bool wraps_queued(const AppState& app, const Id32& group) {
  return std::ranges::any_of(app.queued_group_sends, [&](const QueuedGroupSend& s) {
    return s.group_token == group && s.control_kind == static_cast<std::uint8_t>(conversation::MoleculeFrameKind::Wrap);
  });
}

// Our own pending era that went to members alone: they hold it as pending,
// so a new mint may take its place.
bool pending_replaceable(const AppState& app, const Id32& group, const types::FriendshipChains& chains) {
  // Comparing the roots makes sure that the pending era is the one minted here and not another
  // device's. An era that also went to a joiner whole does not qualify, since that joiner may
  // already hold its keys.
  return chains.pending && std::ranges::any_of(app.own_pending_eras, [&](const OwnPendingEra& e) {
           return e.group == group && !e.whole && e.root == chains.pending->root;
         });
}

// Whether the next era (a mint that may `replace` our pending era, or the
// re-serving of the current one) must wait: the era before it is still being
// sealed or a wrap of the group is being opened, or its wraps have not left yet.
bool era_unsettled(AppState& app, const Id32& group, bool replace) {
  // These two cases make even a replacing mint wait, because either job may still change which era
  // is pending.
  if (mint_on_worker(app, group) || era_wrap_opening(app, group)) return true;
  const types::FriendshipChains* chains = chains_of_friendship(app, group);
  // With nothing pending, the era in force is the settled one.
  if (chains == nullptr || !chains->pending) return false;
  if (replace && pending_replaceable(app, group, *chains)) return false;
  // A pending era whose wraps have left the queue no longer blocks; settle_pending_era() then cuts
  // over to it before the next one is built.
  return wraps_queued(app, group);
}

// Cuts the group over to its pending era, unless a mint may replace it.
void settle_pending_era(AppState& app, const Id32& group, bool replace) {
  types::FriendshipChains* chains = chains_of_friendship(app, group);
  if (chains == nullptr || !chains->pending || !chains->lane_root) return;
  // A replaceable era stays pending, so the new mint derives from the era in force and takes the
  // same number.
  if (replace && pending_replaceable(app, group, *chains)) return;
  const std::size_t pendings = chains->pending_rows.size();
  const auto cut = types::rotate_era(*chains, network::process_time_base(), app.clock());
  if (!cut) return;
  logging::info(
      "MOLECULE: era cut over {} \u2192 {} in {} before the next era goes out \u2014 {} pending(s) re-serve on the "
      "fresh lane",
      {LogValue::of_text(era_tag_text(cut->retired_tag)), LogValue::of_text(era_tag_text(cut->current_tag)),
       mint_hex(group), LogValue::of_unsigned(pendings)});
  // The rotation reports the records it dropped, and they are queued again so that the cut does
  // not lose them.
  requeue_dropped_records(app, group, cut->dropped);
  // Once the era is in force, it must no longer be found as one of our pending eras.
  std::erase_if(app.own_pending_eras, [&](const OwnPendingEra& e) { return e.group == group; });
  save_molecule_state(app, group);
}

// Stores a request until the era before it settles. The joiner is kept by contact id and not by
// index, because the contact list may change before the request resumes.
void hold_mint(AppState& app, const Id32& group, std::optional<MintJoiner> joiner, bool serve_current) {
  HeldMint held;
  held.group = group;
  held.serve_current = serve_current;
  if (joiner && joiner->contact < app.contacts.size()) {
    held.joiner = app.contacts[joiner->contact].id;
    held.bundles = std::move(joiner->bundles);
    held.records = std::move(joiner->records);
  }
  // One held mint re-keys away from every member who stopped standing.
  if (!held.joiner && std::ranges::any_of(app.held_mints, [&](const HeldMint& h) { return h.group == group && !h.joiner; })) {
    return;
  }
  logging::info("MOLECULE: next era of {} held \u2014 the era before it has not settled here yet", {mint_hex(group)});
  app.held_mints.push_back(std::move(held));
}

// Answers a joiner with the era in force, without making a new one. `behind_held` is true for a
// fresh request, which must queue behind those already held for the group, and false from
// resume_held_mints(), which keeps that order itself.
void start_serve(AppState& app, const Id32& group, MintJoiner joiner, bool behind_held) {
  // Passes no replacing: a joiner has to be given a settled era, so our own pending era is waited
  // for as well.
  if ((behind_held && held_for(app, group)) || era_unsettled(app, group, false)) {
    hold_mint(app, group, std::move(joiner), true);
    return;
  }
  settle_pending_era(app, group, false);
  // Looked up after the cut-over, so that the root and index read below are those of the era now
  // in force.
  const types::FriendshipChains* chains = chains_of_friendship(app, group);
  if (chains == nullptr || !chains->lane_root || !chains->history_key) {
    logging::info("MOLECULE: {} holds no root here \u2014 cannot answer the join", {mint_hex(group)});
    return;
  }
  if (joiner.contact >= app.contacts.size()) return;
  const std::optional<Id32> party = types::party_id(app.identity, app.contacts[joiner.contact].sibling);
  if (!party) return;
  MintSealed m;
  m.group = group;
  // Both numbers are the era in force, as nothing new is minted: in era 4 the wraps name era 4.
  m.current = chains->era_index;
  m.next = chains->era_index;
  // The keys are copied into the job's own data, so the worker does not read the app's chains.
  m.lane_root = *chains->lane_root;
  m.history_key = *chains->history_key;
  m.lineage = chains->era_lineage;
  m.sender = *party;
  m.joiner = app.contacts[joiner.contact].id;
  m.joiner_records = std::move(joiner.records);
  m.serve_current = true;
  // A seal per bundle: on the seal worker, the wraps sent once taken back.
  app.mint_jobs.push_back(group);
  post_molecule_job(app, [m = std::move(m), bundles = std::move(joiner.bundles)]() mutable -> MoleculeJobResult {
    seal_era_to_joiner(m, bundles);
    return std::move(m);
  });
}

// The answer's wraps go out from the era they were sealed in, and only while
// it is still in force; otherwise the answer is held to start from the era
// now held.
void take_serve_sealed(AppState& app, MintSealed& m) {
  const types::FriendshipChains* chains = chains_of_friendship(app, m.group);
  // Written down as a request before anything is sent. It is either held again at once or kept
  // with the served era.
  HeldMint answer{.group = m.group, .joiner = m.joiner, .records = m.joiner_records, .serve_current = true};
  for (const JoinerWrap& w : m.to_joiner) answer.bundles.push_back(w.bundle);
  // The root is compared as well as the number, because two devices can mint different eras with
  // the same number.
  if (chains == nullptr || !chains->lane_root || chains->era_index != m.current || *chains->lane_root != m.lane_root) {
    logging::info("MOLECULE: answer for {} era {} \u2014 the group moved on before its wraps were sealed; held again",
                  {mint_hex(m.group), LogValue::of_unsigned(m.current)});
    // Without a root there is nothing left to answer from, and the request ends here.
    if (chains != nullptr && chains->lane_root) app.held_mints.push_back(std::move(answer));
    return;
  }
  // Looked up again by id, since the contact may have moved in the list or gone while the wraps
  // were being sealed.
  const std::optional<std::size_t> joiner = m.joiner ? types::contact_index_by_id(app.contacts, *m.joiner) : std::nullopt;
  if (!joiner) {
    logging::info("MOLECULE: held answer for {} dropped \u2014 the joiner is no longer a contact", {mint_hex(m.group)});
    return;
  }
  for (JoinerWrap& w : m.to_joiner) {
    if (!w.wrap) {
      logging::info("MOLECULE: wrap to {} failed to seal", {mint_hex(w.bundle.b_device)});
      // One failed seal costs that bundle its wrap; the joiner's other devices still get theirs.
      continue;
    }
    send_sealed_wrap(app, *joiner, m.sender, w.bundle, m.current, m.lineage, w.salt, std::move(*w.wrap),
                     m.joiner_records);
  }
  // Forgets answers given from the group's earlier roots. Several answers from the present root
  // can stand side by side, one for each joiner served.
  std::erase_if(app.eras_served_whole, [&](const ServedEra& e) { return e.group == m.group && e.root != m.lane_root; });
  app.eras_served_whole.push_back(ServedEra{m.group, m.lane_root, std::move(answer)});
}

void start_mint(AppState& app, const Id32& group, std::optional<MintJoiner> joiner, bool behind_held);

// A dropped mint's joiner still waits for its keys: minted again from the era now held.
void hold_joiner_again(AppState& app, MintSealed& m) {
  // A mint without a joiner needs no second try from here, because this request exists for the
  // joiner's bundles. They are moved out of the result, so the caller must return without using it
  // further.
  if (!m.joiner || m.to_joiner.empty()) return;
  HeldMint again;
  again.group = m.group;
  again.joiner = m.joiner;
  for (JoinerWrap& w : m.to_joiner) again.bundles.push_back(std::move(w.bundle));
  again.records = std::move(m.joiner_records);
  logging::info("MOLECULE: next era of {} held \u2014 the era before it has not settled here yet", {mint_hex(m.group)});
  app.held_mints.push_back(std::move(again));
}

}  // namespace

// A new request lines up behind whatever is already held for the group, so requests for one group
// start in the order they came.
void mint_molecule_era(AppState& app, const Id32& group, std::optional<MintJoiner> joiner) {
  start_mint(app, group, std::move(joiner), true);
}

// Goes behind held requests too; otherwise an answer could overtake a mint that was asked for
// earlier.
void serve_molecule_era(AppState& app, const Id32& group, MintJoiner joiner) {
  start_serve(app, group, std::move(joiner), true);
}

void resume_held_mints(AppState& app) {
  if (app.held_mints.empty()) return;
  // The list is taken out first because start_serve() and start_mint() can append to
  // app.held_mints while this loop runs.
  std::vector<HeldMint> held = std::move(app.held_mints);
  app.held_mints.clear();
  std::vector<Id32> waiting;  // groups whose earlier entry is still held
  for (HeldMint& h : held) {
    // With [G mint, H serve, G serve] held and G unsettled, both G entries go back in their order
    // and H starts. If G is settled, its mint starts and marks the group busy, so the serve behind
    // it waits for a later call.
    if (std::ranges::find(waiting, h.group) != waiting.end() || era_unsettled(app, h.group, !h.serve_current)) {
      waiting.push_back(h.group);
      app.held_mints.push_back(std::move(h));
      continue;
    }
    std::optional<MintJoiner> joiner;
    if (h.joiner) {
      // Turns the stored id back into an index that is valid now; a joiner who is no longer a
      // contact drops just this entry.
      const std::optional<std::size_t> contact = types::contact_index_by_id(app.contacts, *h.joiner);
      if (!contact) {
        logging::info("MOLECULE: held answer for {} dropped \u2014 the joiner is no longer a contact", {mint_hex(h.group)});
        continue;
      }
      joiner = MintJoiner{*contact, std::move(h.bundles), std::move(h.records)};
    }
    if (h.serve_current && joiner) {
      // False here, since the entry's turn was decided above and entries put back must not hold it
      // a second time.
      start_serve(app, h.group, std::move(*joiner), false);
    } else {
      start_mint(app, h.group, std::move(joiner), false);
    }
  }
}

namespace {

// Derives the group's next era from the one in force and posts the sealing. Nothing in the chains
// changes yet; the era becomes pending in take_mint_sealed(), so a result dropped there leaves the
// group as it was.
void start_mint(AppState& app, const Id32& group, std::optional<MintJoiner> joiner, bool behind_held) {
  // Checked before the request can be held: without a root and a history key there is no era to
  // derive from.
  if (const types::FriendshipChains* held = chains_of_friendship(app, group);
      held == nullptr || !held->lane_root || !held->history_key) {
    logging::info("MOLECULE: {} holds no root here \u2014 cannot mint", {mint_hex(group)});
    return;
  }
  const groups::MoleculeRoster* roster = groups::find_roster(std::span<const groups::MoleculeRoster>(app.molecules), group);
  if (roster == nullptr || !app.identity.user_identity_seed) return;
  const std::optional<Id32> party = types::party_id(app.identity, false);
  if (!party) return;
  // As a mint may replace our own pending era, such an era does not count as unsettled here.
  if ((behind_held && held_for(app, group)) || era_unsettled(app, group, true)) {
    hold_mint(app, group, std::move(joiner), false);
    return;
  }
  settle_pending_era(app, group, true);
  // Both pointers are fetched again because settling may have rotated and saved the group's state.
  const types::FriendshipChains* chains = chains_of_friendship(app, group);
  roster = groups::find_roster(std::span<const groups::MoleculeRoster>(app.molecules), group);
  if (chains == nullptr || roster == nullptr) return;
  const std::optional<Id32> own_device = own_device_key(app);

  MintSealed m;
  m.group = group;
  m.current = chains->era_index;
  // With era 4 in force the mint makes era 5. If a replaceable era 5 is pending, the new one takes
  // that number too.
  m.next = chains->era_index + 1;
  m.lineage = chains->era_lineage;
  m.sender = *party;
  // One salt serves every wrap to the members. It also enters the transcript below, so each of
  // them needs this value to derive the same keys.
  primitives::random_bytes(m.salt);
  // This secret is what the members' wraps carry. It gives the new keys only together with the
  // lane root and history key of the era in force, which members hold already.
  base::Secret<32> fresh;
  primitives::random_bytes(fresh.span());
  const Id32 token = types::molecule_token_key(group);
  // Both key material arguments are empty: no exchange between two parties takes place, so the
  // transcript binds the group's token, the era number and the salt.
  const Id32 transcript =
      crypto::clutch::era_transcript_hash(token, m.next, m.salt, types::kEraFullSet, types::EraKeyMaterial{}, types::EraKeyMaterial{});
  types::EraKeys keys =
      crypto::clutch::derive_era_keys(group, m.next, chains->lane_root->span(), chains->history_key, fresh.span(), transcript);
  m.lane_root = keys.lane_root;
  m.history_key = keys.history_key;

  std::vector<MintTarget> targets;
  for (const groups::BundleRecord* b : groups::standing_member_bundles(roster->records)) {
    // This device made the era and needs no wrap. The user's other devices are not skipped and get
    // theirs like any member's.
    if (own_device && *own_device == b->b_device) continue;
    types::EraKeyMaterial public_keys = groups::bundle_public_keys(*b);
    // Taken before the keys are moved into the target below.
    const Id32 digest = groups::molecule_bundle_digest(public_keys);
    targets.push_back(MintTarget{b->b_device, digest, std::move(public_keys), b->b_set});
  }
  std::vector<groups::BundleRecord> joiner_bundles;
  // From here on the joiner is known by contact id, because the index may be out of date when the
  // result comes back.
  if (joiner && joiner->contact < app.contacts.size()) {
    m.joiner = app.contacts[joiner->contact].id;
    joiner_bundles = std::move(joiner->bundles);
    m.joiner_records = std::move(joiner->records);
  }
  // The sealing is the slow part: ML-KEM and HQC encapsulations per bundle.
  app.mint_jobs.push_back(group);
  // The job owns everything it reads, including a copy of the fresh secret, and hands the wraps
  // back as its result without touching the app.
  post_molecule_job(app, [m = std::move(m), fresh, targets = std::move(targets),
                          joiner_bundles = std::move(joiner_bundles)]() mutable -> MoleculeJobResult {
    // Members get the 32-byte secret to derive from, while the joiner's bundles get the finished
    // keys. A wrap that fails to seal stays in the list empty and is sorted out when the result is
    // taken.
    for (const MintTarget& t : targets) {
      m.inside.push_back(InsideWrap{t.device, t.digest,
                                    groups::seal_molecule_wrap(t.keys, t.set, t.device, m.next, m.salt, fresh.span())});
    }
    seal_era_to_joiner(m, joiner_bundles);
    return std::move(m);
  });
}

}  // namespace

// Takes back the result of either kind of job and decides whether it still fits the group. A mint
// that fits is sent and recorded as the pending era; one that does not is dropped, with its
// joiner's request held again while the group still has a root.
void take_mint_sealed(AppState& app, MintSealed m) {
  // Cleared before any return: a mark left behind would make every later request for the group
  // wait without end. One entry goes for each result.
  if (const auto at = std::ranges::find(app.mint_jobs, m.group); at != app.mint_jobs.end()) app.mint_jobs.erase(at);
  // Left while it was sealed: the era would be one the others take from a
  // device no longer among them.
  const groups::MoleculeRoster* roster =
      groups::find_roster(std::span<const groups::MoleculeRoster>(app.molecules), m.group);
  if (roster == nullptr || !groups::is_standing(roster->records, m.sender)) {
    logging::info("MOLECULE: mint {} era {} \u2014 we left the group before its wraps were sealed; dropped",
                  {mint_hex(m.group), LogValue::of_unsigned(m.next)});
    return;
  }
  // An answer from the era in force shares the standing check above, but none of the steps that
  // set a new pending era.
  if (m.serve_current) {
    take_serve_sealed(app, m);
    return;
  }
  types::FriendshipChains* chains = chains_of_friendship(app, m.group);
  // The new keys derive from era m.current, so members who have moved past it could not arrive at
  // them. The joiner's bundles are kept for a new mint if a root remains.
  if (chains == nullptr || !chains->lane_root || chains->era_index != m.current) {
    logging::info("MOLECULE: mint {} era {} \u2014 the group moved on before its wraps were sealed; dropped",
                  {mint_hex(m.group), LogValue::of_unsigned(m.next)});
    if (chains != nullptr && chains->lane_root) hold_joiner_again(app, m);
    return;
  }
  const std::optional<Id32> own_device = own_device_key(app);
  if (chains->pending && chains->pending->index == m.next && !pending_replaceable(app, m.group, *chains)) {
    // Another device's era of this number came in while ours was sealed.
    const std::optional<Id32> held = era_minter(app, m.group, m.next, chains->pending->tag);
    // Every device has to settle on the same one of two eras with equal numbers, so the choice
    // goes by the minting devices and not by arrival. If the other era is not kept, ours goes on
    // and takes its place as pending.
    if (!incoming_era_kept(held, own_device, false)) {
      logging::info("MOLECULE: mint {} era {} \u2014 the era of that number minted by {} is kept; ours is dropped",
                    {mint_hex(m.group), LogValue::of_unsigned(m.next),
                     held ? mint_hex(*held) : LogValue::of_text("(unknown)")});
      hold_joiner_again(app, m);
      return;
    }
  }
  std::size_t inside = 0;
  for (InsideWrap& w : m.inside) {
    if (!w.wrap) {
      logging::info("MOLECULE: mint {} era {} \u2014 wrap to {} failed to seal",
                    {mint_hex(m.group), LogValue::of_unsigned(m.next), mint_hex(w.device)});
      continue;
    }
    // Queued wraps make era_unsettled() hold an answer to a joiner until they have left.
    app.queued_group_sends.push_back(wrap_row(app, m, w));
    ++inside;
  }
  const std::size_t to_joiner = m.to_joiner.size();
  const std::optional<std::size_t> joiner = m.joiner ? types::contact_index_by_id(app.contacts, *m.joiner) : std::nullopt;
  // Keeps the joiner's request together with our pending era. It is marked as serving the era in
  // force, so a repeat would hand out existing keys instead of minting once more.
  std::optional<HeldMint> answer;
  if (m.joiner && !m.to_joiner.empty()) {
    answer = HeldMint{.group = m.group, .joiner = m.joiner, .records = m.joiner_records, .serve_current = true};
    for (const JoinerWrap& w : m.to_joiner) answer->bundles.push_back(w.bundle);
  }
  for (JoinerWrap& w : m.to_joiner) {
    // A bundle that failed to seal is logged and passed over. When the joiner is no longer a
    // contact, sealed wraps are not sent either, but the era still goes ahead for the members.
    if (!w.wrap) {
      logging::info("MOLECULE: wrap to {} failed to seal", {mint_hex(w.bundle.b_device)});
    } else if (joiner) {
      send_sealed_wrap(app, *joiner, m.sender, w.bundle, m.next, m.lineage, w.salt, std::move(*w.wrap), m.joiner_records);
    }
  }
  // The era is set beside the one in force, not in its place: the lane root in use stays until a
  // rotation cuts over.
  types::PendingEra pending;
  pending.index = m.next;
  pending.root = m.lane_root;
  pending.tag = types::era_tag_of_key(m.lane_root.span());
  pending.history_key = m.history_key;
  (void)types::set_pending_era(*chains, std::move(pending), app.clock());
  // One own pending era is remembered per group, so an entry for a replaced mint goes first.
  std::erase_if(app.own_pending_eras, [&](const OwnPendingEra& e) { return e.group == m.group; });
  // The third value says that the era went to a joiner whole, which stops pending_replaceable()
  // from letting a later mint take its place.
  app.own_pending_eras.push_back(OwnPendingEra{m.group, m.lane_root, !m.to_joiner.empty(), std::move(answer)});
  // Records this device as the minter under the era's number and tag, which era_minter() is asked
  // for when another era of the same number has to be weighed against it.
  if (own_device) note_era_minter(app, m.group, m.next, types::era_tag_of_key(m.lane_root.span()), *own_device);
  persist_molecule_chains(app, m.group);
  logging::info(
      "MOLECULE: minted era {} for {} \u2014 {} wrap(s) inside, {} to a joiner; pending until the first wrap ACKs",
      {LogValue::of_unsigned(m.next), mint_hex(m.group), LogValue::of_unsigned(inside), LogValue::of_unsigned(to_joiner)});
}

// Mints when the group's cadence comes round, on the member who stands first in the list, so the
// others do not mint rival eras of the same number. An own party id that cannot be had compares
// unequal to the first member, so the function returns.
void on_group_cadence(AppState& app, const Id32& group) {
  if (!app.identity.user_identity_seed) return;
  const groups::MoleculeRoster* roster = groups::find_roster(std::span<const groups::MoleculeRoster>(app.molecules), group);
  if (roster == nullptr) return;
  const std::vector<Id32> standing = groups::chain_ids_matching(roster->records);
  if (standing.empty() || standing.front() != types::party_id(app.identity, false)) return;
  logging::info("MOLECULE: cadence reached in {} \u2014 minting the next era", {mint_hex(group)});
  mint_molecule_era(app, group);
}

}  // namespace qorvat::app
