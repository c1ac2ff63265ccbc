#pragma once
// A horizontal value from 0 to 1 with a round knob. A change made by the user
// increments the change counter, which the application compares with the value
// it saw last.

#include <cstdint>
#include <optional>

#include "vimra/host/hit.hpp"
#include "vimra/host/widget.hpp"
#include "vimra/paint/canvas.hpp"

namespace vimra::widgets {

class Slider final : public host::BasicWidget {
 public:
  // The step of ArrowLeft and ArrowRight.
  static constexpr float kKeyStep = 1.0f / 64;

  explicit Slider(host::HitId id = host::kNoHit) : BasicWidget(id) {}

  // While enabled: the value under pointer x, clamp((x − left) / max(width,
  // 0.000001), 0, 1), stored and counted when it differs. Answers the value; a
  // disabled slider answers x and changes nothing.
  float set_from_pointer(float x);

  // Paints the track and the knob under the canvas and writes `hit` over the
  // whole field rectangle.
  void paint(const paint::Canvas& canvas, host::HitMask* mask, host::HitId hit);

  // PointerTarget: a click sets the value under the pointer.
  std::uint8_t on_click(float x, float y, host::Modifiers modifiers) override;
  bool takes_focus() const override { return false; }
  // KeyTarget: ArrowLeft and ArrowRight step by 1/64, Home and End go to 0 and
  // 1 (counted only when the value changes); releases and other keys are declined.
  std::uint8_t on_key(const host::KeyEvent& event, host::Modifiers modifiers,
                      text::TextRenderer& renderer) override;
  // FocusTarget
  void set_focused(bool on) override { focused = on; }
  // HoverTarget
  void set_hovered(bool on) override;
  std::uint32_t highlight_colour() const override { return 0; }

  std::optional<paint::PixelRect> last_painted_rect;
  float value = 0.5f;
  std::uint32_t change_count = 0;
  // The value as of the last paint (−1 before the first).
  float painted_value = -1;
  bool focused = false;
  bool hovered = false;
  bool enabled = true;
  bool painted_enabled = true;
  bool painted_focused = false;

 private:
  bool is_enabled() const override { return enabled; }
  // Stores `v` and counts a change when it differs (or either is not a number).
  void store(float v);
};

}  // namespace vimra::widgets
