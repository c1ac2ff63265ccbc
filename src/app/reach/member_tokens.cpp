#include "qorvat/app/reach/member_tokens.hpp"

#include <algorithm>
#include <unordered_map>

#include "qorvat/groups/standing.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "qorvat/types/id32_hash.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/fleet/sibling_devices.hpp"

namespace qorvat::app::sync {
namespace {

// A group we left whose chains are gone: while we still hold them our leave
// is owed, and its acknowledgements and resends come from the members.
bool left_and_let_go(const AppState& app, const types::Id32& group) {
  const auto local = std::ranges::find(app.molecule_locals, group, &std::pair<types::Id32, groups::MoleculeLocal>::first);
  if (local == app.molecule_locals.end() || local->second.phase != 3) return false;
  return std::ranges::none_of(app.friendships, [&](const auto& f) { return f.first == group && f.second.group; });
}

// A member's devices: the first non-sibling contact of its party, else the
// first folded peer of that party. Built once per derive.
class MemberDevices {
 public:
  explicit MemberDevices(const AppState& app) {
    for (const types::Contact& c : app.contacts) {
      if (!c.sibling) friends_.try_emplace(c.identity_key, &c);
    }
    for (const FoldedPeer& p : app.folded_peers) peers_.try_emplace(p.member_id, &p);
  }
  void append(const types::Id32& member, std::vector<Key32>& keys) const {
    if (const auto f = friends_.find(member); f != friends_.end()) {
      for (const DeviceKey& d : sibling_device_keys(*f->second)) keys.push_back(d);
      return;
    }
    if (const auto p = peers_.find(member); p != peers_.end()) {
      keys.insert(keys.end(), p->second->members.begin(), p->second->members.end());
    }
  }

 private:
  std::unordered_map<types::Id32, const types::Contact*, types::Id32Hash> friends_;
  std::unordered_map<types::Id32, const FoldedPeer*, types::Id32Hash> peers_;
};

}  // namespace

std::vector<network::status::GroupRosterRegistry::Entry> member_device_tokens(const AppState& app) {
  std::vector<network::status::GroupRosterRegistry::Entry> out;
  const std::optional<Key32> ours = own_device_key(app);
  const MemberDevices devices(app);
  for (const groups::MoleculeRoster& roster : app.molecules) {
    if (left_and_let_go(app, roster.molecule_id)) continue;
    std::vector<Key32> keys;
    for (const types::Id32& member : groups::chain_ids_matching(roster.records)) devices.append(member, keys);
    if (ours) std::erase(keys, *ours);
    std::ranges::sort(keys);
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    out.emplace_back(types::molecule_token_key(roster.molecule_id), std::move(keys));
  }
  return out;
}

void derive_member_device_tokens(AppState& app) {
  app.services->network_tables().rosters->replace(member_device_tokens(app));
}

}  // namespace qorvat::app::sync
