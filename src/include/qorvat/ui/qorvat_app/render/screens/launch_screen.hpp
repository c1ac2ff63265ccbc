#pragma once
// The Launch screen: its status line, the mint warning or the handle-taken
// choice, the handle label and field with the attest button, the revoked
// device's retry, and in the join-a-fleet mode the pairing words of this new
// device in place of the label, the field and the buttons.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "vimra/host/hit.hpp"
#include "vimra/paint/canvas.hpp"

namespace vimra::text {
class TextRenderer;
}

namespace qorvat::ui {

class QorvatApp;

// The band the screen lays itself out in, for a window of W × H at `zoom`.
struct LaunchBand {
  float width = 0, height = 0;
  float margin = 0;      // M = W / 8 (whole pixels)
  float inner = 0;       // W' = W − 2M
  float top = 0;         // T
  float bottom = 0;      // B
  float unit = 0;        // u = (B − T) / 9.25
  float field = 0;       // F = ⌊3W' / 4⌋
  float field_left = 0;  // FL = M + (W' − F) / 2
  // ⌊f · u⌋.
  float at(float f) const;
};
LaunchBand launch_band(std::uint32_t width, std::uint32_t height, float zoom);

// The status line's text and colour (canvas form), none when no line shows.
struct StatusLine {
  std::string text;
  std::uint32_t colour = 0;
};
std::optional<StatusLine> launch_status_line(const QorvatApp& app);

// The pairing words as the screen shows them: split at every capital A–Z,
// four words to a line.
std::vector<std::string> pairing_word_lines(std::string_view words);

// Draws the screen front to back (the notice stack that ends it is the frame's).
void draw_launch_screen(QorvatApp& app, const vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                        vimra::host::HitMask* mask, const vimra::paint::PixelRect& clip, float zoom,
                        vimra::host::HitId pressed);

// The pairing words display below the status strip.
void draw_pairing_words(QorvatApp& app, const LaunchBand& band, const vimra::paint::Canvas& canvas,
                        vimra::text::TextRenderer& renderer, vimra::host::HitMask* mask,
                        const vimra::paint::PixelRect& clip);

}  // namespace qorvat::ui
