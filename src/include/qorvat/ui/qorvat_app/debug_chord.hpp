#pragma once
// The debug chord: a letter pressed while "[" and "]" are held flips one of the
// toolkit's process-wide debug switches and logs its new state.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.hpp"

namespace qorvat::ui {

class QorvatApp;

// Applies the chord key `key` (a lower-case letter) and answers whether the
// chord used it. `clock` seeds the hit-mask view's colours.
bool debug_chord(QorvatApp& app, char32_t key, base::Clock& clock);

// The same without the log: the line it would log, or nothing for a key the
// chord does not use.
std::optional<std::string> apply_debug_chord(QorvatApp& app, char32_t key, base::Clock& clock);

// 256 opaque colours in canvas form from a 32-bit xorshift started at `seed`
// with bit 0 set.
std::vector<std::uint32_t> hitmask_colour_table(std::uint32_t seed);

}  // namespace qorvat::ui
