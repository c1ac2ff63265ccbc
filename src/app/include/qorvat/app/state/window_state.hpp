#pragma once
// What the window hooks keep in the application: the last user activity, the
// fleet's attention ball as this device last claimed it, the instants the
// protocol pump's presence step leaves for the wake-up policy; the focus flows
// (the attention ball, the focus claim with the open conversation marked read)
// and the quit path's drain of the durable writes.

#include <array>
#include <cstdint>
#include <optional>

#include "base/clock.hpp"
#include "qorvat/text/calendar.hpp"
#include "qorvat/app/reach/attention.hpp"

namespace qorvat::app {

struct AppState;

// The conversation this device last claimed for the fleet, and the claim's
// counter, which rises strictly with every claim of this run; and the device
// known to hold the fleet's ball: this one after its own claim, otherwise the
// sibling the drain installed last (none: voided or never heard). Whether this
// device holds the ball is the services value's `holds_ball`, which other
// threads read; every change of the holder here sets it.
struct AttentionBall {
  bool claimed = false;
  std::array<std::uint8_t, 32> token{};
  std::uint64_t osc = 0;
  std::optional<sync::BallHolder> holder;
};

struct WindowFields {
  // Set by a focus gain and at the start of every chrome event.
  std::optional<base::Clock::Monotonic> last_activity;
  AttentionBall attention;
  // Whether a focus change marks the open conversation read and tells our
  // other devices.
  bool focus_sync = false;
  sync::AttentionSeams attention_seams;
  // The presence step of the protocol pump: when it last ran, and its last
  // refresh on the Ready, Conversation and Settings screens.
  std::optional<base::Clock::Monotonic> presence_ran_at;
  std::optional<base::Clock::Monotonic> presence_refreshed_at;
  // A reply of the handle query or of a device join is awaited.
  bool handle_reply_awaited = false;
  bool join_reply_awaited = false;
  // Local time for the live labels; null: the machine's time zone.
  const text::Calendar* calendar = nullptr;
};

// Blocks until no durable write is pending. With some pending it says how many
// before it waits and that they are on disk after.
void drain_durable_writes(AppState& app);

// The screens whose conversation a focus change concerns.
bool conversation_shown(const Screen& s) noexcept;

// Tells our other devices this one has the focus and marks the open
// conversation read.
void claim_conversation_focus(AppState& app);

// Takes the fleet's attention ball for the open conversation unless this
// device already holds it for that conversation; whether it took it now.
bool claim_attention(AppState& app);

}  // namespace qorvat::app
