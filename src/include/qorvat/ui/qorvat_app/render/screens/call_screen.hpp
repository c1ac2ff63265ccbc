#pragma once
// The call screen drawn in place of the current screen while a call rings in
// or is not set aside: the two parties as discs on the wave field, the name,
// the title, the speed words, the three call buttons and the beam pictures;
// with the data its pre stage keeps between frames, and the header controls
// a conversation carries for calls.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "base/bytes.hpp"
#include "qorvat/network/local_ip/local_ip.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/render/screens/call_screen_model.hpp"
#include "qorvat/ui/qorvat_app/render/screens/ready_screen.hpp"
#include "qorvat/ui/qorvat_app/wave_field/call_path.hpp"
#include "qorvat/ui/qorvat_app/wave_field/field_record.hpp"
#include "vimra/host/app.hpp"
#include "vimra/paint/canvas.hpp"
#include "vimra/widgets/button.hpp"

namespace qorvat::ui {

class QorvatApp;

// The two call discs as RGB pictures of one side (at least 2 pixels).
struct CallDiscs {
  ScaledPicture own, peer;
};

// What the call screen keeps between frames.
struct CallScreenState {
  std::optional<WaveFieldRecord> field;
  HaloHistory halo;
  CallDiscs discs;
  // The call's path colour and the probe behind it (the host's sockets unless
  // a test puts a double in).
  std::shared_ptr<PathProbeCache> path_cache = std::make_shared<PathProbeCache>();
  std::shared_ptr<network::RouteProbe> route_probe = std::make_shared<network::SystemRouteProbe>();
  std::uint32_t path_colour = 0;
  // The timer text the pre stage prepared.
  std::string timer;
};

// The facts of the current call as the app holds them (none without a call).
std::optional<CallFacts> current_call_facts(QorvatApp& app);

// The pre stage's step for a call: the path colour, the timer text, the disc
// pictures (when none or of another side), the wave field record (when the
// geometry changed) and the colour histories.
void prepare_call_screen(QorvatApp& app, const vimra::host::HostCtx& ctx);

// The call screen, in its draw order: parties, calibration and title, speed
// words, buttons, pictures, wave field.
void draw_call_screen(QorvatApp& app, vimra::paint::Canvas& canvas, const vimra::host::HostCtx& ctx,
                      vimra::host::HitMask* mask);

// Adds one paint's time to the field's totals; every 256th call logs the
// mean and starts the total again. Answers whether it logged.
bool note_field_paint(wave::CallScreenSlots& slots, std::uint64_t nanos, std::size_t box_width,
                      std::size_t box_height, std::size_t threads);

// The glow colour of a call button: the face it takes while hovered or
// pressed (none: the ordinary ones); a change rebuilds its face.
void set_glow_colour(vimra::widgets::Button& b, std::optional<std::uint32_t> glow);

// The conversation header's call controls: with no call the wave and beam
// buttons of a friend that can take calls; with a call set aside its status,
// "Terminate" and "Decline". `k` is the layout scale, `row_y` the first row's
// centre and `left` the x no button reaches left of. Answers the rectangle the
// buttons cover; none when nothing was drawn.
std::optional<vimra::paint::PixelRect> draw_header_call_controls(QorvatApp& app, vimra::paint::Canvas& canvas,
                                                                 vimra::text::TextRenderer& renderer,
                                                                 vimra::host::HitMask* mask,
                                                                 const vimra::paint::PixelRect& clip, float k,
                                                                 float row_y, float left);

// The lower edge of the header's call controls whose first row is centred on `row_y`.
float header_controls_bottom(float row_y, float k);

}  // namespace qorvat::ui
