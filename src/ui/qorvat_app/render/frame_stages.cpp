#include "qorvat/ui/qorvat_app/render/screens/conversation_screen.hpp"
#include "qorvat/ui/qorvat_app/render/frame_stages.hpp"

#include <array>
#include <cmath>

#include "qorvat/ui/chromatic_wave/chromatic_wave.hpp"
#include "qorvat/ui/qorvat_app/input/place_widgets.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_logo/qorvat_logo.hpp"
#include "qorvat/ui/qorvat_app/render/background_layer.hpp"
#include "qorvat/ui/qorvat_app/render/screens/add_device_screen.hpp"
#include "qorvat/ui/qorvat_app/render/screens/call_screen.hpp"
#include "qorvat/ui/qorvat_app/render/chrome_stage.hpp"
#include "qorvat/ui/qorvat_app/render/panels/contact_panel.hpp"
#include "qorvat/ui/qorvat_app/render/pages/fleet_page.hpp"
#include "qorvat/ui/qorvat_app/render/panels/molecule_panel.hpp"
#include "qorvat/ui/qorvat_app/render/pages/settings_frame.hpp"
#include "qorvat/ui/qorvat_app/render/notices.hpp"
#include "qorvat/ui/qorvat_app/screen_walk.hpp"
#include "vimra/group/blit.hpp"
#include "vimra/paint/colour.hpp"
#include "vimra/paint/finalize.hpp"
#include "vimra/paint/noise.hpp"

namespace qorvat::ui {
namespace {

using vimra::paint::PixelRect;

constexpr std::array<const char*, 15> kPageNames = {
    "You",     "Fleet", "Security", "Recovery", "Appearance", "Notifications", "Updates",      "Diagnostics",
    "Ideas",   "Vault", "Wave",     "Language", "Dozenal",    "Conversations", "About"};

class SyncPressed final : public vimra::host::WidgetVisitor {
 public:
  explicit SyncPressed(vimra::host::HitId pressed) : pressed_(pressed) {}
  void visit(vimra::host::Widget& w) override {
    auto* button = dynamic_cast<vimra::widgets::Button*>(&w);
    if (button == nullptr || !button->enabled) return;
    const bool on = pressed_ != vimra::host::kNoHit && button->id == pressed_;
    if (button->pressed != on) button->set_pressed(on);
  }

 private:
  vimra::host::HitId pressed_;
};

bool shows_orb(const Screen& s) {
  return s.is(ScreenTag::launch) || s.is(ScreenTag::searching) || s.is(ScreenTag::connected) ||
         s.is(ScreenTag::add_device);
}

// The orb's disc under what the layer holds, in the rows of `region` it reaches.
void draw_orb(const OrbImage& orb, const vimra::paint::Canvas& layer, const PixelRect& region,
              const BackdropPlaces& at) {
  const float r = at.orb_radius, cx = at.orb_x, cy = at.orb_y;
  if (r < 1.0f || orb.width == 0 || orb.height == 0 || orb.pixels.size() < std::size_t{orb.width} * orb.height) return;
  const PixelRect box = vimra::paint::intersect(
      region, {static_cast<std::size_t>(std::max(0.0f, cx - r - 1)), static_cast<std::size_t>(std::max(0.0f, cy - r - 1)),
               static_cast<std::size_t>(cx + r + 2), static_cast<std::size_t>(cy + r + 2)});
  for (std::size_t y = box.min_y; y < box.max_y; ++y) {
    for (std::size_t x = box.min_x; x < box.max_x; ++x) {
      const float dx = static_cast<float>(x) + 0.5f - cx, dy = static_cast<float>(y) + 0.5f - cy;
      const float cover = std::clamp(r + 0.5f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
      if (cover <= 0.0f) continue;
      const auto pick = [r](float v, std::uint32_t n) {
        return std::min<std::uint32_t>(n - 1, static_cast<std::uint32_t>(std::clamp((v + r) / (2 * r), 0.0f, 1.0f) * n));
      };
      const std::uint32_t c = orb.pixels[std::size_t{pick(dy, orb.height)} * orb.width + pick(dx, orb.width)];
      std::uint32_t& p = layer.at(x, y);
      p = vimra::paint::under(p, static_cast<std::uint32_t>(cover * 255.0f), c);
    }
  }
}

std::uint32_t tinted(std::uint32_t colour, std::optional<std::uint32_t> tint) {
  if (!tint) return colour;
  std::uint32_t out = colour & 0xFF000000u;
  for (int shift : {16, 8, 0}) {
    const std::uint32_t c = ((colour >> shift) & 0xFFu) + ((*tint >> shift) & 0xFFu);
    out |= std::min<std::uint32_t>(c, 255) << shift;
  }
  return out;
}

vimra::host::LayerPlane* background_plane(QorvatApp& app) {
  if (!app.chrome || app.app_plane_a >= app.chrome->planes.size()) return nullptr;
  return &app.chrome->planes[app.app_plane_a];
}

void prepare_notices(QorvatApp& app, const vimra::host::HostCtx&) { app.notices = build_notices(app); }

void prepare_title(QorvatApp& app, const vimra::host::HostCtx&) { prepare_chrome_title(app); }

void prepare_tabs(QorvatApp& app, const vimra::host::HostCtx&) {
  if (app.screen.is(ScreenTag::settings)) app.settings_tabs = settings_tab_list(app.live_session.has_value());
}

// The contact and molecule panels' scroll limits (the Settings screen's own
// come with its layout): the back cell and three tabs, and the panel's rows.
void prepare_pane_limits(QorvatApp& app, const vimra::host::HostCtx& ctx) {
  const bool contact = app.screen.is(ScreenTag::contact_panel);
  if (!contact && !app.screen.is(ScreenTag::molecule_panel)) return;
  const SettingsLayout l = settings_layout(static_cast<float>(ctx.viewport.width),
                                           static_cast<float>(ctx.viewport.height), ctx.viewport.zoom);
  const float rows = contact ? contact_panel_rows(app) : molecule_panel_rows(app);
  const PaneLimits limits = settings_pane_limits(l, 3, rows, std::nullopt);
  app.settings_scroll_a_max = limits.tabs;
  app.settings_scroll_b_max = limits.page;
}

}  // namespace

std::string screen_label(const Screen& s) {
  switch (s.tag) {
    case ScreenTag::launch: return "Launch";
    case ScreenTag::ready: return "Ready";
    case ScreenTag::searching: return "Searching";
    case ScreenTag::conversation: return "Conversation";
    case ScreenTag::add_device: return "AddDevice";
    case ScreenTag::settings: return std::string("Settings:") + (s.value < kPageNames.size() ? kPageNames[s.value] : "");
    case ScreenTag::contact_panel: return "ContactPanel";
    case ScreenTag::molecule_panel: return "MoleculePanel";
    case ScreenTag::connected: return "Connected";
  }
  return {};
}

void sync_pressed_flags(QorvatApp& app, vimra::host::HitId pressed) {
  SyncPressed sync(pressed);
  visit_screen_widgets(app, sync);
}

void note_zoom(QorvatApp& app, const vimra::host::HostCtx& ctx) {
  const float zoom = ctx.viewport.zoom;
  if (zoom == app.last_zoom) return;
  if (ctx.control || ctx.super_key) app.zoom_dirty = true;
  app.last_zoom = zoom;
}

std::vector<FramePreparer> default_frame_preparers() {
  // The conversation's view data comes before the title, which may name the open group.
  return {prepare_notices,
          [](QorvatApp& app, const vimra::host::HostCtx&) { prepare_conversation_view(app); },
          prepare_title,
          prepare_tabs,
          prepare_pane_limits,
          prepare_fleet_page,
          prepare_call_screen,
          place_widgets};
}

std::vector<std::uint8_t> settings_tab_list(bool identity_present) {
  if (identity_present) return {0, 1, 2, 3, 13, 10, 5, 6, 7, 8, 9, 11, 12, 14};
  return {14, 6, 2};
}

BackdropPlaces backdrop_places(std::size_t width, std::size_t height, std::optional<float> floor) {
  BackdropPlaces at;
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  at.orb_radius = 0.12f * std::min(w, h);
  at.orb_x = w / 2.0f;
  at.orb_y = 0.28f * h;
  if (floor && at.orb_y + at.orb_radius > *floor) {
    // The disc keeps its top and shrinks until its bottom stands on the floor.
    const float top = at.orb_y - at.orb_radius;
    at.orb_radius = std::max(0.0f, (*floor - top) / 2.0f);
    at.orb_y = top + at.orb_radius;
  }
  const float r = at.orb_radius;
  at.logo_x0 = static_cast<std::int64_t>(at.orb_x - 0.75f * r);
  at.logo_x1 = static_cast<std::int64_t>(at.orb_x + 0.75f * r);
  at.logo_height = static_cast<std::int64_t>(0.5f * r);
  at.logo_top = static_cast<std::int64_t>(at.orb_y) - at.logo_height / 2;
  const auto left_edge = static_cast<std::size_t>(std::max(0.0f, at.orb_x - 1.1f * r));
  const auto right_edge = std::min(width, static_cast<std::size_t>(at.orb_x + 1.1f * r));
  at.wave_x0 = {0, right_edge};
  at.wave_x1 = {left_edge, width};
  at.wave_rows = height / 4;
  at.wave_y0 = static_cast<std::int64_t>(at.orb_y) - static_cast<std::int64_t>(at.wave_rows / 2);
  return at;
}

std::optional<float> orb_floor(const QorvatApp& app, std::size_t height) {
  if (!app.screen.is(ScreenTag::add_device)) return std::nullopt;
  return add_device_title_top(app, static_cast<float>(height));
}

BackgroundInputs background_inputs(const QorvatApp& app, std::size_t width, std::size_t height,
                                   const vimra::text::TextRenderer* renderer) {
  BackgroundInputs in;
  in.width = width;
  in.height = height;
  if (const auto tint = storage_tint(app)) {
    in.colour = vimra::paint::display_rgb(tinted(vimra::paint::canvas_colour(vimra::paint::kNoiseColour), tint));
  }
  in.orb_screen = shows_orb(app.screen);
  in.floor = orb_floor(app, height);
  if (app.orb_image) {
    in.orb_pixels = app.orb_image->pixels.data();
    in.orb_count = app.orb_image->pixels.size();
    in.orb_width = app.orb_image->width;
    in.orb_height = app.orb_image->height;
  }
  in.renderer = renderer;
  return in;
}

void paint_background(const QorvatApp& app, const vimra::paint::Canvas& layer, const PixelRect& region,
                      vimra::text::TextRenderer* renderer) {
  const PixelRect r = vimra::paint::intersect(region, layer.bounds());
  if (r.empty()) return;
  // The retained layer's old pixels in the region are dropped first.
  for (std::size_t y = r.min_y; y < r.max_y; ++y) std::ranges::fill(layer.row(y).subspan(r.min_x, r.width()), 0u);
  const BackgroundInputs in = background_inputs(app, layer.width(), layer.height(), renderer);
  BackgroundLayer params;
  params.fill = r;
  params.colour = in.colour;
  const BackdropPlaces at = backdrop_places(layer.width(), layer.height(), in.floor);
  const auto clip_top = static_cast<std::int64_t>(r.min_y), clip_bottom = static_cast<std::int64_t>(r.max_y);
  if (in.orb_screen) {
    // The logo's box lies inside the orb: the mark paints the wordmark, then
    // the orb's disc under it, in the orb's rows of the region.
    const PixelRect orb_rows = vimra::paint::intersect(
        r, {r.min_x, static_cast<std::size_t>(std::max(0.0f, at.orb_y - at.orb_radius - 1)), r.max_x,
            static_cast<std::size_t>(std::max(0.0f, at.orb_y + at.orb_radius + 2))});
    if (!orb_rows.empty()) {
      params.logos[0] = LogoBox{at.logo_x0, at.logo_x1, at.logo_top, at.logo_height,
                                static_cast<std::int64_t>(orb_rows.min_y), static_cast<std::int64_t>(orb_rows.max_y)};
    }
    for (std::size_t i = 0; i < 2; ++i) {
      params.waves[i] = WavePlace{{at.wave_x0[i], at.wave_x1[i], at.wave_y0, at.wave_rows, clip_top, clip_bottom},
                                  0.0f, i == 0 ? kBackdropWaveFrequency : 1.0f};
    }
  }
  const auto logo = [&](const vimra::paint::Canvas& canvas, const LogoBox& box) {
    paint_logo_mark(canvas, renderer, box);
    const PixelRect rows{r.min_x, static_cast<std::size_t>(box.clip_top), r.max_x, static_cast<std::size_t>(box.clip_bottom)};
    if (app.orb_image) draw_orb(*app.orb_image, canvas, rows, at);
  };
  const auto wave = [](const vimra::paint::Canvas& canvas, const WavePlace& place) { paint_wave(canvas, place); };
  draw_background_layer(layer, renderer, params, logo, wave);
}

void background_stage(QorvatApp& app, std::size_t w, std::size_t h, bool whole, vimra::text::TextRenderer* renderer) {
  vimra::host::LayerPlane* plane = background_plane(app);
  if (plane == nullptr) return;
  vimra::paint::PixelRect damage;
  if (whole || plane->pixels.size() != w * h) {
    // A new size takes a buffer from the pool and hands the old one back.
    if (plane->pixels.size() != w * h) {
      app.chrome->pool.give_back(std::exchange(plane->pixels, app.chrome->pool.take(w * h)));
      app.background_painted.reset();
    }
    // A layer marked dirty may have been cleared or written over by its owner.
    BackgroundInputs in = background_inputs(app, w, h, renderer);
    if (plane->dirty || app.background_painted != in) {
      const vimra::paint::Canvas layer(plane->pixels, damage, w, h);
      paint_background(app, layer, layer.bounds(), renderer);
      app.background_painted = std::move(in);
    }
    if (whole && app.pending_scroll != 0) {
      plane->dirty = true;
      if (vimra::host::LayerPlane* c = app.app_plane_b < app.chrome->planes.size() ? &app.chrome->planes[app.app_plane_b] : nullptr)
        c->dirty = true;
    }
    return;
  }
  if (!app.scroll_request) return;
  const vimra::host::ScrollRequest& s = *app.scroll_request;
  vimra::paint::scroll_pixels(plane->pixels, w, h, s.region.min_x, s.region.min_y, s.region.max_x, s.region.max_y, s.dy);
  // The moved pixels are no longer what a full paint gives.
  app.background_painted.reset();
  const vimra::paint::Canvas layer(plane->pixels, damage, w, h);
  paint_background(app, layer, s.band, renderer);
}

void mark_button_hit(const vimra::widgets::Button& button, vimra::host::HitMask& mask) {
  if (!button.enabled || button.id == vimra::host::kNoHit) return;
  const PixelRect r = vimra::host::bounds_from_centre(button.centre_x, button.centre_y, button.width, button.height);
  vimra::host::fill_hit_rect(mask, static_cast<std::int64_t>(r.min_x), static_cast<std::int64_t>(r.min_y),
                             static_cast<std::int64_t>(r.max_x), static_cast<std::int64_t>(r.max_y), button.id);
}

void flatten_stage(QorvatApp& app, const vimra::paint::Canvas& canvas, const PixelRect& clip) {
  const std::size_t w = canvas.width(), h = canvas.height();
  if (vimra::host::LayerPlane* plane = background_plane(app)) {
    if (plane->pixels.size() == w * h && !clip.empty()) {
      vimra::group::blit_group_image(plane->pixels, 0, 0, static_cast<float>(w), static_cast<float>(h), 0,
                                     canvas.pixels(), w, h, clip);
      canvas.grow_damage(clip);
    }
    plane->dirty = false;
  }
  app.pending_scroll = 0;
  if (!app.hitmask_view || app.hitmask_colours.empty() || !app.chrome) return;
  const auto ids = app.chrome->mask.ids();
  const std::size_t n = std::min(ids.size(), canvas.pixels().size());
  const std::size_t mw = app.chrome->mask.width();
  if (mw != w) return;
  for (std::size_t y = clip.min_y; y < clip.max_y; ++y) {
    for (std::size_t x = clip.min_x; x < clip.max_x; ++x) {
      const std::size_t i = y * w + x;
      if (i >= n) return;
      canvas.pixels()[i] = ids[i] < app.hitmask_colours.size() ? app.hitmask_colours[ids[i]] : 0u;
    }
  }
}

}  // namespace qorvat::ui
