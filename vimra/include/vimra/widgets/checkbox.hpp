#pragma once
// A toggle. A checkbox has no disabled state: it always answers its four
// capabilities. It is painted as a text pill (paint_text_pill): a square badge
// that shows a tick when ticked, then the word-wrapped label; the whole
// declared rectangle carries its HitId.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vimra/host/widget.hpp"

namespace vimra::widgets {

class Checkbox final : public host::BasicWidget {
 public:
  static constexpr std::uint32_t kHoverTint = 0xF2EFDFu;

  explicit Checkbox(host::HitId id = host::kNoHit, std::string label = {})
      : BasicWidget(id), label(std::move(label)) {}

  // True once for every change of the change counter since the last call.
  bool take_change() noexcept;

  // PointerTarget: a click flips the tick and counts one change.
  std::uint8_t on_click(float x, float y, host::Modifiers modifiers) override;
  bool takes_focus() const override { return true; }
  // KeyTarget: Enter and Space flip it; releases and other keys are declined.
  std::uint8_t on_key(const host::KeyEvent& event, host::Modifiers modifiers,
                      text::TextRenderer& renderer) override;
  // FocusTarget
  void set_focused(bool on) override { focused = on; }
  // HoverTarget
  void set_hovered(bool on) override { hovered = on; }
  std::uint32_t highlight_colour() const override { return hovered ? kHoverTint : 0; }

  std::string label;
  // The badge's face colour when not ticked (canvas form).
  std::optional<std::uint32_t> custom_colour;
  float text_size = 12;
  std::uint32_t change_count = 0;
  // The change count the application last acted on.
  std::uint32_t seen_count = 0;
  bool ticked = false;
  bool focused = false;
  bool hovered = false;

  // The label's lines as the pill painter last wrapped them, with what they were
  // wrapped for (the painter wraps again when any of it differs).
  struct WrappedLabel {
    std::string label;
    float width = 0, height = 0, text_size = 0;
    std::size_t faces = 0;  // the renderer's face count: a new face can change widths
    std::vector<std::string> lines;
  };
  std::optional<WrappedLabel> wrapped;

 private:
  bool is_enabled() const override { return true; }  // no disabled state
};

}  // namespace vimra::widgets
