/*
 * Ends bridge commands that the host will not finish, so that the prompt does not wait on them for
 * good. There are two ways in: give_up_bridge_commands handles commands whose sending was given
 * up, and close_streams_of_lost_hosts those whose host went offline. Both leave a final answer
 * made here with exit status -1, clear bridge_command_in_flight if it names that command, and set
 * call.changed. For given-up sends the lane is rotated and stored first, before the prompts are
 * released.
 */
#include "qorvat/app/network_events/bridge_give_up.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logging/log.hpp"
#include "qorvat/conversation/bridge_rows.hpp"
#include "qorvat/conversation/row_kinds.hpp"
#include "qorvat/conversation/row_merge.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/app/lifecycle/lane_status.hpp"
#include "qorvat/app/log_ids.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/messaging/chains_gate.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/messaging/post_message.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/network_events/status_call.hpp"

namespace qorvat::app {
namespace {

using conversation::kBridgeCommandRef;
using conversation::kBridgeOutputRef;
using conversation::MessageRow;
using logging::LogValue;
using text::ui_key;
using text::ui_text;

// The sibling whose friendship the chains are.
std::optional<std::size_t> bridge_host_of(const AppState& app, const DrainKey& chains_id) {
  const std::optional<std::size_t> host = contact_of_friendship(app.contacts, chains_id);
  // Chains that belong to an ordinary contact carry no bridge, so the callers skip them.
  if (!host || !app.contacts[*host].sibling) return std::nullopt;
  return host;
}

bool is_command_at(const MessageRow& r, std::int64_t time) {
  // A command is known by its timestamp; the kind and direction are compared too, so that another
  // row of the same time is not taken for it.
  return r.is_outgoing && r.ref_kind == kBridgeCommandRef && r.timestamp == time;
}

// A final answer made here: the host never gave one. Its time is a fresh
// message stamp: two answers of one call with the same text at one time would
// merge into one row, leaving a command without its answer.
MessageRow local_final_answer(AppState& app, std::int64_t command, std::string text) {
  MessageRow row;
  row.content = std::move(text);
  row.timestamp = post_stamp(app);
  row.ref_kind = kBridgeOutputRef;
  // Ties the answer to its command: ref_ts holds the command's time, while the row's own time is
  // the fresh stamp.
  row.ref_ts = command;
  row.notified = true;  // our own word, not news from the host
  conversation::set_exit_status(row, -1);
  return row;
}

void free_prompt(AppState& app, std::int64_t command) {
  // Clears the mark only for the command being closed: giving up the one at time 100 while the one
  // at 200 is in flight leaves the prompt with 200.
  if (app.bridge_command_in_flight == command) app.bridge_command_in_flight.reset();
}

std::optional<LaneRotation> rotate_lane(AppState& app, types::FriendshipChains& chains) {
  // The rotation is a hook that may be unset; the caller then leaves the lane as it is and stores
  // nothing.
  if (!app.presence_seams.rotate_own_lane) return std::nullopt;
  return app.presence_seams.rotate_own_lane(app, chains);
}

// Rotates each lane once, however many of its commands were given up: three entries with the same
// chains_id make one rotation, since the id is remembered after the first. The chains are stored
// in a second loop, which looks them up again by id.
void rotate_terminal_lanes(AppState& app, const StatusCall& call) {
  std::vector<DrainKey> rotated;
  for (const GaveUp& g : call.gave_up) {
    if (std::ranges::find(rotated, g.chains_id) != rotated.end() || !bridge_host_of(app, g.chains_id)) continue;
    types::FriendshipChains* chains = chains_of_friendship(app, g.chains_id);
    if (chains == nullptr) continue;
    const std::optional<LaneRotation> r = rotate_lane(app, *chains);
    if (!r) continue;
    logging::info(
        "BRIDGE: give-up on a terminal lane \u2014 rotated {}... to {}... ({} dead pending(s) dropped for good)",
        {hex4(r->previous), hex4(r->current), LogValue::of_unsigned(r->dropped)});
    rotated.push_back(g.chains_id);
  }
  for (const DrainKey& id : rotated) {
    if (const types::FriendshipChains* chains = chains_of_friendship(app, id)) persist_chains(app, *chains, {});
  }
}

void release_prompt(AppState& app, StatusCall& call, const GaveUp& g) {
  const std::optional<std::size_t> host = bridge_host_of(app, g.chains_id);
  if (!host) return;
  conversation::Conversation* conv = conversation_for_contact(app, *host);
  if (conv == nullptr) return;
  const std::int64_t command = g.orven_time;
  const bool is_command = std::ranges::any_of(conv->rows, [command](const MessageRow& r) { return is_command_at(r, command); });
  // The given-up message may be something other than a command, and a command that already has its
  // final output must not get a second one.
  if (!is_command || conversation::has_final_output(*conv, command)) return;
  conversation::merge_message_row(*conv, local_final_answer(app, command, ui_text(ui_key<601>()).to_string()));
  call.changed = true;
  logging::info("BRIDGE: command at orven_time {} given up \u2014 prompt released", {LogValue::of_signed(command)});
  free_prompt(app, command);
}

}  // namespace

void close_command_output(AppState& app, conversation::Conversation& conv, std::int64_t command, std::string_view text) {
  // Output that has already begun is closed in place: the text goes behind it, and the row keeps
  // its own timestamp.
  if (MessageRow* partial = conversation::command_output(conv, command)) {
    partial->content += text;
    conversation::set_exit_status(*partial, -1);
    // The content changed without a merge, so the digest and texts kept for the rows are out of
    // date and are dropped by hand.
    conv.row_digest.reset();
    conv.row_texts.clear();
    return;
  }
  // The text may open with a line break meant to part it from earlier output. After "abc" a text
  // "\nlost" gives "abc\nlost"; with no output before it the row is just "lost", and a text of
  // blanks alone becomes an empty row.
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  conversation::merge_message_row(
      conv, local_final_answer(app, command, start == std::string_view::npos ? std::string() : std::string(text.substr(start))));
}

void give_up_bridge_commands(AppState& app, StatusCall& call) {
  if (call.gave_up.empty()) return;
  // Goes over the whole list before any prompt is released, so the lanes have been rotated and
  // stored by the time a command is answered.
  rotate_terminal_lanes(app, call);
  for (const GaveUp& g : call.gave_up) release_prompt(app, call, g);
}

void close_streams_of_lost_hosts(AppState& app, StatusCall& call) {
  struct Lost {
    std::size_t contact = 0;
    std::int64_t command = 0;
  };
  std::vector<Lost> lost;
  for (std::size_t i = 0; i < app.contacts.size(); ++i) {
    const types::Contact& c = app.contacts[i];
    // Not being online is not enough: until presence has been heard for the host, its state is
    // unknown and its command is left running.
    if (!c.sibling || c.online || !c.presence_heard) continue;
    const conversation::Conversation* conv = conversation_for_contact(app, i);
    if (conv == nullptr) continue;
    // The contact is kept by index, which holds because this loop changes no contacts; the
    // conversations are altered only in the loop below.
    if (const std::optional<std::int64_t> command = conversation::command_in_flight(*conv)) lost.push_back({i, *command});
  }
  for (const Lost& l : lost) {
    // The lookup above was read-only; here the conversation is fetched again in a form that can be
    // changed, and skipped if there is none.
    conversation::Conversation* conv = materialize_conversation(app, l.contact);
    if (conv == nullptr) continue;
    close_command_output(app, *conv, l.command, ui_text(ui_key<600>()).to_string());
    free_prompt(app, l.command);
    call.changed = true;
    logging::info("BRIDGE: host went offline with a command in flight (target {}) \u2014 stream marked lost",
                  {LogValue::of_signed(l.command)});
  }
}

}  // namespace qorvat::app
