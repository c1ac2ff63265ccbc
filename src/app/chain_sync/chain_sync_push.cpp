/*
 * Sends the other devices of the fleet the chain lanes that have advanced since the last push.
 * chain_sync_push compares the friendships with the marks kept in the application state, moves
 * those marks, and posts a batch of checkpoints to the seal worker. There build_chain_sync_frames
 * encodes, seals and signs one frame for a checkpoint and sends it to each target. The batch
 * carries what the worker needs, so the worker does not read the application state.
 */
#include <algorithm>
#include <unordered_set>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/attachments/payload_seal.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qorvat/network/wire/frame_signer.hpp"
#include "qorvat/types/chains_codec.hpp"
#include "qxd/orven_time.hpp"
#include "qorvat/types/chain_upkeep.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/reach/contact_reach.hpp"
#include "qorvat/app/fleet/fleet_duties.hpp"
#include "qorvat/app/fleet/fleet_spawners.hpp"
#include "qorvat/app/fleet/sibling_broadcast.hpp"

namespace qorvat::app::sync {

namespace {

using logging::LogValue;

// A friendship whose counter moved: the lanes that moved with their positions
// (none: only the counter moved), and their checkpoint.
struct Moved {
  Id32 friendship{};
  std::uint64_t counter = 0;
  std::vector<std::pair<Id32, std::uint64_t>> lanes;
  std::optional<types::FriendshipChains> checkpoint;
};

bool is_live_sibling(const types::Contact& c) { return c.sibling && !c.locked_out; }

// Friendships with the siblings themselves, which chain_sync_push leaves out of the push.
std::unordered_set<Id32, IdHash> sibling_friendships(const AppState& app) {
  std::unordered_set<Id32, IdHash> ids;
  for (const types::Contact& c : app.contacts) {
    if (is_live_sibling(c) && c.friendship_id) ids.insert(*c.friendship_id);
  }
  return ids;
}

std::optional<Moved> moved_since_push(const AppState& app, const Id32& id, const types::FriendshipChains& chains) {
  const std::uint64_t counter = chains.change_counter;
  const auto pushed = app.chain_sync_pushed.find(id);
  // A friendship never pushed counts as moved once its counter leaves 0. After a push at counter
  // 5, a counter of 5 gives nothing and 6 goes on to the lanes.
  if (pushed != app.chain_sync_pushed.end() ? pushed->second >= counter : counter == 0) return std::nullopt;
  Moved moved{id, counter, {}, std::nullopt};
  // Labels and positions are parallel lists; the shorter one sets the bound, so no index runs past
  // either.
  const std::size_t n = std::min(chains.lane_labels.size(), chains.positions.size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t position = chains.positions[i];
    const auto last = app.chain_sync_lanes.find(LaneKey{id, chains.lane_labels[i]});
    // The same rule for a single lane: last pushed at 7, position 9 is taken and 7 is not, and a
    // lane without a mark is taken once its position is above 0.
    const bool changed = last == app.chain_sync_lanes.end() ? position != 0 : last->second < position;
    if (changed) moved.lanes.emplace_back(chains.lane_labels[i], position);
  }
  if (!moved.lanes.empty()) {
    std::vector<Id32> participants;
    for (const auto& lane : moved.lanes) participants.push_back(lane.first);
    // Carries just the lanes that moved. It is set exactly when lanes is not empty, which
    // chain_sync_push relies on when it takes the value.
    moved.checkpoint = types::lanes_subset(chains, participants);
  }
  return moved;
}

// The lines of a checkpoint left unpushed, by the step that failed.
constexpr std::string_view kEncodeFailed =
    "CHAIN-SYNC CRITICAL: encode failed off-thread: {} \u2014 {} lane(s) for {} unpushed until the lane next advances";
constexpr std::string_view kSealFailed =
    "CHAIN-SYNC CRITICAL: seal failed off-thread: {} \u2014 {} lane(s) for {} unpushed until the lane next advances";
constexpr std::string_view kFrameFailed =
    "CHAIN-SYNC CRITICAL: frame build failed off-thread: {} \u2014 {} lane(s) for {} unpushed until the lane next "
    "advances";

// Logs the friendship by the first four bytes of its id, in hex, together with the number of lanes
// that did not go out.
void unpushed(std::string_view line, std::string error, const ChainSyncCheckpoint& c) {
  logging::info(line, {LogValue::of_text(std::move(error)), LogValue::of_unsigned(c.lanes),
                       LogValue::of_text(base::to_hex(base::ByteView(c.friendship_id).first(4)))});
}

std::optional<base::Bytes> chain_sync_frame(const ChainSyncBatch& batch, const network::wire::FrameSigner& signer,
                                            const ChainSyncCheckpoint& c) {
  auto encoded = types::encode_friendship_chains(c.chains);
  if (!encoded) {
    unpushed(kEncodeFailed, std::move(encoded.error()), c);
    return std::nullopt;
  }
  auto sealed = attachments::aead_seal(batch.key.span(), *encoded);
  // The encoded chains are plain key state; they are wiped before the seal result is checked, so a
  // failed seal leaves no copy in this buffer.
  base::wipe(*encoded);
  if (!sealed) {
    unpushed(kSealFailed, std::move(sealed.error()), c);
    return std::nullopt;
  }
  auto frame = network::wire::build_chain_sync_frame(c.chains.token, batch.epoch, std::move(*sealed),
                                                     qxd::OrvenTime::now(base::system_clock()), signer);
  if (!frame) {
    unpushed(kFrameFailed, std::move(frame.error()), c);
    return std::nullopt;
  }
  return std::move(*frame);
}

}  // namespace

// A checkpoint that fails is skipped and the rest still go out. Three checkpoints for two targets
// give at most six requests. The frame is built once per checkpoint and copied for each target, as
// it does not depend on the receiver.
void build_chain_sync_frames(ChainSyncBatch batch) {
  const network::wire::FrameSigner signer = network::wire::frame_signer_of(batch.device, batch.installed);
  for (const ChainSyncCheckpoint& c : batch.checkpoints) {
    const std::optional<base::Bytes> frame = chain_sync_frame(batch, signer, c);
    if (!frame) continue;
    for (const ChainSyncTarget& t : batch.targets) {
      network::status::PtSendRequest r;
      r.frame = *frame;
      r.relay_keys = t.device_keys;
      r.addr = t.addr.value_or(network::SocketAddr::v4({0, 0, 0, 0}, 0));
      r.alt = t.alt;
      r.recipient_key = t.pubkey;
      (void)batch.sender.send(std::move(r));
    }
  }
}

// Does nothing, and moves no mark, without an epoch seal, a fleet key, device keys, a network
// channel or a sibling among the contacts.
void chain_sync_push(AppState& app) {
  if (!app.fleet_epoch_seal) return;
  const base::Secret<32> key = ::zemk::chain_sync_key(app.fleet_epoch_seal->secret.span());
  const ::zemk::DeviceSigner* device = app.services->device_keys();
  if (!load_fleet_key(app) || device == nullptr || !app.network_requests) return;
  if (std::none_of(app.contacts.begin(), app.contacts.end(), [](const types::Contact& c) { return c.sibling; })) return;

  const auto siblings = sibling_friendships(app);
  std::vector<Moved> moved;
  for (const auto& [id, chains] : app.friendships) {
    if (siblings.contains(id)) continue;
    if (auto m = moved_since_push(app, id, chains)) moved.push_back(std::move(*m));
  }
  if (moved.empty()) return;

  ChainSyncBatch batch{app.network_requests->pt, {}, key, app.fleet_epoch_seal->epoch, device->ed25519(),
                       sibling_targets(app), app.services->device_keys_handle()};
  for (Moved& m : moved) {
    // The marks move before the frames are built, so a further call does not queue the same change
    // while the job still waits. The price is that a checkpoint failing on the worker is not tried
    // again until its lane advances.
    app.chain_sync_pushed[m.friendship] = m.counter;
    // Only the counter moved: the mark is kept, and there is nothing to send.
    if (m.lanes.empty()) continue;
    logging::info("CHAIN-SYNC: pushing {} changed lane(s) for {} to {} sibling(s) (per-lane checkpoint)",
                  {LogValue::of_unsigned(m.lanes.size()),
                   LogValue::of_text(base::to_hex(base::ByteView(m.friendship).first(4))),
                   LogValue::of_unsigned(batch.targets.size())});
    for (const auto& [participant, position] : m.lanes) app.chain_sync_lanes[LaneKey{m.friendship, participant}] = position;
    batch.checkpoints.push_back(ChainSyncCheckpoint{std::move(*m.checkpoint), m.friendship, m.lanes.size()});
  }
  if (batch.checkpoints.empty() || batch.targets.empty() || !app.fleet_seams.build_chain_sync) return;
  // The builder is copied and the batch moved into the job. The lambda is mutable because the
  // batch is moved out again when it runs.
  qorvat::app::post_chain_sync_job(app.seal_worker, [build = app.fleet_seams.build_chain_sync, batch = std::move(batch)]() mutable {
    build(std::move(batch));
  });
}

}  // namespace qorvat::app::sync
