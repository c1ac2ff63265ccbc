#include "qorvat/app/conversations/logged_id.hpp"
#include "qorvat/app/conversations/history_merge.hpp"

#include <algorithm>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/app/conversations/fold_trust.hpp"
#include "qorvat/app/conversations/history_calls.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/messaging/inbound_frame.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/messaging/row_batch.hpp"
#include "qorvat/app/messaging/row_persist.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/network_events/handlers/chat_arms.hpp"
#include "qorvat/app/network_events/handlers/fleet_arms.hpp"
#include "qorvat/app/network_events/handlers/history_arms.hpp"
#include "qorvat/app/history/history_push.hpp"

namespace qorvat::app {

namespace {

using conversation::Conversation;
using conversation::MessageRow;
using logging::LogValue;
using types::Id32;

// Pages in a row that did not open before the walk parks.
constexpr std::uint32_t kParkAfterUnopened = 4;

void forget_request(AppState& app, const Id32& rid, bool* found = nullptr) {
  const auto at = std::ranges::find(app.hist_requests, rid, &sync::HistRequest::rid);
  if (found != nullptr) *found = at != app.hist_requests.end();
  if (at != app.hist_requests.end()) app.hist_requests.erase(at);
}

std::optional<std::size_t> group_of_token(const AppState& app, const Id32& token) {
  for (std::size_t i = 0; i < app.molecules.size(); ++i) {
    if (types::molecule_token_key(app.molecules[i].molecule_id) == token) return i;
  }
  return std::nullopt;
}

// A friend's page: the friendship whose token the page names, and its friend
// contact, which must hold the device that sent the page.
std::optional<std::size_t> friend_target(AppState& app, const sync::HistoryPageResult& page) {
  const std::optional<std::size_t> record = chains_record_for_token(app.friendships, page.token);
  if (!record) return std::nullopt;
  const std::optional<Id32> peer = peer_participant(app, app.friendships[*record].second);
  if (!peer) return std::nullopt;
  for (std::size_t i = 0; i < app.contacts.size(); ++i) {
    const types::Contact& c = app.contacts[i];
    if (c.identity_key == *peer) return contact_holds_device(c, page.signer) ? std::optional(i) : std::nullopt;
  }
  return std::nullopt;
}

void merge_group_page(AppState& app, const Id32& group, const sync::HistoryPageResult& page) {
  forget_request(app, page.rid);
  if (!page.page) return;
  std::optional<std::size_t> at = find_conversation_by_token(app.conversations, group);
  if (!at) {
    Conversation conv = Conversation::with_token(group, {});
    conv.keyed_by_token = true;
    app.conversations.push_back(std::move(conv));
    at = app.conversations.size() - 1;
  }
  const PageRowsMerged merged = merge_page_rows(app.conversations[*at], page.page->rows, PageSource::group);
  if (merged.changed.empty()) return;
  persist_conversation_by_token(app, group);
  // On to our other siblings, not back to the one that sent it.
  sync::fleet_hist_live_push(app, page.token, base::to_hex(std::span(group).first(4)), merged.changed, page.signer);
}

// The walk moves on an answered page.
void advance_walk(Conversation& conv, const sync::HistoryPage& page, bool changed_rows) {
  if (!page.more) conv.history_behind = false;
  if (!conv.history) return;
  conversation::HistoryState& h = *conv.history;
  h.pending_request.reset();
  h.undecryptable_streak = 0;
  h.expiry_streak = 0;
  h.parked = false;
  h.hist_oldest = std::min(h.hist_oldest, page.oldest);
  if (!page.more || (h.resync && !changed_rows)) h.hist_complete = true;
}

// The rows of the conversation whose alert waits: from a sibling, not ours,
// no control row, not alerted yet.
std::vector<std::int64_t> held_notices(const Conversation& conv) {
  std::vector<std::int64_t> times;
  for (const MessageRow& r : conv.rows) {
    if (!r.notified && !r.is_outgoing && !r.control && !r.deleted) times.push_back(r.timestamp);
  }
  return times;
}

// Rows from a sibling are alerted only once the walk is complete, all in one
// batch in time order; until then they wait unalerted.
void notify(AppState& app, std::size_t contact, std::size_t conv_index, bool trusted) {
  if (app.contacts[contact].sibling) return;
  const Conversation& conv = app.conversations[conv_index];
  const bool walking = conv.history && !conv.history->hist_complete;
  if (walking || (!trusted && !conv.history)) return;
  std::vector<std::int64_t> batch = held_notices(conv);
  std::ranges::sort(batch);
  if (!batch.empty()) (void)notify_row_batch(app, contact, conv_index, batch);
}

// A page that did not open: the walk waits for the next answer, and after
// four in a row it parks until the history key changes.
void count_unopened_page(AppState& app, std::size_t contact, const sync::HistoryPageResult& page) {
  forget_request(app, page.rid);
  Conversation* conv = conversation_for_contact(app, contact);
  if (conv == nullptr || !conv->history) return;
  conversation::HistoryState& h = *conv->history;
  h.pending_request.reset();
  h.expiry_streak = 0;
  ++h.undecryptable_streak;
  if (h.undecryptable_streak < kParkAfterUnopened || h.parked) return;
  h.parked = true;
  h.parked_key_tag = page.key_fingerprint;
  const std::uint32_t k = page.key_fingerprint;
  const std::uint8_t key_bytes[4] = {static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k >> 8),
                                     static_cast<std::uint8_t>(k >> 16), static_cast<std::uint8_t>(k >> 24)};
  logging::info(
      "HISTORY: walk PARKED for {} — {} consecutive pages undecryptable under key#{}; resumes when the key changes",
      {logged_id(page.signer), LogValue::of_unsigned(h.undecryptable_streak),
       LogValue::of_text(base::to_hex(key_bytes))});
}

void merge_contact_page(AppState& app, std::size_t contact, const sync::HistoryPageResult& page, bool trusted) {
  if (!page.page) {
    count_unopened_page(app, contact, page);
    return;
  }
  bool answered = false;
  forget_request(app, page.rid, &answered);
  Conversation* conv = conversation_for_contact(app, contact);
  if (!answered && conv != nullptr && conv->history && conv->history->pending_request &&
      conv->history->pending_request->id == page.rid) {
    answered = true;
  }
  if (!answered) {
    if (!trusted) {
      logging::info("HISTORY: page from {} DROPPED \u2014 rid unmatched and sender is not a fold-trusted sibling",
                    {logged_id(page.signer)});
      return;
    }
    if (conv == nullptr) conv = materialize_conversation(app, contact);
  }
  if (conv == nullptr) return;
  const std::size_t conv_index = static_cast<std::size_t>(conv - app.conversations.data());

  PageRowsMerged merged = merge_page_rows(*conv, page.page->rows, trusted ? PageSource::sibling : PageSource::friend_);
  if (answered) advance_walk(*conv, *page.page, !merged.changed.empty());
  logging::info("HISTORY: merged page ({} new of {} rows, more={}, complete={})",
                {LogValue::of_unsigned(merged.changed.size()), LogValue::of_unsigned(page.page->rows.size()),
                 LogValue::of_flag(page.page->more), LogValue::of_flag(conv->history && conv->history->hist_complete)});
  notify(app, contact, conv_index, trusted);
  if (trusted) take_sibling_call_rows(app, contact, merged.changed);

  // A blob goes only when no live row of any conversation still shows it.
  std::vector<Id32> discard;
  for (const Id32& blob : merged.unshown_blobs) {
    if (!blob_shown(app, blob) && std::ranges::find(discard, blob) == discard.end()) discard.push_back(blob);
  }
  if (!discard.empty()) post_blob_discard(app, std::move(discard));

  persist_conv_state(app, conv_index);
  if (!merged.changed.empty()) {
    persist_conversation_rows(app, contact, merged.changed);
    push_fleet_history_for_contact(app, contact, merged.changed, true, page.signer);
  }
  const types::Contact& c = app.contacts[contact];
  const types::FriendshipChains* chains = c.friendship_id ? chains_of_friendship(app, *c.friendship_id) : nullptr;
  if (trusted && (c.chain_woven || (!c.sibling && chains != nullptr && chains->lane_root))) {
    for (const MessageRow& r : merged.changed) {
      if (!r.is_outgoing || r.delivered) continue;
      ChatMessage m = chat_message_of(r);
      if (send_chat_message(app, contact, m)) logging::info("CHAT: fleet-forwarded row transmitted on the local chain");
    }
  }
  app.needs_redraw = true;
}

}  // namespace

void merge_history_page(AppState& app, sync::HistoryPageResult page) {
  if (app.services->device_keys() == nullptr) return;
  const bool trusted = fold_trusted(app, page.signer);
  if (trusted) {
    if (const auto group = group_of_token(app, page.token)) {
      merge_group_page(app, app.molecules[*group].molecule_id, page);
      return;
    }
  }
  const std::optional<std::size_t> contact =
      trusted ? find_contact_by_conversation_id(app, page.token) : friend_target(app, page);
  if (!contact) {
    logging::info("HISTORY: opened page from {} DROPPED \u2014 token resolves to no contact", {logged_id(page.signer)});
    return;
  }
  merge_contact_page(app, *contact, page, trusted);
}

}  // namespace qorvat::app
