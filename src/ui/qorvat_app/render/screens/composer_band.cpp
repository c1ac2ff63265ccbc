/*
 * Measures and paints what stands below and over the foot of the message list: the strip line, the
 * keypad, the compose buttons, the filter chip and the sheet that asks about a link.
 * composer_stack comes first, since it fixes the list's lower edge and which parts take room, and
 * draw_composer_band then follows that same stack. Painting runs front to back, so icons and text
 * precede the faces behind them. The drawing functions also mark press areas when they are given a
 * hit mask.
 */
#include "qorvat/ui/qorvat_app/render/screens/composer_band.hpp"

#include <algorithm>
#include <cmath>

#include "qorvat/text/number_format.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/ui/qorvat_app/driver/hit_blocks.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/compose/compose_controls.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/colours/party_colour.hpp"
#include "qorvat/ui/qorvat_app/render/screens/conversation_screen.hpp"
#include "qorvat/ui/qorvat_app/render/drawn_marks.hpp"
#include "qorvat/ui/qorvat_app/render/frame_stages.hpp"
#include "qorvat/ui/qorvat_app/render/rows/row_content.hpp"
#include "qorvat/ui/qorvat_app/render/rows/row_details.hpp"
#include "qorvat/ui/qorvat_app/render/text_blocks.hpp"
#include "qorvat/ui/qorvat_app/render/text_fitting.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "vimra/paint/fill.hpp"
#include "vimra/paint/squircle_controls.hpp"
#include "vimra/text/renderer.hpp"
#include "vimra/widgets/button.hpp"

namespace qorvat::ui {
namespace {

using text::ui_key;
using text::ui_text;
using vimra::host::HitId;
using vimra::host::kNoHit;
using vimra::paint::PixelRect;

constexpr std::uint32_t kBandQuiet = 0xFF4B4B4Bu;
constexpr std::size_t kStripChars = 56;
// The limit holds for host and directory separately, not for the joined prompt.
constexpr std::size_t kPromptChars = 64;

// Halves the alpha byte and keeps the colour bits: 0xFF4B4B4B becomes 0x7F4B4B4B.
std::uint32_t band_half_alpha(std::uint32_t c) { return (((c >> 24) / 2) << 24) | (c & 0x00FFFFFFu); }

// Floors instead of truncating, so -0.5 gives -1 and not 0. Infinity and NaN give 0, since casting
// them to an integer is undefined.
std::int64_t band_px(float v) { return std::isfinite(v) ? static_cast<std::int64_t>(std::floor(v)) : 0; }

// An absent block has to stay kNoHit: adding an index to it would make an id that may belong to
// something else.
HitId band_id(HitId base, std::size_t i) { return base == kNoHit ? kNoHit : static_cast<HitId>(base + i); }

vimra::text::TextStyle band_open_sans(float size, std::uint32_t colour, std::uint16_t weight) {
  vimra::text::TextStyle s;
  s.family = "Open Sans";
  s.size = size;
  s.colour = colour;
  s.weight = weight;
  return s;
}


void band_hit_rect(vimra::host::HitMask* mask, const ChipBox& r, HitId id) {
  if (mask == nullptr) return;
  vimra::host::fill_hit_rect(*mask, band_px(r.left), band_px(r.top), band_px(r.left + r.width), band_px(r.top + r.height), id);
}

theme::ButtonColours band_chip_colours(std::uint32_t c) { return {true, chip_face(c), chip_second_face(c)}; }

// The strip line's text and colour, or none without a compose target.
struct StripLine {
  std::string text;
  std::uint32_t colour = 0;
};

std::optional<StripLine> strip_line_of(QorvatApp& app, const conversation::Conversation* conv, bool remote) {
  const ComposeRefs& refs = app.compose_refs;
  // An edit goes before a reaction and a reaction before a reply. The choice of text below tests
  // in the same order, and the two must stay in step.
  const std::optional<std::uint64_t> target = refs.edit_of ? refs.edit_of : refs.react_to ? refs.react_to : refs.reply_to;
  if (!target) return std::nullopt;
  const auto time = static_cast<std::int64_t>(*target);
  std::span<const MessageRow> rows;
  if (conv != nullptr) rows = conv->rows;
  RowCaches caches;
  caches.conversation = conv;
  caches.blob_state = app.conversation_screen.seams.blob_state;
  bool found = false;
  // For a message that is not in the rows quote_text answers "…" and leaves found false, so the
  // strip still appears, in the muted colour.
  const std::string quote = quote_text(
      rows, time, kStripChars, [&](std::size_t i) { return row_body_text(caches, rows[i], i, {}); }, &found);
  StripLine s;
  s.text = refs.edit_of    ? ui_text(ui_key<97>(quote)).to_string()
           : refs.react_to ? ui_text(ui_key<98>(quote)).to_string()
                           : "\u00BB " + quote;
  std::uint32_t colour = theme::kMuted;
  if (found) {
    colour = kBandQuiet;
    // Only a message from the other side may take the party colour. The tests repeat those of
    // quote_text and add the direction. One's own messages, and a conversation without a contact,
    // keep the quiet colour.
    const auto theirs = std::ranges::find_if(rows, [&](const MessageRow& r) {
      return r.timestamp == time && !r.is_outgoing && !r.deleted && !has_payload(r) && r.ref_kind != kEditRow;
    });
    if (remote && theirs != rows.end()) {
      const std::optional<std::size_t> c = current_contact_index(app);
      const auto own = c ? types::party_id(app.identity, app.contacts[*c].sibling) : std::nullopt;
      if (c && own) colour = party_colour(party_colour_key(app.contacts[*c].identity_key, *own));
    }
  }
  s.colour = band_half_alpha(colour);
  return s;
}

}  // namespace

void paint_chip_button(vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer, vimra::host::HitMask* mask,
                  const ChipBox& r, std::string_view label, std::string_view family, HitId id,
                  std::optional<theme::ButtonColours> colours, const QorvatApp& app, HitId pressed, bool enabled) {
  vimra::widgets::ImmediateButton b;
  b.left = r.left;
  b.top = r.top;
  b.width = r.width;
  b.height = r.height;
  b.label = label;
  b.family = family;
  b.id = id;
  // The kNoHit test matters because hovered_hit and pressed can hold kNoHit too, and a button
  // without an id would then light up.
  b.hovered = id != kNoHit && app.hovered_hit == id;
  b.pressed = id != kNoHit && pressed == id;
  b.enabled = enabled;
  if (colours && colours->custom) {
    b.custom_present = true;
    b.custom_colour = colours->face;
    b.pressed_colour = colours->second;
  }
  vimra::widgets::paint_immediate_button(canvas, renderer, mask, b);
}

bool keypad_shown(const QorvatApp& app) {
  const std::uint8_t base = text::display_base();
  // The keypad needs a display base other than 10 and 16 and the focus in the compose box.
  return base != 10 && base != 16 && app.compose_box && app.focus == app.compose_box->id;
}

bool bridge_command_running(const conversation::Conversation& conv) {
  // Searches from the back, so only the last command in the rows counts. With commands at 100 and
  // 200, an output row whose ref_ts is 200 ends the running state even if 100 was never answered;
  // one for 100 alone does not.
  const auto newest = std::ranges::find_if(conv.rows.rbegin(), conv.rows.rend(), [](const MessageRow& r) {
    return r.is_outgoing && r.ref_kind == kBridgeCommandRow && !r.control;
  });
  if (newest == conv.rows.rend()) return false;
  return std::ranges::none_of(conv.rows, [&](const MessageRow& r) {
    return r.ref_kind == kBridgeOutputRow && r.ref_ts == newest->timestamp;
  });
}

ComposerStack composer_stack(QorvatApp& app, const conversation::Conversation* conv, float k, float height) {
  ComposerStack s;
  s.box_height = std::max(1.8f * k, app.compose_box ? app.compose_box->height : 0.0f);
  s.keypad = keypad_shown(app);
  const std::optional<std::size_t> c = current_contact_index(app);
  const bool sibling = c && app.contacts[*c].sibling;
  s.bridge_running = conv != nullptr && sibling && bridge_command_running(*conv);
  if (sibling) s.prompt = bridge_prompt(app, app.contacts[*c]);
  const ComposeRefs& refs = app.compose_refs;
  s.strip = refs.edit_of || refs.react_to || refs.reply_to || s.bridge_running || s.prompt;
  // Counts upwards from the window's bottom: margin, box, gap, then the keypad and above it the
  // strip. With k = 20, height 800 and a box of 36, y is 738; a keypad takes it to 716 and a strip
  // to 698. The drawing code relies on the same 1.1 * k and 0.9 * k bands.
  float y = height - 0.8f * k - s.box_height - 0.5f * k;
  if (s.keypad) {
    y -= 1.1f * k;
    s.keypad_top = y;
  }
  if (s.strip) y -= 0.9f * k;
  s.list_bottom = y;
  return s;
}

std::optional<std::string> bridge_prompt(const AppState& app, const types::Contact& contact) {
  if (!contact.sibling || !app.bridge_peer || contact.pubkey != app.bridge_peer) return std::nullopt;
  if (!app.bridge_host && !app.bridge_cwd) return std::nullopt;
  const auto cut = [](const std::optional<std::string>& part) {
    return part ? cut_chars(*part, kPromptChars) : std::string();
  };
  // A missing part leaves its side of the colon empty, so a directory without a host reads ":dir".
  return cut(app.bridge_host) + ":" + cut(app.bridge_cwd);
}

std::optional<ChipBox> filter_chip_box(QorvatApp& app, bool remote, float width, float k, float list_bottom,
                                       std::size_t visible_rows) {
  // At rest the chip's left edge is 4.2 * k from the window's right side, so a slide of 4.2 * k or
  // more takes it out and the function answers none. The conversation screen calls this as well to
  // reserve room, with the same inputs as the drawing below.
  const ChipBox chip{width - k - 3.2f * k + app.conversation_screen.filter_chip_slide,
                     list_bottom - 0.25f * k - 1.3f * k, 3.2f * k, 1.3f * k};
  const std::optional<std::size_t> c = current_contact_index(app);
  // A remote contact with neither chain nor owner woven gets no chip until a row is visible. A
  // conversation without a contact is not held back.
  const bool unwoven = remote && c && !app.contacts[*c].chain_woven && !app.contacts[*c].owner_woven;
  if (chip.left >= width || (unwoven && visible_rows == 0)) return std::nullopt;
  return chip;
}

void draw_composer_band(QorvatApp& app, vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                        vimra::host::HitMask* mask, const PixelRect& clip, const ConversationUnits& m,
                        const conversation::Conversation* conv, bool remote, const ComposerStack& stack,
                        std::size_t visible_rows, HitId pressed) {
  const float k = m.k, t = m.t, w = static_cast<float>(canvas.width());
  const float list_bottom = stack.list_bottom;
  if (stack.strip) {
    const float y = list_bottom + 0.55f * k;
    // A compose target has the strip to itself. Without one, the prompt on the left and the bridge
    // button on the right can appear together.
    if (const std::optional<StripLine> s = strip_line_of(app, conv, remote)) {
      renderer.draw(canvas, s->text, band_open_sans(0.85f * t, s->colour, 500), clip, k, y);
    } else {
      if (stack.prompt) {
        renderer.draw(canvas, *stack.prompt, band_open_sans(0.8f * t, band_half_alpha(theme::kMuted), 500), clip, k, y);
      }
      if (stack.bridge_running) {
        // The top lies 0.713 * k above y, so the button reaches 0.163 * k over the list's lower
        // edge.
        const ChipBox r{w - k - 3.2f * k, y - 0.62f * 1.15f * k, 3.2f * k, 1.15f * k};
        paint_chip_button(canvas, renderer, mask, r, ui_text(ui_key<222>()).to_string(), "Open Sans",
                          band_id(app.blocks.row_action_hit_base, 5), theme::kConfirmButton, app, pressed);
      }
    }
  }
  if (stack.keypad) {
    const float g = 0.12f * k, kh = 0.95f * k;
    // Twelve keys and eleven gaps fill the list's width: with width 400 and k = 20, g is 2.4 and a
    // key about 31.1. The minimum of 0.6 * k keeps keys usable in a narrow window, where the row
    // may then run past the list.
    const float kw = std::max((m.list_width - 11.0f * g) / 12.0f, 0.6f * k);
    const float top = stack.keypad_top + (1.1f * k - kh) / 2.0f;
    for (std::size_t d = 0; d < 12; ++d) {
      const std::string label(1, static_cast<char>(0x10 + d));
      const ChipBox r{k + static_cast<float>(d) * (kw + g), top, kw, kh};
      paint_chip_button(canvas, renderer, mask, r, label, "Oxanium", band_id(app.blocks.dozenal_key_hit_base, d),
                   band_chip_colours(theme::kAlert), app, pressed);
    }
  }
  if (compose_enabled(app)) {
    // The buttons stand in front of the compose box, which the widgets' walk
    // paints behind them afterwards.
    const bool link = app.compose_box && !app.compose_box->span_mode && !compose_link_spans(app).empty();
    const auto paint_button = [&](std::optional<vimra::widgets::Button>& b) {
      if (b) vimra::paint::paint_squircle_button(*b, renderer, canvas, clip, mask, b->id);
    };
    if (link) paint_button(app.link_button);
    paint_button(app.dove_button);
    if (app.blank_button_1) {
      const vimra::widgets::Button& send = *app.blank_button_1;
      const float size = send.height / 2.0f;
      // The icon is painted before its button, because what comes later goes behind. While a
      // bridge command runs the ordinary icon is muted, but the edit icon is not.
      if (app.compose_refs.edit_of) {
        draw_compose_icon_a(canvas, send.centre_x, send.centre_y, size, theme::kAccent);
      } else {
        draw_compose_icon_b(canvas, send.centre_x, send.centre_y, size,
                            stack.bridge_running ? theme::kMuted : theme::kEditStrip);
      }
    }
    paint_button(app.blank_button_1);
    if (mask != nullptr) {
      // The same condition as for painting, so a link button that is not drawn takes no presses.
      if (link && app.link_button) mark_button_hit(*app.link_button, *mask);
      if (app.dove_button) mark_button_hit(*app.dove_button, *mask);
      if (app.blank_button_1) mark_button_hit(*app.blank_button_1, *mask);
    }
  }
  const ConversationScreen& v = app.conversation_screen;
  const std::optional<ChipBox> box = filter_chip_box(app, remote, w, k, list_bottom, visible_rows);
  if (!box) return;
  const ChipBox& chip = *box;
  // The chip is still drawn when the list has no height, but answers no presses.
  // visible_list_height must therefore be set before this call in the frame.
  const HitId id = v.visible_list_height > 0.0f ? app.blocks.row_filter_hit : kNoHit;
  const std::string label = v.row_filter == kFilterWaves  ? ui_text(ui_key<569>()).to_string()
                            : v.row_filter == kFilterText ? ui_text(ui_key<570>()).to_string()
                                                          : ui_text(ui_key<568>()).to_string();
  paint_chip_button(canvas, renderer, mask, chip, label, "Open Sans", id, std::nullopt, app, pressed);
  band_hit_rect(mask, chip, id);
}

void draw_link_sheet(QorvatApp& app, vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                     vimra::host::HitMask* mask, const PixelRect& clip, const ConversationUnits& m, float list_top,
                     float list_bottom, float zoom, HitId pressed) {
  const std::optional<std::string>& url = app.conversation_screen.pending_link;
  if (!url) return;
  const float k = m.k, t = m.t, u = m.u, wl = m.list_width, w = static_cast<float>(canvas.width());
  const vimra::text::TextStyle address = oxanium_style(0.9f * t, theme::kHighlight, 500);
  std::vector<std::string> lines = wrap_text(renderer, *url, address, 0.94f * wl);
  // An address too long for the list keeps the lines that fit, so the buttons
  // stay on the sheet; the last one shown ends in "…".
  const float room = list_bottom - list_top - link_sheet_height(*url, 0, u);
  // The room is what the sheet's fixed parts leave over. With u = 20, an ASCII address and a list
  // 200 high, the fixed parts take 72, and 128 / 20 allows 6 lines. At least one line stays, which
  // also keeps lines.back() valid.
  const auto fit = static_cast<std::size_t>(std::max(1.0f, std::floor(room / std::max(u, 1.0f))));
  if (lines.size() > fit) {
    lines.resize(fit);
    lines.back() += "\u2026";
  }
  const float height = link_sheet_height(*url, lines.size(), u);
  const bool ascii = std::ranges::none_of(*url, [](char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; });
  const float y0 = std::max(list_top, list_bottom - height);
  PixelRect sheet = clip;
  // Negative edges are raised to 0 before the cast, since an unsigned value would wrap to a huge
  // one.
  sheet.min_y = std::max<std::size_t>(sheet.min_y, static_cast<std::size_t>(std::max<std::int64_t>(0, band_px(y0))));
  sheet.max_y = std::min<std::size_t>(sheet.max_y, static_cast<std::size_t>(std::max<std::int64_t>(0, band_px(list_bottom))));
  if (mask != nullptr) vimra::host::fill_hit_rect(*mask, 0, band_px(y0), band_px(w), band_px(list_bottom), kNoHit);

  const float title_y = y0 + u;
  renderer.draw(canvas, ui_text(ui_key<197>()).to_string(), band_open_sans(t, theme::kInk, 600), sheet, k, title_y);
  float y = title_y + 1.1f * u;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    renderer.draw(canvas, lines[i], address, sheet, k, y);
    if (i + 1 < lines.size()) y += u;
  }
  if (!ascii) {
    y += u;
    renderer.draw(canvas, ui_text(ui_key<199>()).to_string(), band_open_sans(0.85f * t, theme::kLinkPrompt, 600), sheet, k, y);
  }
  // After the loop y is still the last text line, so the buttons' centre is one u below it. For
  // three ASCII lines and u = 20, the title is at y0 + 20, the lines at 42, 62 and 82, the button
  // centre at 102 and the buttons' lower edge at 114.6, inside the sheet's height of 132.
  const float bw = 0.28f * wl, bh = 0.9f * 1.4f * u, top = y + u - bh / 2.0f;
  const HitId base = app.blocks.link_consent_hit_base;
  const std::array<std::string, 3> labels = {ui_text(ui_key<198>()).to_string(), ui_text(ui_key<196>()).to_string(),
                                             ui_text(ui_key<12>()).to_string()};
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const ChipBox r{k + static_cast<float>(i) * (bw + 0.5f * u), top, bw, bh};
    const std::optional<theme::ButtonColours> colours =
        i == 0 ? std::optional<theme::ButtonColours>(theme::kActionButton) : std::nullopt;
    paint_chip_button(canvas, renderer, mask, r, labels[i], "Open Sans", band_id(base, i), colours, app, pressed);
    band_hit_rect(mask, r, band_id(base, i));
  }
  const auto thick = static_cast<std::size_t>(std::max(zoom, 1.0f));
  // These fills go beneath what is already painted, so they come last. The thin edge precedes the
  // sheet's face, which would otherwise cover it.
  vimra::paint::fill_rect_under(canvas, 0, band_px(y0), static_cast<std::size_t>(w), thick, 0x20000000u, clip);
  vimra::paint::fill_rect_under(canvas, 0, static_cast<std::int64_t>(sheet.min_y), static_cast<std::size_t>(w),
                                sheet.height(), theme::kDialog, sheet);
}

}  // namespace qorvat::ui
