// The pairing words of a new device joining a fleet, as the Launch screen shows
// them until the device is bound.

#include <algorithm>

#include "oxq/handle_hash.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/launch/handle_field.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/screens/launch_screen.hpp"
#include "qorvat/ui/qorvat_app/render/text_blocks.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "vimra/text/renderer.hpp"
#include "zemk/pair.hpp"

namespace qorvat::ui {
namespace {

using text::ui_key;
using text::ui_text;

// The device's name words from its key and the identity's seed, else the seed
// of the handle typed (the field's text, or the handle the join was started
// for, as starting it empties the field); none without a key or a seed.
std::optional<std::string> device_name(const QorvatApp& app) {
  const zemk::DeviceSigner* keys = app.services->device_keys();
  if (keys == nullptr) return std::nullopt;
  const std::array<std::uint8_t, 32> key = keys->ed25519_public_key();
  if (app.identity.user_identity_seed) return zemk::device_name_words(key, app.identity.user_identity_seed->span());
  std::string typed = handle_box_text(app);
  if (typed.empty() && app.pending_handle) typed = *app.pending_handle;
  if (typed.empty()) return std::nullopt;
  const base::Secret<32> seed(oxq::handle_seed(typed));
  return zemk::device_name_words(key, seed.span());
}

// The strip [0.1·W, min(W, 0.9·W)) × [y − 0.8·c, min(H, y + 0.8·c)) answers to `id`
// whatever was painted there.
void mark_strip(vimra::host::HitMask* mask, const LaunchBand& band, float y, float c, vimra::host::HitId id) {
  if (mask == nullptr || id == vimra::host::kNoHit) return;
  const auto bound = [](float v) { return static_cast<std::int64_t>(std::max(v, 0.0f)); };
  vimra::host::fill_hit_rect(*mask, bound(0.1f * band.width), bound(y - 0.8f * c),
                             bound(std::min(band.width, 0.9f * band.width)),
                             bound(std::min(band.height, y + 0.8f * c)), id);
}

}  // namespace

std::vector<std::string> pairing_word_lines(std::string_view words) {
  std::vector<std::string> split;
  for (char ch : words) {
    if ((ch >= 'A' && ch <= 'Z') || split.empty()) split.emplace_back();
    split.back() += ch;
  }
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < split.size(); ++i) {
    if (i % 4 == 0) {
      lines.push_back(split[i]);
    } else {
      lines.back() += ' ';
      lines.back() += split[i];
    }
  }
  return lines;
}

void draw_pairing_words(QorvatApp& app, const LaunchBand& band, const vimra::paint::Canvas& target,
                        vimra::text::TextRenderer& renderer, vimra::host::HitMask* mask,
                        const vimra::paint::PixelRect& clip) {
  if (!app.pairing_words) return;
  vimra::paint::Canvas canvas = target;
  const float cx = band.width / 2.0f;
  const float size = std::min(0.45f * (band.at(4.0f) - band.at(2.0f)), band.width / 18.0f);
  const float y0 = band.top + band.at(1.5f);

  std::string_view instructions = ui_text(ui_key<60>());
  std::size_t n = 0;
  // The instructions and notes around the words are secondary text, muted yet readable on the backdrop.
  const auto quiet = oxanium_style(0.62f * size, theme::kMuted, 400);
  for (std::size_t start = 0; start <= instructions.size(); ++n) {
    std::size_t end = instructions.find('\n', start);
    if (end == std::string_view::npos) end = instructions.size();
    std::string_view line = instructions.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    renderer.draw_run(canvas, line, quiet, clip, cx, y0 + size + static_cast<float>(n) * 0.93f * size);
    start = end + 1;
  }
  const float y1 = y0 + size + static_cast<float>(n) * 0.93f * size + size / 2.0f;

  const std::vector<std::string> lines = pairing_word_lines(*app.pairing_words);
  const auto strong = oxanium_style(size, theme::kTextStrong, 600);
  for (std::size_t j = 0; j < lines.size(); ++j) {
    renderer.draw_run(canvas, lines[j], strong, clip, cx, y1 + static_cast<float>(j) * 1.35f * size);
  }
  const float y2 = y1 + static_cast<float>(lines.size()) * 1.35f * size;

  float y3 = y2;
  if (const auto name = device_name(app)) {
    y3 = y2 + 0.4f * size;
    renderer.draw_run(canvas, ui_text(ui_key<57>(*name)), oxanium_style(0.8f * size, theme::kMuted, 500), clip, cx, y3);
  }

  const float c = 0.7f * size;
  const float y4 = y3 + 0.9f * size;
  if (app.words_copied) {
    renderer.draw_run(canvas, ui_text(ui_key<59>()), oxanium_style(c, theme::kTextStrong, 600), clip, cx, y4);
  } else {
    renderer.draw_run(canvas, ui_text(ui_key<58>()), oxanium_style(c, theme::kInk, 600), clip, cx, y4);
  }
  mark_strip(mask, band, y4, c, app.copy_words_hit);

  const float y5 = y4 + 0.9f * c + 0.9f * size;
  renderer.draw_run(canvas, ui_text(ui_key<61>()), quiet, clip, cx, y5);

  const float y6 = y5 + 0.93f * size + 1.4f * size;
  const bool armed = app.start_fresh_armed.is_armed();
  renderer.draw_run(canvas, ui_text(armed ? ui_key<63>() : ui_key<62>()),
                    oxanium_style(c, armed ? theme::kEmphasis : theme::kMuted, 500), clip, cx, y6);
  mark_strip(mask, band, y6, c, app.start_fresh_hit);
}

}  // namespace qorvat::ui
