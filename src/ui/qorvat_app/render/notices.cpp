/*
 * Turns the app's state into short coloured notice lines, chooses the tint for storage trouble and
 * paints two lines of text for a selected window. build_notices and storage_tint read the same two
 * storage flags, so a storage notice and the tint come and go together. Each text is looked up by
 * key through ui_text. The clock notice takes two lookups, first the amount and then the text that
 * receives it.
 */
#include "qorvat/ui/qorvat_app/render/notices.hpp"

#include "qorvat/text/number_format.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "vimra/paint/fill.hpp"
#include "vimra/text/renderer.hpp"

namespace qorvat::ui {
namespace {

using text::ui_key;
using text::ui_text;

// Saturates instead of wrapping, so a huge offset shows as 4294967295 and not as a small number.
std::uint32_t clamp_u32(std::uint64_t v) noexcept { return v > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(v); }

}  // namespace

std::string clock_off_text(std::int64_t offset_seconds) {
  // |offset| without overflow for the smallest i64.
  const std::uint64_t s = offset_seconds < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(offset_seconds)
                                             : static_cast<std::uint64_t>(offset_seconds);
  std::string amount;
  // Base 16 keeps the amount in seconds at any size. Other bases use the largest whole unit,
  // rounded down: 7199 s gives 7199 / 3600 = 1 under key 89, and 3599 s gives 59 under key 90.
  if (text::display_base() == 16) {
    amount = ui_text(ui_key<91>(clamp_u32(s))).to_string();
  } else if (s >= 3600) {
    amount = ui_text(ui_key<89>(clamp_u32(s / 3600))).to_string();
  } else if (s >= 60) {
    amount = ui_text(ui_key<90>(clamp_u32(s / 60))).to_string();
  } else {
    amount = ui_text(ui_key<91>(clamp_u32(s))).to_string();
  }
  return ui_text(ui_key<88>(amount, offset_seconds < 0)).to_string();
}

std::vector<Notice> build_notices(const QorvatApp& app) {
  std::vector<Notice> out;
  // Lost data outranks degraded storage: with both flags set, just the first is reported.
  if (app.storage_lost_data) {
    out.push_back({ui_text(ui_key<86>()).to_string(), theme::kEmphasis});
  } else if (app.storage_degraded) {
    out.push_back({ui_text(ui_key<84>()).to_string(), theme::kDegraded});
  }
  if (app.unattended_reboot) out.push_back({ui_text(ui_key<87>()).to_string(), theme::kNotice});
  if (app.clock_off_shown) out.push_back({clock_off_text(app.clock_off_seconds), theme::kNotice});
  if (app.update_offer && *app.update_offer != app.build_version && updates_auto_on(app)) {
    out.push_back({ui_text(ui_key<423>(shown_version(*app.update_offer))).to_string(), theme::kAccent});
  }
  return out;
}

std::optional<std::uint32_t> storage_tint(const QorvatApp& app) {
  if (app.storage_lost_data || app.storage_degraded) return theme::kTint;
  return std::nullopt;
}

void draw_selected_window(const vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                          const vimra::paint::PixelRect& clip) {
  const float w = static_cast<float>(canvas.width()), h = static_cast<float>(canvas.height());
  if (w + h <= 0.0f) return;
  // The harmonic mean of the sides sizes the text and leans towards the shorter one: 800 by 600
  // gives about 686, so sizes near 86 and 29. The return above keeps an empty canvas from dividing
  // zero by zero.
  const float hm = 2.0f * w * h / (w + h);
  vimra::paint::Canvas target = canvas;
  renderer.draw_run(target, ui_text(ui_key<64>()).view(),
                    {.family = "Oxanium", .size = hm / 8.0f, .colour = theme::kInk, .weight = 800}, clip, w / 2.0f,
                    0.4f * h);
  renderer.draw_run(target, ui_text(ui_key<65>()).view(),
                    {.family = "Oxanium", .size = hm / 24.0f, .colour = theme::kInk, .weight = 500}, clip, w / 2.0f,
                    0.58f * h);
  vimra::paint::fill_rect_under(canvas, 0, 0, canvas.width(), canvas.height(), theme::kSelectedFill, clip);
}

}  // namespace qorvat::ui
