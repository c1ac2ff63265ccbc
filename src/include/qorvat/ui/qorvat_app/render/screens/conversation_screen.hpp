#pragma once
// The Conversation screen: the header (avatar, title, status), the back cell,
// the scrolling row list with the active row's block, the notice line, the
// composer band with its strip line, keypad and filter chip, and the link
// consent sheet. Drawn front to back under the frame's chrome.

#include <limits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qorvat/types/contact.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/render/screens/conversation_view.hpp"
#include "vimra/host/hit.hpp"
#include "vimra/host/viewport.hpp"
#include "vimra/paint/canvas.hpp"

namespace vimra::text {
class TextRenderer;
}

namespace qorvat::ui {

class QorvatApp;
class RenderTimer;

// The pre stage's step: the merged reaction list, the open group's caption
// and the bond offer notes of the current contact's rows.
void prepare_conversation_view(QorvatApp& app);

// "☎ wave in progress on {}" while a sibling device reports a call with
// `contact` (the sibling's name when it is one of ours we know, else "another
// device"); none without such a report.
std::optional<std::string> wave_in_progress_text(const QorvatApp& app, const types::Contact& contact);

// Publishes the list region for the host's scroll shortcut and marks the
// "pre-rows" stage on `timer` (when given) before the rows are drawn.
void draw_conversation_screen(QorvatApp& app, vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                              vimra::host::HitMask* mask, const vimra::paint::PixelRect& clip,
                              const vimra::host::Viewport& viewport, vimra::host::HitId pressed,
                              RenderTimer* timer = nullptr,
                              float pointer_x = std::numeric_limits<float>::quiet_NaN(),
                              float pointer_y = std::numeric_limits<float>::quiet_NaN());

// The row's link spans that lie inside `text` with both ends on character
// boundaries, by start, overlaps dropped; (start, end, address) in bytes.
struct LinkSegment {
  std::size_t start = 0, end = 0;
  std::string url;
  friend bool operator==(const LinkSegment&, const LinkSegment&) = default;
};
std::vector<LinkSegment> row_link_segments(std::string_view text, std::span<const conversation::RowLink> links);

// The quote of the row stamped `target` (the first shown message row of that
// time: not hidden, no payload, not an edit): its display text on one line,
// cut to `chars` characters with "…" after a longer one; "…" alone when there
// is none. `found` (when given) tells which.
std::string quote_text(std::span<const MessageRow> rows, std::int64_t target, std::size_t chars,
                       const std::function<std::string(std::size_t)>& display, bool* found = nullptr);

// The consent sheet's height for g address lines: 1.4·u + 1.4·u + g·u + the
// warning's u when the address is not plain ASCII + 0.8·u.
float link_sheet_height(std::string_view url, std::size_t lines, float u) noexcept;

}  // namespace qorvat::ui
