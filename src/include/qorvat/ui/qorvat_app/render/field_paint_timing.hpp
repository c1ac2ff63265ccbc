#pragma once
// The timing of the call screen's field paint behind its "WAVE:" line.

#include <cstddef>

#include "base/clock.hpp"
#include "qorvat/wave/call_screen_slots.hpp"
#include "vimra/par/function_ref.hpp"

namespace qorvat::ui {

// Runs `paint` (the field's paint) between two readings of `clock` and notes
// the time it took with the pool's thread count (`note_field_paint`); answers
// whether it logged.
bool time_field_paint(base::Clock& clock, wave::CallScreenSlots& slots, std::size_t box_width, std::size_t box_height,
                      vimra::par::FunctionRef<void()> paint);

}  // namespace qorvat::ui
