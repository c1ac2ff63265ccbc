#pragma once
// The conversation verbs the application's steps call: finding a contact's
// conversation, sending, storing and replicating rows, pushing and discarding
// blobs. Sending, flushing held rows, storing rows and the fleet and blob
// pushes go through the application's messaging seams: the program fills the
// first three with the send gate, the flush and the row routing; the fleet and
// blob pushes do nothing until their paths exist (tests put recorders there).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "primitives/random.hpp"
#include "qorvat/conversation/conversation.hpp"
#include "qorvat/conversation/message_package.hpp"
#include "qorvat/conversation/row_kinds.hpp"
#include "qorvat/crypto/braid/chain_jobs.hpp"
#include "qorvat/types/contact.hpp"

namespace qorvat::app {

struct AppState;

// What one send hands to the friend: the row's body and time, its reference,
// and the blocks it carries. The send finds the stored row by its time for the
// rest (marks, attachment, file, control).
struct ChatMessage {
  std::string body;
  std::int64_t timestamp = 0;
  std::uint8_t ref_kind = 0;  // 0: no reference, and ref_ts is not sent
  std::int64_t ref_ts = 0;
  std::optional<conversation::ShellBlock> shell;
  std::optional<conversation::EraKeyMaterial> era_keys;
  std::optional<conversation::GroupBlock> group;
  // Absent: the stored row's control, if any.
  std::optional<conversation::ControlValue> control;
};

using conversation::kCallRecordRef;
// The file role of a call recording.
inline constexpr std::uint8_t kCallRecordingRole = 1;

// The delete marker for the row at `target`, stamped `stamp`.
ChatMessage delete_marker(std::int64_t stamp, std::int64_t target);
// The send of a stored outgoing row.
ChatMessage chat_message_of(const conversation::MessageRow& row);

struct MessagingSeams {
  // The send gate (send_through_gate unless a test stands in).
  std::function<bool(AppState&, std::size_t contact, const ChatMessage&)> send;
  // Stores the contact's conversation; `signals` are the times of our own new
  // rows that wait for it (route_conversation_rows unless a test stands in).
  std::function<void(AppState&, std::size_t contact, std::span<const conversation::MessageRow>,
                     std::vector<std::uint64_t> signals)>
      persist_rows;
  // Pushes rows of the contact's conversation to our sibling devices but
  // `leave_out` (the live history push unless a test stands in).
  std::function<void(AppState&, std::size_t contact, std::span<const conversation::MessageRow>, bool live,
                     const std::optional<conversation::Id32>& leave_out)>
      push_history;
  std::function<void(AppState&, std::size_t contact, const conversation::Id32& blob)> push_blob;
  // Re-offers the messages the contact's conversation holds (flush_held_messages
  // unless a test stands in).
  std::function<void(AppState&, std::size_t contact)> flush_held;
  // The random bytes of the send pipeline: lane labels, weave picks and pads.
  std::function<void(std::span<std::uint8_t>)> random = primitives::random_bytes;
  // Merges a decrypted chat frame into its conversation; empty: the frame is dropped.
  std::function<void(AppState&, crypto::ChainDecryptResult)> chat_frame;
};

// The contact's conversation token; none while our party id for it is missing.
std::optional<conversation::Id32> contact_token(AppState& app, const types::Contact& contact);
// The contact whose conversation token is `token`.
std::optional<std::size_t> contact_index_for_token(AppState& app, const conversation::Id32& token);
// The contact whose conversation is open.
std::optional<std::size_t> current_contact_index(AppState& app);
// The contact's conversation in the conversation table.
conversation::Conversation* conversation_for_contact(AppState& app, std::size_t contact);
// The same, appended to the table when it is not there yet, with its stored
// rows loaded first when the application holds a vault (a failed load is
// logged and leaves it un-hydrated; it is not tried again here); null for an
// index past the contacts or without our party id.
conversation::Conversation* materialize_conversation(AppState& app, std::size_t contact);
// The two for a contact whose conversation is keyed with our party id `own`.
conversation::Conversation* conversation_for_contact(AppState& app, const types::Contact& contact,
                                                     const conversation::Id32& own);
conversation::Conversation* materialize_conversation(AppState& app, const types::Contact& contact,
                                                     const conversation::Id32& own);

// Hands the message to the send gate: true once it is encrypting or already in
// flight; false while it is held (refused or deferred; the stored row waits).
bool send_chat_message(AppState& app, std::size_t contact, const ChatMessage& message);
// Re-offers the contact's held rows through the messaging seam.
void flush_held(AppState& app, std::size_t contact);
void persist_conversation_rows(AppState& app, std::size_t contact, std::span<const conversation::MessageRow> rows,
                               std::vector<std::uint64_t> signals = {});
void push_fleet_history_for_contact(AppState& app, std::size_t contact, std::span<const conversation::MessageRow> rows,
                                    bool live, const std::optional<conversation::Id32>& leave_out = std::nullopt);
void push_attach_blob(AppState& app, std::size_t contact, const conversation::Id32& blob);
// Posts a copy of the conversation to the message persist writer, with the
// times of our own new rows that wait for it. Refused (logged, the signals
// answered at once) when the conversation was never hydrated or no vault is
// open; the application's ticket for durable writes is raised otherwise.
void post_message_persist(AppState& app, const conversation::Conversation& conversation,
                          std::vector<std::uint64_t> signals);
// Takes the writer's answers (the drain's persist step): each is logged at
// debug level and applied to its rows (persist_results.hpp). Once a persist
// writer has written again, the conversations the vault refused are posted
// once more. Whether anything shown changed.
bool take_persist_done(AppState& app);
// Posts once more every conversation the vault refused so far, whether or not
// a write has succeeded since (the quit's last chance).
void post_refused_persists(AppState& app);

// Posts a durable write of the state ("conv_state") of the conversation at
// `index` of the conversation table to the "conv_state" writer; a failed
// write is logged.
void persist_conv_state(AppState& app, std::size_t index);
// Posts one job on the seal worker that deletes each blob (with its chunks
// and manifest) from the device vault; its failures are not reported.
void post_blob_discard(AppState& app, std::vector<conversation::Id32> blobs);

// The blob a row carries as its attachment or file, if any.
std::optional<conversation::Id32> row_blob(const conversation::MessageRow& row);

// The stamp of a new message: the time base's now, kept strictly increasing.
std::int64_t message_stamp();

}  // namespace qorvat::app
