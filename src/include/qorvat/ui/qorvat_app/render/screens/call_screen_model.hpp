#pragma once
// What the call screen shows in each state of a call, worked out before
// anything is drawn: the title, the calibration line, the speed words, which
// discs, halos and glow appear, and the three call buttons with their faces.
// Pure functions of the call's facts; the geometry in pixels comes with them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/clock.hpp"
#include "qorvat/wave/call_screen_slots.hpp"
#include "qorvat/wave/wave_state.hpp"

namespace qorvat::ui {

// The facts of one frame of a call.
struct CallFacts {
  wave::CallPhase phase = wave::CallPhase::dialling;
  bool video = false;         // the call carries video
  bool beam_running = false;  // its beam runs now
  bool reconnecting = false;
  bool mic_silent = false;
  bool peer_known = false;  // the peer is one of our contacts
  bool direct_path = false;
  bool identity = false;     // this device has an identity
  std::string peer_name;     // "?" for a peer that is no contact
  std::string timer;         // the call timer text
  wave::CalibrationStatus calibration;
  std::optional<base::Clock::Monotonic> last_press_at;
  std::optional<std::uint8_t> peer_tier, own_tier;
  // The link figures: round trip in ms (0 before the first), the lost
  // windows of the jitter loss ring, the jitter target in frames.
  std::uint32_t rtt_ms = 0, loss_ring = 0, jitter_target = 0;
  bool pictures_shown = false;
};

// The call buttons, by the widget that carries each.
enum class CallButton : std::uint8_t { reject, primary, decline, back_to_contact, beam };

struct CallButtonLook {
  CallButton button = CallButton::primary;
  std::string label;
  std::optional<std::uint32_t> face;  // none: the default face
  std::optional<std::uint32_t> glow_colour;
  float glow = 0;  // in layout units s
};

struct CallScreenLook {
  std::optional<std::string> calibration_line;
  std::string title;
  bool title_shown = false;
  // Name, discs, halos and speed words (not with pictures).
  bool parties_shown = false;
  bool own_disc = false, peer_disc = false;
  bool own_halo = false, peer_halo = false;
  bool glow = false;
  bool name_in_party_colour = false;
  bool speed_shown = false;
  std::string peer_speed, own_speed;
  // The round trip, loss ring and jitter target, in a wave once it has a round trip.
  std::optional<std::string> link_line;
  // Left-top, centre, right-bottom.
  std::array<CallButtonLook, 3> buttons;
};

// "sublight", "light speed", "ridiculous speed", "ludicrous speed", "plaid";
// 5 and above "sublight"; none "—".
std::string_view speed_words(std::optional<std::uint8_t> tier);

// "round trip {} ms · lost {}/256 · buffer {}" in the display base, or none
// while the round trip is 0.
std::optional<std::string> link_line(const CallFacts& facts);

// The calibration line, or none when idle or when a result came before the
// latest press.
std::optional<std::string> calibration_line(const wave::CalibrationStatus& status,
                                            std::optional<base::Clock::Monotonic> last_press_at);

CallScreenLook call_screen_look(const CallFacts& facts);

// The status text of a call set aside, for the conversation header: "📹
// beaming {}…", "☎ waving {}…" or "☎ in a wave — {}", then " ⚠ no direct
// path" without one; none while it rings.
std::optional<std::string> set_aside_status(const CallFacts& facts);

// The call screen's geometry on a canvas of w × h at layout scale s.
struct CallGeometry {
  std::int64_t field_left = 0, field_top = 0;
  std::size_t field_side = 0;
  double radius = 0;
  std::array<double, 2> own{}, peer{};  // disc centres
  std::array<double, 2> name{};
  double title_y = 0, title_pitch = 0;
  std::size_t picture_height = 0;
  double button_w = 0, button_h = 0;
  std::array<double, 3> columns{};  // xL, xC, xR
  std::array<double, 3> rows{};     // yt, ym, yb
};
CallGeometry call_geometry(double w, double h, double s);

// The frame's layout scale: the harmonic mean of zoom × (2wh / (w + h)) / 32
// and h / 11; 0 when their sum is not above 0.
double call_layout_scale(double w, double h, double zoom);

}  // namespace qorvat::ui
