#pragma once
// The stages of one frame besides the chrome: the screen's label for the PERF
// lines, the pressed flags, the zoom watch, the pre stage's preparers, the
// background layer and the flatten stage.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qorvat/ui/qorvat_app/render/background_inputs.hpp"
#include "qorvat/ui/qorvat_app/render/render_state.hpp"
#include "qorvat/app/state/screen.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "vimra/host/app.hpp"
#include "vimra/paint/canvas.hpp"
#include "vimra/widgets/button.hpp"

namespace vimra::text {
class TextRenderer;
}

namespace qorvat::ui {

// "Launch", "Ready", …, "Settings:" and the page's name.
std::string screen_label(const Screen& screen);

// Every enabled button on screen is pressed exactly when its id is `pressed`;
// flags are written only when they change.
void sync_pressed_flags(QorvatApp& app, vimra::host::HitId pressed);

// A changed zoom becomes the last zoom seen, and is marked for the settings
// writer when Ctrl or Super was held (NaN counts as changed).
void note_zoom(QorvatApp& app, const vimra::host::HostCtx& ctx);

// The pre stage's steps: the notices, the conversation's view data (the
// reaction list, the open group's caption, the bond offer notes), the
// chrome's title, the settings tab list, the panes' scroll limits, and the
// persistent widgets' places.
std::vector<FramePreparer> default_frame_preparers();

// The settings pages in tab order: with an identity 0, 1, 2, 3, 13, 10, 5, 6,
// 7, 8, 9, 11, 12, 14; without one 14, 6, 2.
std::vector<std::uint8_t> settings_tab_list(bool identity_present);

// Where the backdrop of the orb screens puts its pieces in a W × H window: the
// orb's disc (centre and radius), the logo's box inside it, and the two waves
// left and right of the disc, each as tall as a quarter of the window. With a
// floor the disc reaches no lower than it: it keeps its top and shrinks.
struct BackdropPlaces {
  float orb_x = 0, orb_y = 0, orb_radius = 0;
  std::int64_t logo_x0 = 0, logo_x1 = 0, logo_top = 0, logo_height = 0;
  std::array<std::size_t, 2> wave_x0{}, wave_x1{};
  std::int64_t wave_y0 = 0;
  std::size_t wave_rows = 0;
};
BackdropPlaces backdrop_places(std::size_t width, std::size_t height, std::optional<float> floor = std::nullopt);

// The floor of the orb on the current screen: above the add-device title, none elsewhere.
std::optional<float> orb_floor(const QorvatApp& app, std::size_t height);

// The first wave's frequency (the second runs at 1).
inline constexpr float kBackdropWaveFrequency = 1.5f;

// What paint_background paints a W × H layer from, for the current screen.
BackgroundInputs background_inputs(const QorvatApp& app, std::size_t width, std::size_t height,
                                   const vimra::text::TextRenderer* renderer);

// The window's background layer over every pixel of `region`: on the screens
// without content of their own around it (Launch, Searching, AddDevice,
// Connected) the logo (when a text renderer is given) with the orb under it
// and the two chromatic waves; the dithered fill everywhere (tinted while
// storage is in trouble).
void paint_background(const QorvatApp& app, const vimra::paint::Canvas& layer, const vimra::paint::PixelRect& region,
                      vimra::text::TextRenderer* renderer);

// On a whole frame the retained background is repainted in full unless it
// already holds a full paint of the same inputs and is not marked dirty;
// otherwise it is moved by the frame's scroll blit and the uncovered band
// repainted.
void background_stage(QorvatApp& app, std::size_t width, std::size_t height, bool whole,
                      vimra::text::TextRenderer* renderer);

// The button's id over its whole rectangle (centre and size, truncated, cut
// to the mask), for a button drawn as a picture whose corners are see-through;
// a disabled button writes nothing.
void mark_button_hit(const vimra::widgets::Button& button, vimra::host::HitMask& mask);

// The background layer under everything the frame drew (within `clip`), then
// the hit-mask view when it is on and has colours.
void flatten_stage(QorvatApp& app, const vimra::paint::Canvas& canvas, const vimra::paint::PixelRect& clip);

}  // namespace qorvat::ui
