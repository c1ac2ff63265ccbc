#pragma once
// Posting an outgoing chat message into a friend's conversation: the row goes
// into the conversation and storage at once, the wire half waits in the queued
// sends until the refold step runs it (deferred_sends.hpp). A conversation that
// holds nobody but us only gets the row.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "qorvat/conversation/message_row.hpp"
#include "qorvat/app/messaging/messaging.hpp"

namespace qorvat::app {

struct AppState;

// What a caller of post_message hands through to the send: a kind (0 and 1
// carry values, 2 none) and the values that fill the new row's working fields.
struct SendOptions {
  std::uint8_t kind = 2;
  std::optional<std::uint64_t> value;  // the row's stream_end
  base::Bytes bytes;                   // the row's scratch
  std::uint64_t word = 0;              // the row's stream_seq
  friend bool operator==(const SendOptions&, const SendOptions&) = default;
};

// An attachment prepared for sending; the next post takes it.
struct StagedAttachment {
  base::Bytes preview;
  std::optional<conversation::RowAttachment> attachment;
  std::optional<conversation::RowFile> file;
  friend bool operator==(const StagedAttachment&, const StagedAttachment&) = default;
};

// The wire half of a posted chat message.
struct QueuedSend {
  std::optional<SendOptions> options;
  std::string text;
  std::uint8_t ref_kind = 0;
  std::int64_t ref_ts = 0;
  conversation::Id32 contact_id{};  // the contact's stored id
  std::int64_t timestamp = 0;       // the row's time
  std::uint64_t queued_tick = 0;    // the tick count when queued
  friend bool operator==(const QueuedSend&, const QueuedSend&) = default;
};

// A message of ours to a group, waiting for the refold step: sent with the
// group's member routes once the group can take it, tried again every second
// tick until the send accepts it.
struct QueuedGroupSend {
  // What the send takes unchanged (its body and, unless a control row is to be
  // made first, its row's time).
  ChatMessage message;
  conversation::Id32 group_token{};
  // Make a control row of kind 4 with this sub-code first (the message's time
  // is then the new row's); cleared once it was made.
  bool create_row = false;
  std::uint8_t control_kind = 0;
  bool row_created = false;
  std::uint64_t queued_tick = 0;  // when queued or last queued again
};

// materialize_conversation, the conversation a post goes into by default.
conversation::Conversation* materialize_for_post(AppState& app, std::size_t contact);

struct PostFields {
  // In posting order; the refold step takes them from the second tick after.
  std::vector<QueuedSend> queued_sends;
  // The one queue of group sends.
  std::vector<QueuedGroupSend> queued_group_sends;
  // Hands our siblings a group row we sent (under the group's token); empty
  // until the fleet's history push has it.
  std::function<void(AppState&, const conversation::Id32& group_token, conversation::MessageRow)> fleet_hist_live_push;
  std::optional<StagedAttachment> staged_attachment;
  // The program time the message stamps start from (the time base's now when
  // empty; tests fix it).
  std::function<std::int64_t()> program_time;
  // Finds the conversation a post goes into (materialize_conversation unless
  // a test stands in).
  std::function<conversation::Conversation*(AppState&, std::size_t contact)> post_conversation =
      materialize_for_post;
};

// A new outgoing text row of ours at `stamp`: its links are `marks` (the
// labelled links the compose box hands in) and the ones typed in `text`; an
// own row never counts as unread.
conversation::MessageRow outgoing_text_row(std::span<const conversation::RowMark> marks, std::string text,
                                           std::int64_t stamp);

// The attachment staged for the next message, moved into `row` (nothing
// staged: the row is left alone).
void take_staged_attachment(AppState& app, conversation::MessageRow& row);

// A new message stamp from the program time: strictly above every stamp
// handed out before in this process.
std::int64_t post_stamp(const AppState& app);

// Posts `text` to the contact's conversation. With `send_now` the message goes
// straight to the send (its answer is returned; no row, queue or staged
// attachment is touched here); a bridge signal (reference kind 7) carries
// `options`' value as its signal number. Otherwise the row (taking the staged
// attachment) is merged, the rows are stored and the wire half is queued; with
// nobody else in the conversation the row is stored with its time as the one
// signal and nothing is queued. False for an index past the contacts, a
// contact without our party id, or (nobody else in it) no conversation: the
// staged attachment then stays staged. `marks` are the labelled links of the
// text the user composed; other posts have none.
bool post_message(AppState& app, std::size_t contact, std::string_view text, bool send_now, std::uint8_t ref_kind,
                  std::int64_t ref_ts, std::optional<SendOptions> options = std::nullopt,
                  std::span<const conversation::RowMark> marks = {});

// A notice of ours in the contact's conversation (reference kind `ref_kind`):
// stored and shown, never sent; a staged attachment stays staged. False as
// post_message.
bool post_local_notice(AppState& app, std::size_t contact, std::string_view text, std::uint8_t ref_kind);

}  // namespace qorvat::app
