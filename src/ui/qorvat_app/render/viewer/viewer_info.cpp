// The viewer's info box (the image's information lines, the state line, the
// crop and the readout of the pixel under the pointer) and its key help, at
// the bottom of the image area; the key help gives way to a wide info box.

#include <algorithm>
#include <cmath>

#include "base/format.hpp"
#include "farnu/image_info.hpp"
#include "qorvat/ui/qorvat_app/render/viewer/viewer_frame.hpp"
#include "vimra/paint/fill.hpp"

namespace qorvat::ui {
namespace {

constexpr std::uint32_t kInfoHelpInk = 0xff656565u;


// Turns a drawn extent into a pixel count by dropping the fraction: 12.7 gives 12. Zero, negative
// and NaN inputs fail the test and give 0. The cap comes before the cast because converting a
// float too large for size_t is undefined.
std::size_t info_to_size(float v) noexcept { return v > 0.0f ? static_cast<std::size_t>(std::min(v, 1e12f)) : 0; }

std::string info_signed2(float v) { return base::format("{}", base::Fixed{v, 2, true}); }

std::string info_state_line(const ImageViewer& v, const ViewerFrame& f) {
  std::string exposure = "EV " + info_signed2(v.exposure);
  // A bias within 1e-4 of zero counts as none and leaves the exposure alone on the line. An
  // exposure of 0.5 with a bias of 1.25 shows both and their total of 1.75.
  if (std::abs(v.exposure_bias) > 1e-4f) {
    exposure = base::format("EV {}  baseline {}  total {}", info_signed2(v.exposure), info_signed2(v.exposure_bias),
                            info_signed2(v.exposure + v.exposure_bias));
  }
  const std::string mode = base::format("{}  {}", exposure, v.demosaic_rcd ? "RCD" : "binned");
  return base::format("{}  zoom {}x  clip {}  hdr {}", mode, farnu::format_trimmed(3, f.s), v.clip ? "on" : "off",
                      v.hdr ? "on (3x\u2212x\u00b3)/2" : "off");
}

}  // namespace

std::string viewer_raw_readout(const ImageViewer& v, std::uint64_t ix, std::uint64_t iy) {
  std::string out;
  // With no raw samples, or a pixel outside the view, the readout stays empty and the caller's
  // line ends its raw part there. The coordinates are unsigned, so only the upper bounds need a
  // test.
  if (v.raw_samples.empty() || ix >= v.view_width || iy >= v.view_height) return out;
  for_each_raw_sample(v, ix, iy, [&](std::uint8_t colour, std::uint16_t sample) {
    if (!out.empty()) out += ' ';
    // A colour index past the end of the name list prints "?", so the sample itself still shows.
    out += colour < v.channel_names.size() ? v.channel_names[colour] : std::string("?");
    out += ' ';
    out += std::to_string(sample);
  });
  return out;
}

std::vector<std::string> viewer_info_lines(const ImageViewer& v, const ViewerFrame& f, float px, float py) {
  // A copy, as the lines added below change from frame to frame with the zoom, the crop and the
  // pointer and must not pile up in the viewer.
  std::vector<std::string> lines = v.info_lines;
  lines.push_back(info_state_line(v, f));
  if (v.crop) {
    const ViewerCrop& c = *v.crop;
    // Corners that are equal or reversed show an extent of 0 instead of a difference below zero:
    // x0 = 40 with x1 = 30 gives a width of 0.
    lines.push_back(base::format("crop {},{}  {}\u00d7{}  (click: nearest corner to cursor)", c.x0, c.y0,
                                 c.x1 > c.x0 ? c.x1 - c.x0 : 0, c.y1 > c.y0 ? c.y1 - c.y0 : 0));
  }
  const float W = static_cast<float>(f.W), H = static_cast<float>(f.H);
  // The pointer has to be over the scaled image and also left of the image area's right edge,
  // since a zoomed image can reach past it. A NaN pointer fails the comparisons, and a scale of 0
  // is turned away before the divisions below.
  if (px >= f.ox && py >= f.oy && px < f.ox + W * f.s && py < f.oy + H * f.s && px < v.left + f.aw && f.s > 0.0f) {
    // Undoes the offset and scale of the drawn image: with ox = 100 and s = 2, px = 107 gives 3.5,
    // which is pixel column 3.
    const auto ix = static_cast<std::uint64_t>(std::max((px - f.ox) / f.s, 0.0f));
    const auto iy = static_cast<std::uint64_t>(std::max((py - f.oy) / f.s, 0.0f));
    std::string linear;
    // Pixels lie row by row with three values each: for W = 100, pixel (3,2) starts at (2 * 100 +
    // 3) * 3 = 609. Testing k + 2 covers the last of the three, so an empty or short buffer just
    // leaves the linear part out.
    const std::uint64_t k = (iy * f.W + ix) * 3;
    if (k + 2 < v.linear_rgb.size()) {
      linear = base::format("  lin {} {} {}", base::Fixed{v.linear_rgb[k] / 65535.0, 4},
                            base::Fixed{v.linear_rgb[k + 1] / 65535.0, 4}, base::Fixed{v.linear_rgb[k + 2] / 65535.0, 4});
    }
    lines.push_back(base::format("px {},{}  raw {}{}", ix, iy, viewer_raw_readout(v, ix, iy), linear));
  }
  return lines;
}

std::vector<std::string> viewer_key_help_lines(const ImageViewer& v) {
  std::vector<std::string> lines = {
      "\u2190 \u2192  next / previous",
      "F  image only, fitted    N  image only, 1:1",
      "1  1:1    I  info    E  export    V  convert to QXD",
      "+ \u2212 0  exposure    H  HDR    X  crop    r R  rotate",
  };
  if (v.source_path) lines.emplace_back("Ctrl+C / Ctrl+V  copy / paste IDT  (Shift forces)");
  lines.emplace_back("Esc  close");
  return lines;
}

void draw_viewer_info(const ImageViewer& v, const ViewerFrame& f, vimra::paint::Canvas& canvas,
                      vimra::text::TextRenderer& text, const vimra::paint::PixelRect& clip, float px, float py) {
  // All measures grow from the frame's unit: u = 20 gives fs = 18, lh = 23.4 and pad = 10, so
  // three lines make a box 80.2 high whose lower edge is 10 above the bottom.
  const float U = static_cast<float>(f.u), fs = 0.9f * U, lh = 1.3f * fs, pad = 0.5f * U;
  const float bottom = static_cast<float>(f.bottom), xr = static_cast<float>(f.xr);
  const std::vector<std::string> lines = viewer_info_lines(v, f, px, py);
  const float bx = v.left + pad, hb = static_cast<float>(lines.size()) * lh + pad, bt = bottom - pad - hb;
  const vimra::text::TextStyle style = viewer_text_style(fs, kViewerInk);
  float wmax = 0.0f;
  // The text is drawn before its veil because the veil's width comes from the widest line drawn;
  // that is why the fill below has to go under what is already there.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const float w = text.draw(canvas, lines[i], style, clip, bx + pad / 2.0f,
                              bt + pad / 2.0f + (static_cast<float>(i) + 0.5f) * lh);
    if (!std::isnan(w)) wmax = std::max(wmax, w);
  }
  // The veil ends at xr at the latest, even if a line is wider. Should xr lie left of bx, the
  // negative width becomes 0 in info_to_size.
  const float iw = std::min(wmax + pad, xr - bx);
  vimra::paint::fill_rect_under(canvas, viewer_to_i64(bx), viewer_to_i64(bt), info_to_size(iw), info_to_size(hb), kViewerVeil, clip);

  const std::vector<std::string> help = viewer_key_help_lines(v);
  const vimra::text::TextStyle help_style = viewer_text_style(0.85f * fs, kInfoHelpInk);
  float mw = 0.0f;
  // The help is measured before anything of it is drawn, since its width decides whether it
  // appears at all.
  for (const std::string& line : help) mw = std::max(mw, text.measure(line, help_style));
  const float re = xr - pad, kw = mw + pad, kl = re - kw;
  // More than one pad must remain between the boxes. With bx = 10, pad = 10 and kl = 330, an info
  // box 300 wide leaves the help in place and one 310 wide removes it. Written as a negated "less
  // than", the test also returns on NaN.
  if (!(bx + iw + pad < kl)) return;
  const float klh = 0.85f * lh, kh = static_cast<float>(help.size()) * klh + pad, kt = bottom - pad - kh;
  for (std::size_t j = 0; j < help.size(); ++j) {
    text.draw_block(canvas, help[j], help_style, clip, re - pad / 2.0f,
                    kt + pad / 2.0f + (static_cast<float>(j) + 0.5f) * klh);
  }
  vimra::paint::fill_rect_under(canvas, viewer_to_i64(kl), viewer_to_i64(kt), info_to_size(kw), info_to_size(kh), kViewerVeil, clip);
}

}  // namespace qorvat::ui
