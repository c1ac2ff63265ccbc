#pragma once
// What the viewer's frame tests share: viewers of synthetic images with their
// widgets on ids of their own, and a 1280 × 800 canvas with its hit mask and the
// embedded fonts, recording every text run drawn.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "farnu/display_mapping.hpp"
#include "qorvat/ui/qorvat_app/render/viewer/viewer_frame.hpp"
#include "vimra/text/embedded_faces.hpp"

namespace qorvat::ui::viewer_testing {

inline constexpr std::size_t kWidth = 1280, kHeight = 800;
inline constexpr float kHarmonic = 1000.0f;

// The viewer's twelve buttons on ids 101.. and its slider after them.
inline void give_test_controls(ImageViewer& v) {
  const std::array<const char*, 12> labels = {"1:1", "Fit", "save", "Info", "HDR", "Crop",
                                              "CCW", "CW",  "X Lin", "Y Lin", "Clip", "Out"};
  v.controls.clear();
  for (std::size_t i = 0; i < labels.size(); ++i) {
    v.controls.emplace_back(static_cast<vimra::host::HitId>(101 + i), labels[i]);
  }
  v.slider = vimra::widgets::Slider(static_cast<vimra::host::HitId>(113));
}

// A viewer of `linear` (W × H × 3 values) as the drain makes it.
inline ImageViewer viewer_of_linear(std::uint32_t w, std::uint32_t h, std::vector<std::int32_t> linear) {
  farnu::RenderedImage r;
  r.display_pixels = farnu::render_display_pixels(linear, 0.0f, false, false, std::nullopt);
  r.linear_rgb = std::move(linear);
  r.display_width = r.view_width = r.rendered_width = r.cell_columns = r.source_width = w;
  r.display_height = r.view_height = r.rendered_height = r.cell_rows = h;
  r.display_bits = 16;
  r.title = "farnu \u2014 test";
  r.info_lines = {"test.png  1 kB  "};
  r.channel_names = {"R", "G", "B"};
  ImageViewer v = viewer_from_rendered(std::move(r));
  give_test_controls(v);
  return v;
}

inline ImageViewer uniform_viewer(std::uint32_t w, std::uint32_t h, std::int32_t value) {
  return viewer_of_linear(w, h, std::vector<std::int32_t>(std::size_t{w} * h * 3, value));
}

// Every pixel its own colour.
inline ImageViewer striped_viewer(std::uint32_t w, std::uint32_t h) {
  std::vector<std::int32_t> linear;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      linear.insert(linear.end(), {static_cast<std::int32_t>(8000 * (x + 1)), static_cast<std::int32_t>(20000 * (y + 1)),
                                   static_cast<std::int32_t>(3000 * (x + y + 1))});
    }
  }
  return viewer_of_linear(w, h, std::move(linear));
}

class FrameBench : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const vimra::text::EmbeddedFace& face : vimra::text::embedded_faces_group_a()) renderer.add_face(face.bytes);
    renderer.set_run_observer([this](const vimra::text::DrawnRun& run) { runs.push_back(run.text); });
    pixels.assign(kWidth * kHeight, 0);
  }
  vimra::paint::Canvas canvas() { return vimra::paint::Canvas(pixels, damage, kWidth, kHeight); }
  // A fresh frame of `v` for the window's display zoom and the pointer, as
  // the window shows it once the plots' counts for it are taken in (counted
  // here in place of the worker).
  void draw(ImageViewer& v, float display_zoom = 1.0f, float px = -1.0f, float py = -1.0f) {
    draw_once(v, display_zoom, px, py);
    if (!settle_viewer_counts(v)) return;
    // Cached button labels are not drawn again: the runs of both frames count.
    std::vector<std::string> first = std::move(runs);
    draw_once(v, display_zoom, px, py);
    runs.insert(runs.begin(), first.begin(), first.end());
  }
  // One frame from whatever counts the viewer keeps.
  void draw_once(ImageViewer& v, float display_zoom = 1.0f, float px = -1.0f, float py = -1.0f) {
    std::ranges::fill(pixels, 0u);
    mask.clear();
    runs.clear();
    vimra::paint::Canvas c = canvas();
    render_viewer(v, c, renderer, c.bounds(), &mask, kHarmonic, display_zoom, px, py);
  }
  std::uint32_t pixel(std::size_t x, std::size_t y) const { return pixels[y * kWidth + x]; }
  bool drawn(std::string_view text) const { return std::ranges::find(runs, text) != runs.end(); }

  vimra::text::TextRenderer renderer;
  std::vector<std::uint32_t> pixels;
  vimra::paint::PixelRect damage;
  vimra::host::HitMask mask{kWidth, kHeight};
  std::vector<std::string> runs;
};

}  // namespace qorvat::ui::viewer_testing
