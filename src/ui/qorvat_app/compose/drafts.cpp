// The drafts steps of the tick and the compose box's side of a draft: what
// it holds is stashed, and a loaded draft restored into it.

#include "qorvat/ui/qorvat_app/compose/drafts.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "logging/log.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/theme/theme.hpp"

namespace qorvat::ui {
namespace {

using conversation::Draft;
using conversation::DraftLink;

// The compose box as a draft would hold it (token left zero).
Draft capture(const QorvatApp& app) {
  Draft d;
  d.reply_to = app.compose_refs.reply_to;
  d.edit_of = app.compose_refs.edit_of;
  d.react_to = app.compose_refs.react_to;
  if (!app.compose_box) return d;
  d.text = app.compose_box->text();
  for (const vimra::widgets::StyledSpan& s : app.compose_box->spans) {
    if (s.replaced) d.links.push_back(DraftLink{*s.replaced, s.start, s.end});
  }
  return d;
}

bool empty_capture(const Draft& d) { return d.text.empty() && !d.reply_to && !d.edit_of && !d.react_to; }

// The draft's links over the box's text: clamped to its length, a link that
// starts past the end dropped, an overlapped one replaced, kept by start.
void restore_links(vimra::widgets::MultiTextBox& box, const Draft& draft) {
  const std::size_t length = box.chars.size();
  for (const DraftLink& l : draft.links) {
    if (l.start >= length) continue;
    const std::size_t start = l.start;
    const std::size_t end = std::min<std::uint64_t>(l.end, length);
    if (start >= end) continue;
    std::erase_if(box.spans, [&](const vimra::widgets::StyledSpan& s) { return s.start < end && start < s.end; });
    auto at = std::ranges::upper_bound(box.spans, start, {}, &vimra::widgets::StyledSpan::start);
    box.spans.insert(at, vimra::widgets::StyledSpan{l.dest, start, end, theme::kLive});
  }
  box.text_stale = true;
}

void restore(QorvatApp& app, vimra::text::TextRenderer* renderer) {
  if (!app.compose_box || renderer == nullptr) return;  // stays pending
  app.draft_restore_pending = false;
  // The box was emptied by the switch: what it holds now was typed while the
  // drafts loaded, and wins over the stored draft as in the take-in.
  if (!empty_capture(capture(app))) return;
  if (app.open_conversation) {
    auto found = draft_of(app.drafts, *app.open_conversation);
    if (found != app.drafts.end()) {
      app.compose_box->set_text(found->text, *renderer);
      restore_links(*app.compose_box, *found);
      app.compose_refs = ComposeRefs{found->reply_to, found->edit_of, found->react_to};
    }
  }
  app.compose_fingerprint = compose_fingerprint_of(app);
}

// A restore after a switch, or else edits noticed by the fingerprint.
void restore_or_notice(QorvatApp& app, base::Clock::Monotonic tick_start, vimra::text::TextRenderer* renderer) {
  if (app.draft_restore_pending) {
    if (app.drafts_loaded) restore(app, renderer);
    return;
  }
  std::optional<ComposeFingerprint> now = compose_fingerprint_of(app);
  if (app.compose_fingerprint && *app.compose_fingerprint == now) return;
  app.compose_fingerprint = now;
  if (!stash_current_draft(app)) return;
  if (!app.drafts_dirty_since) app.drafts_dirty_since = tick_start;
  if (app.open_conversation && draft_of(app.drafts, *app.open_conversation) == app.drafts.end()) {
    persist_drafts(app);  // a cleared draft is written at once
  }
}

}  // namespace

std::optional<ComposeFingerprint> compose_fingerprint_of(const QorvatApp& app) {
  if (!app.compose_box) return std::nullopt;
  const vimra::widgets::MultiTextBox& box = *app.compose_box;
  return ComposeFingerprint{box.revision, box.spans.size(), box.caret, app.compose_refs};
}

bool stash_current_draft(QorvatApp& app) {
  if (!app.open_conversation) return false;
  Draft now = capture(app);
  now.token = *app.open_conversation;
  auto found = draft_of(app.drafts, now.token);
  if (found == app.drafts.end()) {
    if (empty_capture(now)) return false;
    app.drafts.push_back(std::move(now));
    return true;
  }
  if (empty_capture(now)) {
    app.drafts.erase(found);
    return true;
  }
  if (*found == now) return false;
  *found = std::move(now);
  return true;
}

void drafts_tick(QorvatApp& app, base::Clock::Monotonic tick_start, vimra::text::TextRenderer* renderer) {
  start_drafts_load(app, tick_start);
  take_in_drafts(app, tick_start);
  restore_or_notice(app, tick_start, renderer);
  if (app.drafts_dirty_since && tick_start >= *app.drafts_dirty_since + kDraftsWriteDelay) persist_drafts(app);
}

}  // namespace qorvat::ui
