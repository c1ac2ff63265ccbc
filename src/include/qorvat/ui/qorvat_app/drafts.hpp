#pragma once
// Drafts in the application: the compose box copied into the open
// conversation's draft, the whole list written by a job on the seal worker,
// the stored list read once per run and taken in by the tick, and the draft
// of a conversation put back into the compose box when it is opened.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <vector>

#include "base/channel.hpp"
#include "base/clock.hpp"
#include "base/event_wake.hpp"
#include "qorvat/conversation/drafts.hpp"
#include "qorvat/ui/qorvat_app/tick_frame.hpp"
#include "vimra/text/renderer.hpp"

namespace qorvat::ui {

class QorvatApp;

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

// The fingerprint of the compose box now; none without a box.
std::optional<ComposeFingerprint> compose_fingerprint_of(const QorvatApp& app);

// Copies the compose box into the open conversation's draft (removing the
// draft when the box holds neither text nor a reference); whether the drafts
// changed.
bool stash_current_draft(QorvatApp& app);

// Once the drafts are loaded and a vault is open: clears the dirty mark and
// posts a write of the whole list, counted among the durable writes. A write
// the worker refuses keeps the dirty mark, so the next edge writes.
void persist_drafts(QorvatApp& app);

// A write edge (quit, focus loss, restart): the compose box is stashed and,
// when anything is unsaved, the drafts are written.
void save_open_draft(QorvatApp& app);

// The load job: the stored drafts (or the error) over `reply`, then the event
// loop is woken with code 4.
void load_drafts_and_offers(std::shared_ptr<yelb::DeviceVault> vault, base::OneShotSender<DraftsLoad> reply,
                            base::EventWake wake);

// The drafts steps of the tick, in order: start the load, take it in, restore
// or notice edits, write back 60 s after the first unsaved edit. `renderer`
// fills the compose box (a restore waits without one). A stored record that is
// damaged (it does not parse or does not open) is left to the next write; any
// other failed load keeps the writes off and is tried again on a later tick.
void drafts_tick(QorvatApp& app, base::Clock::Monotonic tick_start, vimra::text::TextRenderer* renderer);

// The event code the load job wakes the loop with.
inline constexpr std::uint32_t kDraftsLoadedEvent = 4;
// How long after the first unsaved edit the drafts are written.
inline constexpr std::chrono::seconds kDraftsWriteDelay{60};
// How long after a vault error the load is tried again.
inline constexpr std::chrono::seconds kDraftsLoadRetry{5};

}  // namespace qorvat::ui
