/*
 * Works out what the call screen shows and where, without drawing: call facts go in, and strings,
 * colours, flags and pixel positions come out. call_screen_look settles the calibration line
 * first, because call_title lets it take the title's place and title_shown depends on it.
 * set_aside_status makes a single status text from the same facts. call_layout_scale turns window
 * size and zoom into one length, and call_geometry places the parts in multiples of the scale it
 * is given.
 */
#include "qorvat/ui/qorvat_app/render/screens/call_screen_model.hpp"

#include <algorithm>
#include <cmath>

#include "qorvat/text/number_format.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/wave_field/field_record.hpp"
#include "qorvat/ui/theme/theme.hpp"

namespace qorvat::ui {
namespace {

using text::ui_key;
using text::ui_text;
using wave::CallPhase;

bool unicode_space(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view trim_spaces(std::string_view s) {
  while (!s.empty() && unicode_space(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && unicode_space(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// The first piece of `note` split at line breaks that is not blank once trimmed.
std::string_view first_filled_line(std::string_view note) {
  while (true) {
    // Without a line break end is npos, and substr then takes all that is left. " \n a \nb" gives
    // "a", and a note that is blank throughout gives an empty view. The view points into the
    // caller's text and must not outlive it.
    const std::size_t end = note.find('\n');
    const std::string_view piece = trim_spaces(note.substr(0, end));
    if (!piece.empty() || end == std::string_view::npos) return piece;
    note.remove_prefix(end + 1);
  }
}

std::string wave_title(const CallFacts& f, const std::optional<std::string>& calibration) {
  // The order of these tests is the priority: a calibration line hides a silent microphone, which
  // in turn hides a reconnect.
  if (calibration) return *calibration;
  if (f.mic_silent) return f.timer + " · " + ui_text(ui_key<585>()).to_string();
  if (f.reconnecting) return ui_text(ui_key<37>()).to_string();
  if (f.direct_path) return "☎ " + f.timer;
  return ui_text(ui_key<36>(f.timer)).to_string();
}

std::string call_title(const CallFacts& f, const std::optional<std::string>& calibration) {
  switch (f.phase) {
    case CallPhase::ringing:
      if (f.video) return ui_text(ui_key<593>()).to_string();
      return f.direct_path ? ui_text(ui_key<32>()).to_string() : ui_text(ui_key<33>()).to_string();
    case CallPhase::dialling:
      return f.video ? ui_text(ui_key<587>(f.peer_name)).to_string() : ui_text(ui_key<45>(f.peer_name)).to_string();
    case CallPhase::in_wave: return wave_title(f, calibration);
  }
  return {};
}

std::array<CallButtonLook, 3> buttons_of(const CallFacts& f) {
  if (f.phase == CallPhase::ringing) {
    return {{{CallButton::reject, ui_text(ui_key<2>()).to_string(), theme::kDisabledButton.face, std::nullopt, 0.675f},
             {CallButton::primary, ui_text(ui_key<29>()).to_string(), theme::kCallRingingFace, theme::kCallRingingGlow,
              0.75f},
             {CallButton::decline, ui_text(ui_key<1>()).to_string(), theme::kCallFace, theme::kCallGlow, 0.75f}}};
  }
  const std::string beam = f.beam_running ? ui_text(ui_key<31>()).to_string() : ui_text(ui_key<28>()).to_string();
  return {{{CallButton::back_to_contact, ui_text(ui_key<26>()).to_string(), std::nullopt, std::nullopt, 0.6f},
           {CallButton::primary, ui_text(ui_key<9>()).to_string(), theme::kCallFace, theme::kCallGlow, 0.75f},
           {CallButton::beam, beam, f.video ? theme::kCallRingingFace : theme::kCallFace, std::nullopt, 0.6f}}};
}

}  // namespace

std::string_view speed_words(std::optional<std::uint8_t> tier) {
  static constexpr std::array<std::string_view, 5> kWords = {"sublight", "light speed", "ridiculous speed",
                                                             "ludicrous speed", "plaid"};
  if (!tier) return "—";
  // A tier of 5 or more reads as "sublight"; the dash is kept for a missing tier.
  return *tier < kWords.size() ? kWords[*tier] : kWords[0];
}

std::optional<std::string> link_line(const CallFacts& f) {
  if (f.rtt_ms == 0) return std::nullopt;
  return ui_text(ui_key<637>(text::format_u32_in_base(f.rtt_ms), text::format_u32_in_base(f.loss_ring),
                             text::format_u32_in_base(256), text::format_u32_in_base(f.jitter_target)))
      .to_string();
}

std::optional<std::string> calibration_line(const wave::CalibrationStatus& status,
                                            std::optional<base::Clock::Monotonic> last_press_at) {
  using Kind = wave::CalibrationStatus::Kind;
  switch (status.kind) {
    case Kind::idle: return std::nullopt;
    case Kind::looking: return ui_text(ui_key<590>()).to_string();
    case Kind::calibrated:
    case Kind::not_calibrated: break;
  }
  // A press later than the result puts the result away; with no press it stays. A search still
  // running has returned above, so a press does not hide it.
  if (last_press_at && *last_press_at > status.at) return std::nullopt;
  if (status.kind == Kind::not_calibrated) {
    const std::string_view reason = status.text;
    // Only the text before the first line break counts here, even when it is blank, whereas a
    // calibrated note is searched for its first filled line.
    const std::string_view first = reason.substr(0, reason.find('\n'));
    return ui_text(ui_key<592>(std::string(trim_spaces(first)))).to_string();
  }
  std::string line = ui_text(ui_key<591>(text::format_u32_in_base(status.target))).to_string();
  const std::string_view note = first_filled_line(status.text);
  if (!note.empty()) line += " · ⚠ " + std::string(note);
  return line;
}

CallScreenLook call_screen_look(const CallFacts& f) {
  CallScreenLook look;
  const bool wave = f.phase == CallPhase::in_wave;
  if (wave) look.calibration_line = calibration_line(f.calibration, f.last_press_at);
  look.title = call_title(f, look.calibration_line);
  // With pictures on screen the title returns only during a wave that is reconnecting, has a
  // silent microphone or carries a calibration line.
  look.title_shown =
      !f.pictures_shown || (wave && (f.reconnecting || f.mic_silent || look.calibration_line.has_value()));
  look.parties_shown = !f.pictures_shown;
  // Ringing shows the peer's disc alone, dialling one's own alone, and a wave shows both.
  if (look.parties_shown) {
    look.own_disc = f.phase != CallPhase::ringing;
    look.peer_disc = f.phase != CallPhase::dialling;
    look.own_halo = look.own_disc;
    look.peer_halo = wave;
    look.speed_shown = wave;
  }
  look.glow = f.phase == CallPhase::ringing && f.peer_known && f.identity;
  look.name_in_party_colour = f.peer_known && f.identity;
  look.peer_speed = speed_words(f.peer_tier);
  look.own_speed = speed_words(f.own_tier);
  if (look.speed_shown) look.link_line = link_line(f);
  look.buttons = buttons_of(f);
  return look;
}

std::optional<std::string> set_aside_status(const CallFacts& f) {
  std::string text;
  switch (f.phase) {
    case CallPhase::ringing: return std::nullopt;
    case CallPhase::dialling:
      text = f.video ? ui_text(ui_key<587>(f.peer_name)).to_string() : ui_text(ui_key<45>(f.peer_name)).to_string();
      break;
    case CallPhase::in_wave: text = ui_text(ui_key<177>(f.peer_name)).to_string(); break;
  }
  if (!f.direct_path) text += ui_text(ui_key<179>()).to_string();
  return text;
}

double call_layout_scale(double w, double h, double zoom) {
  // Both steps are harmonic means, which lean towards the smaller value. For w = h = 352 and zoom
  // 1, a = 11 and b = 32, so the scale is 704 / 43, about 16.4. However far zoom grows, the result
  // stays below 2 * h / 11. The tests on the sums keep an empty window from dividing by zero.
  const double a = w + h > 0 ? zoom * (2.0 * w * h / (w + h)) / 32.0 : 0.0, b = h / 11.0;
  return a + b > 0 ? 2.0 * a * b / (a + b) : 0.0;
}

CallGeometry call_geometry(double w, double h, double s) {
  // Negative and non-finite values become 0, so the integer casts below stay defined.
  const auto whole_px = [](double v) { return std::isfinite(v) && v > 0 ? std::floor(v) : 0.0; };
  CallGeometry g;
  // The smallest of three limits, but at least 16. With w = 400, h = 800 and s = 16 they are 384,
  // 400 and 561.6, so the side is 384 and the left edge (400 - 384) / 2 = 8.
  const double side = std::floor(std::max(16.0, std::min({24.0 * s, w, h - 14.9 * s})));
  g.field_side = static_cast<std::size_t>(side);
  // The subtraction is signed because the 16 pixel minimum can exceed the window: w = 10 gives -3.
  g.field_left = (static_cast<std::int64_t>(whole_px(w)) - static_cast<std::int64_t>(g.field_side)) / 2;
  g.field_top = static_cast<std::int64_t>(whole_px(0.4 * s));
  const double y0 = static_cast<double>(g.field_top);
  const FieldDiscs discs = field_discs(g.field_left, g.field_top, g.field_side);
  g.radius = discs.radius;
  g.peer = discs.peer;
  g.own = discs.own;
  g.name = {w / 2.0, y0 + side + 1.3 * s};
  g.title_y = y0 + side + 2.4 * s;
  g.title_pitch = 0.85 * s;
  g.picture_height = static_cast<std::size_t>(whole_px(std::max(16.0, h - 0.4 * s - 1.5 * s - (2.4 * s * 2.1 + 0.5 * s))));
  g.button_w = 0.28 * w;
  g.button_h = 2.4 * s;
  g.columns = {w / 2.0 - 0.28 * w - 0.6 * s, w / 2.0, w / 2.0 + 0.28 * w + 0.6 * s};
  // The 1.2 * s is half of button_h, so yb is the centre of a button whose lower edge stands 1.5 *
  // s above the window's bottom. The outer rows lie 2.64 * s apart, which leaves 0.24 * s between
  // two buttons; the middle row is halfway between them.
  const double yb = h - 1.5 * s - 1.2 * s;
  g.rows = {yb - 2.64 * s, yb - 1.32 * s, yb};
  return g;
}

}  // namespace qorvat::ui
