#pragma once
// The bottom of the Conversation screen and what covers its list: the
// composer band (strip line, dozenal keypad, the compose box's send glyph and
// button ids, the row filter chip) and the link consent sheet.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "qorvat/conversation/conversation.hpp"
#include "qorvat/types/contact.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/render/screens/conversation_view.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "vimra/host/hit.hpp"
#include "vimra/paint/canvas.hpp"

namespace vimra::text {
class TextRenderer;
}

namespace qorvat::ui {

class QorvatApp;

// A button drawn from plain measures each frame: its box, label, id and faces
// (none: the ordinary ones); an inert one is drawn disabled unless `enabled`.
struct ChipBox {
  float left = 0, top = 0, width = 0, height = 0;
};
void paint_chip_button(vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer, vimra::host::HitMask* mask,
                       const ChipBox& r, std::string_view label, std::string_view family, vimra::host::HitId id,
                       std::optional<theme::ButtonColours> colours, const QorvatApp& app, vimra::host::HitId pressed,
                       bool enabled);
inline void paint_chip_button(vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                              vimra::host::HitMask* mask, const ChipBox& r, std::string_view label,
                              std::string_view family, vimra::host::HitId id,
                              std::optional<theme::ButtonColours> colours, const QorvatApp& app,
                              vimra::host::HitId pressed) {
  paint_chip_button(canvas, renderer, mask, r, label, family, id, colours, app, pressed, id != vimra::host::kNoHit);
}

// The band's stack from the window's bottom up: margin, compose box, gap,
// keypad (when shown), strip line (when present); the list ends above it.
struct ComposerStack {
  float box_height = 0;
  bool keypad = false;
  bool strip = false;
  bool bridge_running = false;
  std::optional<std::string> prompt;  // the sibling bridge's "{host}:{folder}"
  float keypad_top = 0;
  float list_bottom = 0;
};
ComposerStack composer_stack(QorvatApp& app, const conversation::Conversation* conv, float k, float height);

// The keypad shows in base twelve while the compose box has the focus.
bool keypad_shown(const QorvatApp& app);

// A command the user sent to a sibling's bridge that has no output yet: the
// user's newest command row has no output row naming its time.
bool bridge_command_running(const conversation::Conversation& conv);

// The prompt of the sibling bridge whose conversation is open, "{}:{}" with
// the host and folder its last output reported, each cut to 64 characters;
// none when that sibling reported neither.
std::optional<std::string> bridge_prompt(const AppState& app, const types::Contact& contact);

// The row filter chip's box at the list's lower right corner; none while it
// is not drawn (slid out, or a friend not yet woven whose list has no rows).
std::optional<ChipBox> filter_chip_box(QorvatApp& app, bool remote, float width, float k, float list_bottom,
                                       std::size_t visible_rows);

void draw_composer_band(QorvatApp& app, vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                        vimra::host::HitMask* mask, const vimra::paint::PixelRect& clip, const ConversationUnits& m,
                        const conversation::Conversation* conv, bool remote, const ComposerStack& stack,
                        std::size_t visible_rows, vimra::host::HitId pressed);

// The sheet over the list's bottom while a link waits for consent.
void draw_link_sheet(QorvatApp& app, vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                     vimra::host::HitMask* mask, const vimra::paint::PixelRect& clip, const ConversationUnits& m,
                     float list_top, float list_bottom, float zoom, vimra::host::HitId pressed);

}  // namespace qorvat::ui
