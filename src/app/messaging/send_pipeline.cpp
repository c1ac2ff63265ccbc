/*
 * Turns one outgoing chat message into an encryption job for the braid worker. send_message_now
 * looks up the conversation, the stored row and the friendship chains, runs the checks that can
 * hold the message back, then draws weave and padding, builds the package and posts the job. The
 * order matters: our lane must be open before its newest key is read, and the in-flight mark must
 * be set before the job is posted. app.braid_in_flight is the shared state that keeps a friendship
 * to one job at a time. A false result means the row stays held for a later attempt.
 */
#include "qorvat/app/messaging/send_pipeline.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "logging/log.hpp"
#include "qorvat/conversation/links.hpp"
#include "qorvat/conversation/message_package.hpp"
#include "qorvat/conversation/row_payload.hpp"
#include "qorvat/types/lanes.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/lifecycle/braid_jobs.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/app_state.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::app {
namespace {

using conversation::MessageRow;
using logging::LogValue;

// A uniform draw below `n` (n > 0), without modulo bias.
std::uint64_t draw_below(const MessagingSeams& seams, std::uint64_t n) {
  // The largest multiple of n that fits. For n = 10 the remainder of UINT64_MAX is 5, so the six
  // highest values are drawn again and every digit stays equally likely.
  const std::uint64_t limit = UINT64_MAX - UINT64_MAX % n;
  while (true) {
    std::array<std::uint8_t, 8> bytes{};
    seams.random(bytes);
    std::uint64_t v = 0;
    for (std::uint8_t b : bytes) v = (v << 8) | b;
    if (v < limit) return v % n;
  }
}

const MessageRow* outgoing_row(const conversation::Conversation* conversation, std::int64_t timestamp) {
  if (conversation == nullptr) return nullptr;
  // The direction is tested too, since a received row may carry the same timestamp. The pointer
  // returned below points into rows and holds only while rows is left unchanged.
  const auto found = std::ranges::find_if(
      conversation->rows, [&](const MessageRow& r) { return r.is_outgoing && r.timestamp == timestamp; });
  return found == conversation->rows.end() ? nullptr : &*found;
}

conversation::Conversation* conversation_by_token(AppState& app, const types::Id32& token) {
  const auto found = std::ranges::find(app.conversations, token, &conversation::Conversation::token);
  return found == app.conversations.end() ? nullptr : &*found;
}

void hold_line(const char* line) { logging::info(line); }

// prepare_send: our own lane, minted from the lane root on the first send.
bool ensure_own_lane(AppState& app, types::FriendshipChains& chains) {
  if (chains.our_label) return true;
  types::Id32 label{};
  app.messaging.random(label);
  // The label is stored only after the lane opens, so a failure leaves our_label empty and the
  // next send draws a new one.
  if (!types::open_lane(chains, label, types::kCurrentEra)) {
    hold_line("CHAT: prepare_send failed (no lane root \u2014 pre-lanes chains)");
    return false;
  }
  chains.our_label = label;
  // Nothing has been sent on the new lane yet, so no earlier hash may carry over to it.
  chains.last_sent_hash.reset();
  types::mark_changed(chains, app.clock());
  return true;
}

// The order decides: a control value wins over a file, and a file over the body text. Without a
// row, a message that is no control is keyed by its body, even if that is empty.
base::Bytes key_bytes_of(const ChatMessage& message, const std::optional<conversation::ControlValue>& control,
                         const MessageRow* row) {
  if (control) return conversation::encode_pk_value(*control);
  if (row != nullptr && row->file) return conversation::encode_hashed_blob_payload(*row->file);
  return base::Bytes(message.body.begin(), message.body.end());
}

}  // namespace

// Picks at most two distinct received rows from the newest kWeaveLookback. stamps and inputs run
// in parallel: entry i of both comes from the same row.
WeavePick pick_weave(const conversation::Conversation& conversation, std::uint8_t braid, const MessagingSeams& seams) {
  std::vector<const MessageRow*> received;
  // The limit counts the rows collected, not those walked past, so a long run of our own rows
  // doesn't use it up.
  for (auto it = conversation.rows.rbegin(); it != conversation.rows.rend() && received.size() < kWeaveLookback; ++it) {
    if (!it->is_outgoing && !it->control) received.push_back(&*it);
  }
  std::vector<const MessageRow*> refs;
  if (received.size() == 1) {
    refs = received;
  } else if (received.size() > 1) {
    const std::uint64_t n = received.size();
    const std::uint64_t i = draw_below(seams, n);
    const std::uint64_t j_drawn = draw_below(seams, n - 1);
    // Stepping over i keeps the two picks distinct with one draw. With n = 5 and i = 2, the draws
    // 0, 1, 2, 3 become 0, 1, 3, 4.
    const std::uint64_t j = j_drawn >= i ? j_drawn + 1 : j_drawn;
    refs = {received[i], received[j]};
  }
  // Sorted by time, so the order of the draws doesn't show in the result.
  std::ranges::sort(refs, {}, &MessageRow::timestamp);
  WeavePick pick;
  for (const MessageRow* r : refs) {
    pick.stamps.push_back(r->timestamp);
    base::Bytes key = conversation::row_payload_bytes(*r);
    // From braid 2 on, the input is a hash over time and payload, so two rows of equal content at
    // different times still give different inputs.
    if (braid >= 2) {
      const types::Id32 strand = types::strand_hash(static_cast<std::uint64_t>(r->timestamp), key);
      key.assign(strand.begin(), strand.end());
    }
    pick.inputs.push_back(std::move(key));
  }
  return pick;
}

base::Bytes draw_pad(const MessagingSeams& seams) {
  std::array<std::uint8_t, 3> three{};
  seams.random(three);
  // Taking the smallest of three bytes favours short pads within 0 to 255: draws of 200, 13 and 90
  // give 13 bytes, which the next call fills.
  base::Bytes pad(*std::ranges::min_element(three));
  seams.random(pad);
  return pad;
}

// Returns true if the job was posted or the message is already in flight. A lane opened on the way
// stays open even if a later step returns false.
bool send_message_now(AppState& app, const types::Id32& friendship, const types::Id32& token,
                      std::vector<BraidRoute> routes, bool sibling, const ChatMessage& message) {
  const conversation::Conversation* conversation = conversation_by_token(app, token);
  const MessageRow* row = outgoing_row(conversation, message.timestamp);
  // The message's own control comes first. Otherwise the stored row supplies it, so a message
  // passed without one still counts as a control if its row is.
  const std::optional<conversation::ControlValue> control =
      message.control ? message.control : (row != nullptr ? row->control : std::nullopt);

  types::FriendshipChains* chains = chains_of_friendship(app, friendship);
  // Controls pass even when the window is full. Missing chains fall through to their own check
  // below.
  if (!control && chains != nullptr && chains->pending_rows.size() >= kInFlightWindow) {
    logging::info("CHAT: lane at the in-flight window ({}) \u2014 holding this message for an ACK slot",
                  {LogValue::of_unsigned(kInFlightWindow)});
    return false;
  }
  if (chains != nullptr &&
      std::ranges::find(chains->pending_rows, message.timestamp, &types::PendingRow::orven_time) !=
          chains->pending_rows.end()) {
    logging::info(
        "CHAT: message at orven_time {} already in flight \u2014 leaving it to the retransmit sweep, not "
        "re-encrypting",
        {LogValue::of_signed(message.timestamp)});
    return true;
  }
  // A job starts from the chains as they stand now, so two at once for a friendship would start
  // from the same head.
  if (app.braid_in_flight.contains(friendship)) {
    hold_line("CHAT: braid encrypt already in flight for this friendship \u2014 row held for the commit edge");
    return false;
  }
  if (chains == nullptr) {
    hold_line("CHAT: friendship chains missing for open contact");
    return false;
  }
  // The weave draws come after the holds, so a held row costs no draw. A
  // group's frame weaves nothing: a receiver finds a woven row among the rows
  // it sent itself, and a group row is one member's, so the others would hold
  // the frame back for good.
  WeavePick weave;
  if (!sibling && !chains->group && conversation != nullptr) weave = pick_weave(*conversation, chains->braid, app.messaging);
  if (!ensure_own_lane(app, *chains)) return false;

  conversation::ParsedPackage package;
  package.body = message.body;
  package.incorporated_hp = chains->last_incorporated_hp.value_or(types::Id32{});
  package.weave_stamps = weave.stamps;
  package.ref_kind = message.ref_kind;
  package.ref_ts = message.ref_kind == 0 ? 0 : message.ref_ts;
  package.shell = message.shell;
  package.marks = row != nullptr && !row->marks.empty() ? row->marks : conversation::scan_link_tokens(message.body);
  package.era_keys = message.era_keys;
  if (row != nullptr) {
    package.attachment = row->attachment;
    if (row->attachment) package.attach_pv = row->attach_pv;
    package.file = row->file;
  }
  package.group = message.group;
  package.control = control;
  const base::Bytes pad = draw_pad(app.messaging);
  // No in-flight mark is set yet, so a failed build has none to undo.
  auto built = conversation::build_message_package(package, pad, qxd::OrvenTime::now(app.clock()));
  if (!built) {
    logging::info("CHAT: message package build failed: {}", {LogValue::of_text(built.error())});
    return false;
  }

  BraidSendContext context;
  context.friendship_id = friendship;
  // Frames carry the chains' token, the one the friend's chains answer to
  // (not the conversation table's key).
  context.token = chains->token;
  context.plaintext = *built;
  context.key_bytes = key_bytes_of(message, control, row);
  context.inputs = std::move(weave.inputs);
  context.routes = std::move(routes);
  context.control = control;
  // Dereferencing our_label relies on ensure_own_lane having succeeded above.
  context.expected_head = *types::newest_key_of(*chains, *chains->our_label);
  context.chars = message.body.size();
  if (!app.worker_channels) {
    hold_line("CHAT: braid worker has stopped \u2014 row stays held");
    return false;
  }
  crypto::ChainEncryptJob job{*chains, base::SecretBytes(built->begin(), built->end()), message.timestamp,
                              app.worker_channels->chain_encryption.tx, app.event_wake,
                              base::Opaque::of(std::move(context))};
  // Marked before posting, so a job that finishes at once finds the mark already there to clear.
  app.braid_in_flight.insert(friendship);
  if (!post_braid_job(app.braid_worker, std::move(job))) {
    // No job will come back to clear the mark: the row stays held.
    app.braid_in_flight.erase(friendship);
    logging::info("CHAT: braid worker has stopped \u2014 row stays held");
    return false;
  }
  return true;
}

}  // namespace qorvat::app
