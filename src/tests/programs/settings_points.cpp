// Where the controls of a Settings page lie in a window of a given size, as
// the program's own frame draws them for a signed-in device: the walkthroughs
// click them with xdotool.
//   qorvat_settings_points WIDTH HEIGHT PAGE ITEM...
// PAGE is a page number; each ITEM is a slot of the page's block, or "box" for
// the page's text box (the idea box on Ideas). Prints one "x y" line per item,
// the centre of its hit area in window pixels, or "none" when the frame does
// not show it. The page's state is a fresh device's: controls above any list
// of items lie where the program draws them.

#include <charconv>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "../support/app_doubles.hpp"
#include "base/clock.hpp"
#include "qorvat/ui/qorvat_app/screen_walk.hpp"
#include "vimra/fake_shell.hpp"
#include "vimra/text/renderer.hpp"

namespace {

std::optional<unsigned> number(std::string_view text) {
  unsigned v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

// The centre of the pixels that carry `id` in the mask.
std::optional<std::pair<std::size_t, std::size_t>> centre_of(const vimra::host::HitMask& mask, vimra::host::HitId id) {
  std::size_t x0 = mask.width(), y0 = mask.height(), x1 = 0, y1 = 0;
  bool any = false;
  for (std::size_t y = 0; y < mask.height(); ++y) {
    for (std::size_t x = 0; x < mask.width(); ++x) {
      if (mask.at(x, y) != id) continue;
      any = true;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
  }
  if (!any) return std::nullopt;
  return std::pair{(x0 + x1) / 2, (y0 + y1) / 2};
}

}  // namespace

int main(int argc, char** argv) {
  using namespace qorvat;
  const std::optional<unsigned> width = argc > 4 ? number(argv[1]) : std::nullopt;
  const std::optional<unsigned> height = argc > 4 ? number(argv[2]) : std::nullopt;
  const std::optional<unsigned> page = argc > 4 ? number(argv[3]) : std::nullopt;
  if (!width || !height || !page || *width == 0 || *height == 0 || *page > 14) {
    std::fprintf(stderr, "usage: qorvat_settings_points WIDTH HEIGHT PAGE ITEM...\n");
    return 2;
  }
  base::ManualClock clock;
  auto app = testing::make_test_app(testing::services_with_keys(clock));
  vimra::FakeEventLoop loop;
  std::unique_ptr<vimra::Window> window = loop.make_window({});
  vimra::text::TextRenderer renderer;
  vimra::paint::PixelRect damage;
  vimra::host::HostCtx ctx;
  ctx.window = window.get();
  ctx.viewport = vimra::host::Viewport::of(*width, *height, 1.0f);
  ctx.text = &renderer;
  ctx.damage = &damage;
  ui::SessionRoots roots;
  for (std::size_t i = 0; i < 3; ++i) {
    std::array<std::uint8_t, 32> part;
    part.fill(static_cast<std::uint8_t>(0x10 + i));
    roots.parts[i] = base::Secret<32>(part);
  }
  app->live_session = std::move(roots);
  app->init(ctx);
  app->screen = ui::Screen::settings(static_cast<std::uint8_t>(*page));

  const std::size_t n = std::size_t{*width} * *height;
  std::vector<std::uint32_t> pixels(n, 0);
  std::vector<std::uint8_t> coverage(n, 255);
  ctx.clip = vimra::paint::PixelRect{0, 0, *width, *height};
  ctx.mask_plane = coverage;
  // The first frame places the widgets the second one paints where they stay.
  for (int frame = 0; frame < 2; ++frame) {
    std::fill(pixels.begin(), pixels.end(), 0u);
    std::fill(coverage.begin(), coverage.end(), std::uint8_t{255});
    damage = {};
    app->render(pixels, ctx);
  }
  if (!app->chrome) return 1;
  for (int i = 4; i < argc; ++i) {
    const std::string_view item = argv[i];
    std::optional<vimra::host::HitId> id;
    if (item == "box") {
      if (app->idea_note_box) id = app->idea_note_box->hit_id();
    } else if (const auto slot = number(item); slot && *slot < 64) {
      id = static_cast<vimra::host::HitId>(app->blocks.settings_page_hit_base + *slot);
    }
    const auto at = id ? centre_of(app->chrome->mask, *id) : std::nullopt;
    if (at) {
      std::printf("%zu %zu\n", at->first, at->second);
    } else {
      std::printf("none\n");
    }
  }
  return 0;
}
