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
#include "qorvat/app/state/draft_fields.hpp"
#include "qorvat/app/conversations/draft_store.hpp"
#include "qorvat/app/lifecycle/tick_frame.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "vimra/text/renderer.hpp"

namespace qorvat::ui {

class QorvatApp;

// The fingerprint of the compose box now; none without a box.
std::optional<ComposeFingerprint> compose_fingerprint_of(const QorvatApp& app);

// Copies the compose box into the open conversation's draft (removing the
// draft when the box holds neither text nor a reference); whether the drafts
// changed.
bool stash_current_draft(QorvatApp& app);

// The drafts steps of the tick, in order: start the load, take it in, restore
// or notice edits, write back 60 s after the first unsaved edit. `renderer`
// fills the compose box (a restore waits without one). A stored record that is
// damaged (it does not parse or does not open) is left to the next write; any
// other failed load keeps the writes off and is tried again on a later tick.
void drafts_tick(QorvatApp& app, base::Clock::Monotonic tick_start, vimra::text::TextRenderer* renderer);


}  // namespace qorvat::ui
