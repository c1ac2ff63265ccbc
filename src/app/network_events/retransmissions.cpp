/*
 * Sends pending chat messages again, on three occasions: when a friend comes online, when a single
 * group member is to be caught up, and when a message's retry time has come. The paths share the
 * same gate, sending only under a known label of our own and with rows whose lane change is
 * already durable. Only the timed path works through collect_due_retransmits, with its attempts
 * and final give-up; the came-online path leaves the retry state alone, and the member path resets
 * it. Friendships given up on are reported back through StatusCall.
 */
#include "qorvat/app/network_events/retransmissions.hpp"

#include <algorithm>
#include <string>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/app/messaging/acks.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/messaging/retransmit.hpp"
#include "qorvat/app/groups/molecule_state.hpp"
#include "qorvat/app/protocol/group_sends.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/network_events/group_acks.hpp"
#include "qorvat/app/network_events/status_call.hpp"
#include "qorvat/app/reach/contact_reach.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::app {
namespace {

using logging::LogValue;
using network::status::ChatSendRequest;

std::uint64_t durable_change_of(const AppState& app, const types::Id32& chains_id) {
  // A record with no entry counts as change 0, so a row with any higher committed change is held
  // back.
  const auto durable = app.chains_durable.find(chains_id);
  return durable == app.chains_durable.end() ? 0 : durable->second;
}

std::string last_received_text(const CameOnline& entry) {
  return entry.has_tip ? "Some(" + std::to_string(entry.tip) + ")" : std::string("None");
}

// The relay keys of a friend that came online: none when it sits on our LAN.
std::vector<network::status::Key32> came_online_relays(const AppState& app, const types::Id32& friendship) {
  const auto contact = std::ranges::find(app.contacts, std::optional<types::Id32>(friendship),
                                         &types::Contact::friendship_id);
  // An unknown friendship gives the same empty list as a contact with a LAN address.
  if (contact == app.contacts.end() || contact->lan_ip) return {};
  return sync::contact_device_keys(*contact);
}

// Every pending message the friend has not received yet goes out at once,
// without counting a try.
void retransmit_to(AppState& app, const CameOnline& entry) {
  types::FriendshipChains* chains = chains_of_friendship(app, entry.friendship_id);
  if (chains == nullptr || chains->pending_rows.empty()) return;
  // The list points into pending_rows, so rows must not be added or removed until the send loop
  // below has finished.
  std::vector<const types::PendingRow*> chosen;
  for (const types::PendingRow& row : chains->pending_rows) {
    // The tip itself counts as received: with a tip of 200 and rows at 150, 200 and 250, only 250
    // is chosen. Without a tip all three are.
    if (!entry.has_tip || row.orven_time > entry.tip) chosen.push_back(&row);
  }
  if (entry.has_tip && chosen.empty()) {
    logging::info("CHAT: {} pending messages but peer already has them (last_received={})",
                  {LogValue::of_unsigned(chains->pending_rows.size()), LogValue::of_signed(entry.tip)});
    return;
  }
  logging::info("CHAT: Retransmitting {} of {} pending message(s) to {} (came online, last_received={})",
                {LogValue::of_unsigned(chosen.size()), LogValue::of_unsigned(chains->pending_rows.size()),
                 LogValue::of_text(entry.name), LogValue::of_text(last_received_text(entry))});
  if (!app.network_requests) return;
  const std::vector<network::status::Key32> relays = came_online_relays(app, entry.friendship_id);
  const std::uint64_t durable = durable_change_of(app, entry.friendship_id);
  for (const types::PendingRow* row : chosen) {
    // A frame leaves only under a lane position that is on disk.
    if (row->committed_change > durable || !chains->our_label) continue;
    ChatSendRequest request{row->ciphertext, relays, types::era_tag(*chains), entry.best, entry.alternate,
                            entry.pubkey.value_or(types::Id32{}), chains->token, *chains->our_label,
                            row->prev_msg_hp, static_cast<std::uint64_t>(row->orven_time)};
    (void)app.network_requests->chat.send(std::move(request));
    logging::info("CHAT: Retransmitted msg with orven_time {} to {}",
                  {LogValue::of_signed(row->orven_time), LogValue::of_text(entry.name)});
  }
}

// The group's chains record, kept under the group id (its frames carry the
// group token, a different value).
types::FriendshipChains* group_chains(AppState& app, const types::Id32& group) {
  // A friendship's record found under this id is turned away, so callers can rely on the group
  // part being present.
  types::FriendshipChains* chains = chains_of_friendship(app, group);
  return chains != nullptr && chains->group ? chains : nullptr;
}

// The members that still owe an acknowledgement of the message at `time`.
std::vector<types::Id32> owed_members(const types::FriendshipChains& chains, std::int64_t time) {
  const auto row = std::ranges::find(chains.pending_rows, time, &types::PendingRow::orven_time);
  if (!chains.group || row == chains.pending_rows.end()) return {};
  std::vector<types::Id32> owed;
  for (const types::Id32& target : row->targets) {
    // What is owed is the targets minus those that acknowledged: targets A, B and C with an
    // acknowledgement from B leave A and C. A message no longer pending is owed by nobody.
    if (std::ranges::find(row->acked, target) == row->acked.end()) owed.push_back(target);
  }
  return owed;
}

void retransmit_group(AppState& app, const types::Id32& group, std::span<const BraidRoute> routes,
                      std::int64_t now) {
  // Handles one group's due messages; the caller must have checked network_requests, which is used
  // below without a test.
  types::FriendshipChains* chains = group_chains(app, group);
  if (chains == nullptr || !chains->our_label) return;
  bool leave_given_up = false;
  for (const DueRetransmit& d :
       collect_due_retransmits(chains->pending_rows, now, durable_change_of(app, chains->friendship_id))) {
    const std::vector<types::Id32> owed = owed_members(*chains, d.orven_time);
    std::size_t sent = 0;
    for (const BraidRoute& route : routes) {
      // A due message goes only to routes whose device still owes an acknowledgement, so members
      // that have it are not sent it again. Routes without a device key cannot be matched and are
      // passed over.
      if (!route.device_key || std::ranges::find(owed, *route.device_key) == owed.end()) continue;
      ChatSendRequest request{d.frame, route.relay_keys, types::era_tag(*chains), route.addr, route.alt,
                              *route.device_key, chains->token, *chains->our_label, d.prev_msg_hp,
                              static_cast<std::uint64_t>(d.orven_time)};
      if (app.network_requests->chat.send(std::move(request))) ++sent;
    }
    logging::info("MOLECULE: retransmit {} in {} (attempt {}) to {} of {} owed{}",
                  {LogValue::of_signed(d.orven_time), LogValue::of_text(base::to_hex(base::ByteView(group).first(4))),
                   LogValue::of_unsigned(d.attempt), LogValue::of_unsigned(sent), LogValue::of_unsigned(owed.size()),
                   LogValue::of_text(d.last ? " \u2014 GAVE UP" : "")});
    // The deletion waits until the loop is over, because the loop still reads the chains record
    // through its pointer.
    if (d.last && is_our_pending_leave(app, group, d.orven_time)) leave_given_up = true;
  }
  // Our leave goes no further: the group ends here as if every member held it.
  if (leave_given_up) {
    logging::info("MOLECULE: leave of {} given up on \u2014 root zeroized",
                  {LogValue::of_text(base::to_hex(base::ByteView(group).first(4)))});
    delete_molecule_chains(app, group);
  }
}

// The friendships' chains by id, for one look-up per route.
class ChainsIndex {
 public:
  // The index keeps pointers into the friendship list, so it must be dropped or rebuilt once the
  // list gains or loses entries.
  explicit ChainsIndex(types::FriendshipList& friendships) {
    entries_.reserve(friendships.size());
    for (auto& [id, chains] : friendships) entries_.emplace_back(id, &chains);
    // The first entry of an id wins, as a walk of the list finds it.
    std::ranges::stable_sort(entries_, {}, &Entry::first);
  }
  types::FriendshipChains* find(const types::Id32& id) const {
    // lower_bound gives the first entry not below the id, which for an absent id is a different
    // entry or the end; hence both checks on the next line.
    const auto at = std::ranges::lower_bound(entries_, id, {}, &Entry::first);
    return at != entries_.end() && at->first == id ? at->second : nullptr;
  }

 private:
  using Entry = std::pair<types::Id32, types::FriendshipChains*>;
  std::vector<Entry> entries_;
};

// Lets the timed pass return before it builds routes when no friendship has anything waiting.
bool any_pending(const AppState& app) {
  return std::ranges::any_of(app.friendships, [](const auto& f) { return !f.second.pending_rows.empty(); });
}

}  // namespace

void retransmit_to_came_online(AppState& app, const StatusCall& call) {
  for (const CameOnline& entry : call.came_online) retransmit_to(app, entry);
}

// Sends one member everything it still owes an acknowledgement for, without waiting for retry
// times. The result counts accepted sends, not messages: two devices that each owe three messages
// can give 6.
std::size_t retransmit_owed_to_member(AppState& app, const types::Id32& group, const types::Id32& member) {
  types::FriendshipChains* chains = group_chains(app, group);
  if (chains == nullptr || !chains->our_label || !app.network_requests) return 0;
  std::vector<types::Id32> members;
  // The call fills members in step with routes, so members[i] names the owner of routes[i].
  const std::vector<BraidRoute> routes = member_braid_routes(app, group, &members);
  const std::uint64_t durable = durable_change_of(app, chains->friendship_id);
  const std::int64_t now = qxd::OrvenTime::now(app.clock());
  std::size_t sent = 0;
  for (std::size_t i = 0; i < routes.size(); ++i) {
    const BraidRoute& route = routes[i];
    if (members[i] != member || !route.device_key) continue;
    for (types::PendingRow& row : chains->pending_rows) {
      // A row that is not yet durable is skipped with its retry state untouched, so the timed pass
      // can still pick it up.
      if (row.committed_change > durable) continue;
      const std::vector<types::Id32> owed = owed_members(*chains, row.orven_time);
      if (std::ranges::find(owed, *route.device_key) == owed.end()) continue;
      ChatSendRequest request{row.ciphertext, route.relay_keys, types::era_tag(*chains), route.addr, route.alt,
                              *route.device_key, chains->token, *chains->our_label, row.prev_msg_hp,
                              static_cast<std::uint64_t>(row.orven_time)};
      if (app.network_requests->chat.send(std::move(request))) ++sent;
      // Its tries so far went nowhere: the back-off starts again from here.
      row.attempts = 0;
      // Retry state belongs to the row, not to the member, so this restart also applies to other
      // members that owe the same message, and it happens even if the send was not accepted.
      row.next_attempt = now + kFirstRetransmitTicks;
    }
  }
  return sent;
}

// Works in two stages: it first gathers friend routes and group routes, then sends. A single time
// is read for the whole pass, so all rows are judged due against the same moment.
void retransmit_due_messages(AppState& app, StatusCall& call) {
  if (!any_pending(app)) return;
  const std::int64_t now = qxd::OrvenTime::now(app.clock());
  RetransmitRoutes contact_routes{app.contacts, sync::our_local_ip(app)};
  std::vector<RetransmitRoute> routes;
  while (std::optional<RetransmitRoute> route = next_retransmit_route(contact_routes)) routes.push_back(std::move(*route));
  std::vector<std::pair<types::Id32, std::vector<BraidRoute>>> groups;
  for (const groups::MoleculeRoster& m : app.molecules) {
    const types::FriendshipChains* chains = group_chains(app, m.molecule_id);
    if (chains == nullptr || chains->pending_rows.empty()) continue;
    std::vector<BraidRoute> members = member_braid_routes(app, m.molecule_id);
    // Groups with nothing pending or no reachable member are left out, so they are not charged a
    // try in this pass.
    if (!members.empty()) groups.emplace_back(m.molecule_id, std::move(members));
  }
  if (routes.empty() && groups.empty()) return;
  // Nothing is sent or counted while the network thread is absent.
  if (!app.network_requests) return;

  for (const auto& [group, members] : groups) retransmit_group(app, group, members, now);
  // The index is built only after the group loop, because retransmit_group can delete a group's
  // chains and would leave earlier pointers dangling.
  const ChainsIndex index(app.friendships);
  for (const RetransmitRoute& route : routes) {
    types::FriendshipChains* chains = index.find(route.friendship_id);
    if (chains == nullptr || !chains->our_label || chains->pending_rows.empty()) continue;
    // The list holds only this friendship's due messages, so the loop below may be empty while
    // other rows are still waiting for their time or for the disk.
    const auto due = collect_due_retransmits(chains->pending_rows, now, durable_change_of(app, route.friendship_id));
    for (const DueRetransmit& d : due) {
      ChatSendRequest request{d.frame, route.device_keys, types::era_tag(*chains), route.primary, route.alternate,
                              route.device_key, chains->token, *chains->our_label, d.prev_msg_hp,
                              static_cast<std::uint64_t>(d.orven_time)};
      (void)app.network_requests->chat.send(std::move(request));
      if (d.last) {
        logging::info("CHAT: retransmit GAVE UP on msg orven_time {} after {} attempts (undelivered)",
                      {LogValue::of_signed(d.orven_time), LogValue::of_unsigned(kRetransmitTries)});
        // The final attempt is still sent above; the entry tells the caller which message will not
        // be tried again.
        call.gave_up.push_back(GaveUp{route.friendship_id, d.orven_time});
      } else {
        logging::info("CHAT: retransmit msg orven_time {} (attempt {})",
                      {LogValue::of_signed(d.orven_time), LogValue::of_unsigned(d.attempt)});
      }
    }
    // One entry is added per route that had something due, however many messages that was and
    // whether or not the sends were accepted.
    if (!due.empty()) call.rang_for.push_back(route.friendship_id);
  }
}

}  // namespace qorvat::app
