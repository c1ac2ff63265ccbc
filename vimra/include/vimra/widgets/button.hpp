#pragma once
// The push button. A press increments the press counter; the application
// notices presses by comparing it with the count it last acted on (there is no
// callback). The face and label sprites are painted and cached by
// paint_squircle_button (vimra/paint/squircle_controls.hpp); buttons drawn from
// plain parameters every frame use paint_immediate_button.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vimra/host/hit.hpp"
#include "vimra/host/widget.hpp"
#include "vimra/paint/canvas.hpp"

namespace vimra::text {
class TextRenderer;
}

namespace vimra::widgets {

// Canvas-form colours shared by the controls.
inline constexpr std::uint32_t kRestingFace = 0xFFE2DFB5u;   // shows #1D204A
inline constexpr std::uint32_t kPressedFace = 0xFFBEB860u;   // shows #41479F
inline constexpr std::uint32_t kHoveredFace = 0xFFD4CE94u;   // shows #2B316B
inline constexpr std::uint32_t kFocusedFace = 0xFFF1F1D0u;   // shows #0E0E2F
inline constexpr std::uint32_t kLabelColour = 0xFF13232Cu;   // shows #ECDCD3
inline constexpr std::uint32_t kDisabledLabel = 0xFF788184u;

class Button final : public host::BasicWidget {
 public:
  explicit Button(host::HitId id = host::kNoHit, std::string label = {})
      : BasicWidget(id), label(std::move(label)) {}

  // Setters that mark the sprites they affect stale.
  void set_label(std::string text);
  void set_family(std::string name);
  // The face and the label are rebuilt when the size changes; a move only
  // places the sprites elsewhere.
  void set_rect(float cx, float cy, float w, float h);
  void set_label_size(float size);
  void set_custom_colour(std::optional<std::uint32_t> colour);
  // The label's colour follows the enabled flag.
  void set_enabled(bool on);

  // True once for every change of the press counter since the last call.
  bool take_press() noexcept;

  // The custom colour, else kRestingFace.
  std::uint32_t resting_colour() const noexcept { return custom_colour.value_or(kRestingFace); }

  // Writes `hit` into the mask under every pixel of the cached face sprite of
  // alpha above 0, placed at (trunc(cx − w/2), trunc(cy − h/2)), within the mask.
  void write_hit_mask(host::HitMask& mask, host::HitId hit) const;

  // None before the first paint or when nothing of the look changed since;
  // otherwise the last painted rectangle with the field rectangle, or with the
  // glow rectangle when the focus changed.
  std::optional<paint::PixelRect> damage_rect(std::uint64_t canvas_width,
                                              std::uint64_t canvas_height) const override;

  // PointerTarget: a click counts one press.
  std::uint8_t on_click(float x, float y, host::Modifiers modifiers) override;
  bool takes_focus() const override { return true; }
  void set_pressed(bool on) override;
  // KeyTarget: Enter and Space count one press; releases and other keys are declined.
  std::uint8_t on_key(const host::KeyEvent& event, host::Modifiers modifiers,
                      text::TextRenderer& renderer) override;
  // FocusTarget
  void set_focused(bool on) override;
  // HoverTarget: with a stateful colour the face itself shows the state and the
  // tint is 0; otherwise the tint turns the resting face into the state's colour.
  void set_hovered(bool on) override;
  std::uint32_t highlight_colour() const override;
  std::optional<paint::PixelRect> highlight_rect(std::uint64_t canvas_width,
                                                 std::uint64_t canvas_height) const override;

  // The record the painter and the application read and write.
  std::optional<paint::PixelRect> last_painted_rect;
  std::string label;
  host::Sprite face_sprite;
  host::Sprite label_sprite;
  // The face's alpha before its backing, one byte per face sprite pixel.
  std::vector<std::uint8_t> face_alpha;
  std::optional<std::uint32_t> hover_colour;
  std::optional<std::uint32_t> custom_colour;
  std::optional<std::uint32_t> pressed_colour;
  std::optional<std::uint32_t> last_face_colour;
  std::string family = "Open Sans";
  float rim_factor = 0.03125f;
  // The label's size, also the unit of the face margin and the glow decays.
  float label_size = 12;
  std::uint32_t press_count = 0;
  std::uint32_t seen_count = 0;
  bool focused = false;
  bool hovered = false;
  bool pressed = false;
  bool enabled = true;
  bool stateful_colour = false;
  bool face_stale = true;
  bool label_stale = true;
  bool painted_focus = false;
  bool painted_hover = false;

 private:
  bool is_enabled() const override { return enabled; }
};

// A button drawn from plain parameters every frame (no sprites).
struct ImmediateButton {
  float left = 0, top = 0, width = 0, height = 0;
  std::string_view label;
  std::string_view family = "Open Sans";
  host::HitId id = host::kNoHit;
  bool hovered = false;
  bool pressed = false;
  bool enabled = true;
  // The style: a custom face colour and the colour it takes while pressed.
  bool custom_present = false;
  std::uint32_t custom_colour = 0;
  std::uint32_t pressed_colour = 0;
};

// Paints the button under the canvas: its id first (into the mask, over the
// pixels not yet opaque), then the label in front, the face and the rim. A
// label too long for 0.96 of the width shrinks, and when it still does not fit
// the button widens symmetrically.
void paint_immediate_button(const paint::Canvas& canvas, text::TextRenderer& renderer,
                            host::HitMask* mask, const ImmediateButton& button);

}  // namespace vimra::widgets
