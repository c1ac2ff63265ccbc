#pragma once
// Roster adoption: the rows of a pulled fleet roster merged into the contact
// list. A row newer than the friend we hold updates it, or removes it when it
// is a tombstone (the friend goes into the booted list); a row for a friend we
// do not hold adds it, unless the friend was booted after the row was made or
// the row claims our own identity under a key that is not ours. A row stamped
// more than 300 s ahead of the shared time is never taken, whatever it says.
// When the slot lacks one of our friends, or holds an older row for one, our
// roster is pushed back after the pass.

#include <cstddef>
#include <cstdint>
#include <span>

#include "zemk/fstate.hpp"

namespace qorvat::app {

struct AppState;

// How far ahead of the current time a row may be stamped: 300 s in Orven ticks.
inline constexpr std::int64_t kRosterFutureTicks = 426'122'347'800;

// What one pass did: rows that updated a held friend, friends appended,
// tombstones applied, and whether the slot was behind our roster.
struct RosterAdoption {
  std::size_t adopted = 0;
  std::size_t merged = 0;
  std::size_t removed = 0;
  bool local_ahead = false;
};

// Merges `rows` in order into the contacts (siblings never match a row), then
// saves, refreshes, re-owns and pushes back as the pass requires.
RosterAdoption adopt_fleet_roster(AppState& app, std::span<const ::zemk::RosterRow> rows);

}  // namespace qorvat::app
