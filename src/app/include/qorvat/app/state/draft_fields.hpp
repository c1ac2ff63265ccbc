#pragma once
// What the application keeps of the drafts: the stored drafts once loaded,
// the load in flight, the write-back's timing and the compose box's
// references. Nothing here knows the screens.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "base/channel.hpp"
#include "base/clock.hpp"
#include "qorvat/conversation/drafts.hpp"
#include "yelb/error.hpp"

namespace qorvat::app {

// The rows the message being composed answers, edits or reacts to (their times).
struct ComposeRefs {
  std::optional<std::uint64_t> reply_to;
  std::optional<std::uint64_t> edit_of;
  std::optional<std::uint64_t> react_to;
  friend bool operator==(const ComposeRefs&, const ComposeRefs&) = default;
};

// What the tick compares the compose box by instead of its text: any edit
// raises the box's revision, and caret moves, link changes and new references
// show in the other members.
struct ComposeFingerprint {
  std::uint64_t revision = 0;
  std::size_t spans = 0;
  std::size_t caret = 0;
  ComposeRefs refs;
  friend bool operator==(const ComposeFingerprint&, const ComposeFingerprint&) = default;
};

using DraftsLoad = std::expected<std::vector<conversation::Draft>, yelb::YelbError>;

struct DraftFields {
  std::vector<conversation::Draft> drafts;
  bool drafts_loaded = false;   // taken in, or found unreadable; nothing is written before
  std::optional<base::OneShotReceiver<DraftsLoad>> drafts_receiver;
  // The load job was started and its answer not yet taken in.
  bool drafts_loading() const { return drafts_receiver.has_value(); }
  // The open conversation changed: its draft goes into the compose box next.
  bool draft_restore_pending = false;
  // The first edit not yet written.
  std::optional<base::Clock::Monotonic> drafts_dirty_since;
  // A load that met a failing vault starts again from this instant on; one
  // that could not be posted or ended unanswered starts with the next tick.
  std::optional<base::Clock::Monotonic> drafts_load_retry_at;
  // A failed load, or a write that could not be posted, was logged; the next
  // success clears the mark, so a failure that lasts is logged once.
  bool drafts_load_fault_logged = false;
  bool drafts_write_fault_logged = false;
  // The compose box at the last check; none when there was no box.
  std::optional<std::optional<ComposeFingerprint>> compose_fingerprint;
  ComposeRefs compose_refs;
};

}  // namespace qorvat::app
