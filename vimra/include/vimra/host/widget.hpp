#pragma once
// The widget interface: every widget of the toolkit is reachable as a Widget,
// which offers its behaviour through four capabilities. A disabled widget
// answers none to all four, so it cannot be clicked, typed into, focused or
// hovered. The application walks the widgets of its current screen and hands
// each to a visitor; clicks, keys, focus, damage and highlights go through them.

#include <cstdint>
#include <optional>
#include <string>

#include "vimra/host/hit.hpp"
#include "vimra/host/key_event.hpp"
#include "vimra/paint/pixel_rect.hpp"
#include "vimra/par/function_ref.hpp"

namespace vimra::text {
class TextRenderer;
}

namespace vimra::host {

class PointerTarget {
 public:
  // x and y in canvas pixels; answers kUsed when the click was used.
  virtual std::uint8_t on_click(float x, float y, Modifiers modifiers) = 0;
  // Whether a click should give the widget keyboard focus.
  virtual bool takes_focus() const = 0;
  // The pointer holds the widget down, or lets go.
  virtual void set_pressed(bool pressed) = 0;

 protected:
  ~PointerTarget() = default;
};

class KeyTarget {
 public:
  // kUsed, or kDeclined so that the caller can offer the key elsewhere. The text
  // widgets lay out their text again with the renderer.
  virtual std::uint8_t on_key(const KeyEvent& event, Modifiers modifiers,
                              text::TextRenderer& renderer) = 0;

 protected:
  ~KeyTarget() = default;
};

class FocusTarget {
 public:
  virtual void set_focused(bool focused) = 0;
  // The widget's rectangle from its centre and size (bounds_from_centre).
  virtual paint::PixelRect bounds() const = 0;

 protected:
  ~FocusTarget() = default;
};

class HoverTarget {
 public:
  virtual void set_hovered(bool hovered) = 0;
  // The tint the frame adds to the stored channels of every pixel carrying the
  // widget's id (red in bits 16..23, green 8..15, blue 0..7); 0 is none.
  virtual std::uint32_t highlight_colour() const = 0;
  // The rectangle the tint is limited to; none is no limit within the window.
  virtual std::optional<paint::PixelRect> highlight_rect(std::uint64_t canvas_width,
                                                         std::uint64_t canvas_height) const = 0;

 protected:
  ~HoverTarget() = default;
};

class Widget {
 public:
  virtual ~Widget() = default;

  virtual HitId hit_id() const = 0;
  // A per-widget hook that every widget kind leaves empty.
  virtual void update() {}
  virtual PointerTarget* as_pointer() = 0;
  virtual KeyTarget* as_key() = 0;
  virtual FocusTarget* as_focus() = 0;
  virtual HoverTarget* as_hover() = 0;
  // What must be repainted this frame, within the canvas; none when nothing changed.
  virtual std::optional<paint::PixelRect> damage_rect(std::uint64_t canvas_width,
                                                      std::uint64_t canvas_height) const = 0;
  // True for the widgets that take typed text.
  virtual bool accepts_text() const = 0;
};

// A widget that is its own four capabilities, offered while it is enabled,
// placed by its centre and size, with the answers most kinds give: no damage of
// its own, no typed text, no pressed state, no highlight rectangle.
class BasicWidget : public Widget,
                    public PointerTarget,
                    public KeyTarget,
                    public FocusTarget,
                    public HoverTarget {
 public:
  explicit BasicWidget(HitId id) : id(id) {}

  HitId hit_id() const override { return id; }
  PointerTarget* as_pointer() final { return is_enabled() ? this : nullptr; }
  KeyTarget* as_key() final { return is_enabled() ? this : nullptr; }
  FocusTarget* as_focus() final { return is_enabled() ? this : nullptr; }
  HoverTarget* as_hover() final { return is_enabled() ? this : nullptr; }
  std::optional<paint::PixelRect> damage_rect(std::uint64_t, std::uint64_t) const override {
    return std::nullopt;
  }
  bool accepts_text() const override { return false; }
  void set_pressed(bool) override {}
  paint::PixelRect bounds() const override;
  std::optional<paint::PixelRect> highlight_rect(std::uint64_t, std::uint64_t) const override {
    return std::nullopt;
  }

  HitId id;
  float centre_x = 0, centre_y = 0, width = 1, height = 1;

 protected:
  // Whether the capabilities are offered.
  virtual bool is_enabled() const = 0;
};

// Handed each widget of the current screen, in the application's order.
class WidgetVisitor {
 public:
  virtual void visit(Widget& widget) = 0;

 protected:
  ~WidgetVisitor() = default;
};

// The application's walk over the widgets of its current screen: hands each
// one to the visitor.
using WidgetWalk = par::FunctionRef<void(WidgetVisitor&)>;

// Delivers a click by id: calls the pointer capability of the widget whose id
// is the target and keeps its answer. A disabled widget has no pointer
// capability, and then nothing happens.
class DeliverToHitWidget final : public WidgetVisitor {
 public:
  DeliverToHitWidget(HitId target, float x, float y, Modifiers modifiers)
      : target_(target), x_(x), y_(y), modifiers_(modifiers) {}

  void visit(Widget& widget) override;
  // The answer of the widget that took the click, if one did.
  std::optional<std::uint8_t> result() const noexcept { return result_; }

 private:
  HitId target_;
  float x_, y_;
  Modifiers modifiers_;
  std::optional<std::uint8_t> result_;
};

// One walk with DeliverToHitWidget; its result.
std::optional<std::uint8_t> deliver_to_hit_widget(WidgetWalk walk, HitId target, float x, float y,
                                                  Modifiers modifiers);

// A widget's rectangle from centre (cx, cy) and size (w, h): x0 = cx − w/2,
// x1 = x0 + w (y likewise); each value below 0 becomes 0, then truncated to an
// unsigned integer (saturating). Not clamped to the canvas.
paint::PixelRect bounds_from_centre(float cx, float cy, float w, float h) noexcept;

// The rectangle (x0, y0)–(x1, y1) clamped to the canvas, its minimum rounded
// down and its maximum rounded up.
paint::PixelRect clamp_outward(float x0, float y0, float x1, float y1, std::uint64_t canvas_width,
                               std::uint64_t canvas_height) noexcept;

// The field rectangle of a widget with centre (cx, cy) and size (w, h):
// clamp_outward of its corners.
paint::PixelRect field_rect(float cx, float cy, float w, float h, std::uint64_t canvas_width,
                            std::uint64_t canvas_height) noexcept;

// The field rectangle grown by the reach of the focus glow of a widget with
// text size s: the glow's horizontal table length left and right, its
// vertical one above and below.
paint::PixelRect glow_rect(float cx, float cy, float w, float h, float s, std::uint64_t canvas_width,
                           std::uint64_t canvas_height) noexcept;

}  // namespace vimra::host
