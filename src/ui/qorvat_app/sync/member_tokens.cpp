/*
 * Maps each group we have not left to the device keys of its members and hands the whole map to
 * the network's roster registry. The registry's content is replaced rather than merged, so a group
 * we left or a device that went away disappears at the next derivation. It must therefore be run
 * again after such changes.
 */
#include "qorvat/ui/qorvat_app/sync/member_tokens.hpp"

#include <algorithm>

#include "qorvat/groups/standing.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/sibling_devices.hpp"

namespace qorvat::ui::sync {
namespace {

bool left(const QorvatApp& app, const types::Id32& group) {
  const auto local = std::ranges::find(app.molecule_locals, group, &std::pair<types::Id32, groups::MoleculeLocal>::first);
  // A group with no local record counts as not left.
  return local != app.molecule_locals.end() && local->second.phase == 3;
}

void append_member_devices(const QorvatApp& app, const types::Id32& member, std::vector<Key32>& keys) {
  const auto contact = std::ranges::find_if(
      app.contacts, [&](const types::Contact& c) { return !c.sibling && c.identity_key == member; });
  // A non-sibling contact takes precedence, even if it yields no keys; folded peers are searched
  // only when there is no such contact. A member found in neither adds nothing.
  if (contact != app.contacts.end()) {
    for (const DeviceKey& d : sibling_device_keys(*contact)) keys.push_back(d);
    return;
  }
  const auto peer = std::ranges::find(app.folded_peers, member, &FoldedPeer::member_id);
  if (peer != app.folded_peers.end()) keys.insert(keys.end(), peer->members.begin(), peer->members.end());
}

std::optional<Key32> own_device_key(const QorvatApp& app) {
  const zemk::DeviceSigner* keys = app.services->device_keys();
  if (keys == nullptr) return std::nullopt;
  return keys->ed25519_public_key();
}

}  // namespace

std::vector<network::status::GroupRosterRegistry::Entry> member_device_tokens(const QorvatApp& app) {
  std::vector<network::status::GroupRosterRegistry::Entry> out;
  const std::optional<Key32> ours = own_device_key(app);
  for (const groups::MoleculeRoster& roster : app.molecules) {
    if (left(app, roster.molecule_id)) continue;
    std::vector<Key32> keys;
    for (const types::Id32& member : groups::chain_ids_matching(roster.records)) append_member_devices(app, member, keys);
    if (ours) std::erase(keys, *ours);
    // std::unique drops only neighbouring duplicates, so the sort must come first: B, A, B becomes
    // A, B.
    std::ranges::sort(keys);
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    // The entry is added even when no keys remain, so the group's token is still listed.
    out.emplace_back(types::molecule_token_key(roster.molecule_id), std::move(keys));
  }
  return out;
}

void derive_member_device_tokens(QorvatApp& app) {
  app.services->network_tables().rosters->replace(member_device_tokens(app));
}

}  // namespace qorvat::ui::sync
