/*
 * Paints a background in a fixed order: logos, up to two faint texts, a noise fill, then waves.
 * Logos and waves are drawn through callbacks, so the order is kept here while the drawing itself
 * can be swapped. Empty slots are skipped, and a missing renderer drops the texts but not the fill
 * or the waves.
 */
#include "qorvat/ui/qorvat_app/render/background_layer.hpp"

#include "vimra/paint/noise.hpp"
#include "vimra/text/renderer.hpp"

namespace qorvat::ui {
namespace {

constexpr std::uint32_t kFaintFirst = 0x20000000u;
constexpr std::uint32_t kFaintSecond = 0x40000000u;

vimra::text::TextStyle faint_style(float size, std::uint32_t colour) {
  return {"Oxanium", size, colour, 0, 1, 0, 400};
}

}  // namespace

void draw_background_layer(const vimra::paint::Canvas& canvas, vimra::text::TextRenderer* renderer,
                           const BackgroundLayer& layer, LogoPainter logo, WavePainter wave) {
  for (const auto& place : layer.logos) {
    if (place) logo(canvas, *place);
  }
  if (renderer != nullptr) {
    vimra::paint::Canvas target = canvas;
    // The slots are not interchangeable: the first goes through draw, the second through draw_run
    // with a different tint.
    if (const auto& t = layer.texts[0]) {
      renderer->draw(target, t->text, faint_style(t->size, kFaintFirst), std::nullopt, t->x, t->y);
    }
    if (const auto& t = layer.texts[1]) {
      renderer->draw_run(target, t->text, faint_style(t->size, kFaintSecond), std::nullopt, t->x, t->y);
    }
  }
  const vimra::paint::PixelRect region = vimra::paint::intersect(layer.fill, canvas.bounds());
  // The fill needs a canvas of at least 2 by 2 and a region left after clipping; a canvas one
  // pixel wide skips it but still reaches the waves.
  if (canvas.width() >= 2 && canvas.height() >= 2 && !region.empty()) {
    vimra::paint::fill_noise_under(canvas, region, true, std::nullopt, 0, std::nullopt, 0,
                                   layer.colour.value_or(vimra::paint::kNoiseColour));
  }
  for (const auto& place : layer.waves) {
    if (place) wave(canvas, *place);
  }
}

void paint_logo_mark(const vimra::paint::Canvas& canvas, vimra::text::TextRenderer* renderer, const LogoBox& box) {
  if (renderer != nullptr) draw_logo(canvas, *renderer, box);
}

void paint_wave(const vimra::paint::Canvas& canvas, const WavePlace& place) {
  draw_chromatic_wave(canvas, place.band, place.phase, place.frequency);
}

}  // namespace qorvat::ui
