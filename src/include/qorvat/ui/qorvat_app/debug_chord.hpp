#pragma once
// The debug chord: a letter pressed while "[" and "]" are held flips one of the
// toolkit's process-wide debug switches, forces a repaint, or wipes this
// device's local state ("n" keeps the session, "u" ends it, "x" wipes and
// quits through the close path).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {

class QorvatApp;

// Applies the chord key `key` (a lower-case letter) and answers whether the
// chord used it. `clock` seeds the hit-mask view's colours.
bool debug_chord(QorvatApp& app, char32_t key, base::Clock& clock);

// The same without the log: the line it would log, or nothing for a key the
// chord does not use ("x" logs nothing: it asks for the quit).
std::optional<std::string> apply_debug_chord(QorvatApp& app, char32_t key, base::Clock& clock);

// 256 opaque colours in canvas form: from `seed` with bit 0 set, each entry
// takes three xorshift32 steps s1, s2, s3 and is the complement of s1's
// third byte, s2's second and s3's top byte placed as red, green and blue.
std::vector<std::uint32_t> hitmask_colour_table(std::uint32_t seed);

// The vault files of the configuration and then the data folder are deleted,
// logged under `label`; the number deleted.
std::uint64_t nuke_vault_files(std::string_view label);

// The "x" chord's end, once the close path has run: the files go, the session,
// the device's binding marker and the log with them, and standard error says so.
void wipe_and_leave(AppState& app);

}  // namespace qorvat::ui
