#pragma once
// Process-wide counters of painting work: widget and screen paints, and
// rebuilt control sprites. The painters add to them with atomic adds; the frame
// pipeline takes and resets them once per frame for its statistics.

#include <cstdint>

namespace vimra::paint {

// One paint of a widget or a screen.
void count_paint() noexcept;
// The paints since the last take; resets the count to 0 in one exchange.
std::uint64_t take_paint_count() noexcept;
// Puts back a count taken before work that must not count as painting.
void restore_paint_count(std::uint64_t count) noexcept;

// One rebuild of a control's face or label sprite.
void count_sprite_render() noexcept;
// The rebuilds since the last take; resets the count to 0 in one exchange.
std::uint64_t take_sprite_render_count() noexcept;

}  // namespace vimra::paint
