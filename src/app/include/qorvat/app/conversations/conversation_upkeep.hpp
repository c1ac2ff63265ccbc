#pragma once
// The tick's conversation upkeep: a confirmed delete for everyone, the call
// recordings the keep worker finished, and the conversation management verbs
// (clearing rows, releasing a call's spool entry).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/channel.hpp"
#include "qorvat/conversation/control_value.hpp"
#include "qorvat/types/contact.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/lifecycle/tick_frame.hpp"
#include "qorvat/wave/keep_result.hpp"
#include "qorvat/wave/wave_keep.hpp"

namespace qorvat::app {

struct AppState;

inline constexpr std::uint8_t kNoDeleteRequest = 2;

// The message the details panel asked to delete for everyone.
struct DeleteRequest {
  conversation::Id32 contact_id{};  // the contact whose conversation holds it
  std::int64_t target_ts = 0;
  std::uint8_t target_outgoing = kNoDeleteRequest;  // 0 or 1; 2: no request
  bool armed = false;                               // confirmed
};

struct MessageDetailsPanel {
  bool open = false;
  bool confirm = false;
  std::optional<std::vector<std::string>> details;
};

struct ConversationUpkeepFields {
  // The contact table: friends and the sibling devices of our own fleet.
  std::vector<types::Contact> contacts;
  DeleteRequest delete_request;
  MessageDetailsPanel message_details;
  // The process's one keep result channel (both ends, made by the first keep)
  // and the keep worker's in-flight marker.
  wave::KeepResults keep_results;
  std::uint8_t keep_pending = wave::kNoKeepPending;
  MessagingSeams messaging;
};

// Carries out an armed delete request: tombstones, persist, fleet push, blob
// purge, the delete marker to the friend, then the panel closes.
void delete_for_everyone(AppState& app, TickPass& pass);

// Takes every keep result waiting and turns each kept recording into rows of
// the friend's conversation.
void take_keep_results(AppState& app, TickPass& pass);

// Clears the open conversation's call rows (`waves_only`) or its whole
// history, here and across our fleet; the friend's copy is theirs.
void clear_conversation_rows(AppState& app, bool waves_only);

// "wave.spool." and the 16 lower-case hex digits of the call id.
std::string spool_key(const std::array<std::uint8_t, 8>& call_id);
// Deletes the call's spool record from the vault; nothing when none is open.
void release_spool_entry(AppState& app, const std::array<std::uint8_t, 8>& call_id);

}  // namespace qorvat::app
