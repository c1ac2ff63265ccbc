#pragma once
// Where the user reads: the newest visible row of the open conversation.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace qorvat::app {

struct AppState;

struct ReadPosition {
  std::size_t contact = 0;  // index in the contact table
  std::int64_t time = 0;    // the row's time, Orven ticks
  std::uint8_t ref_kind = 0;
};

// The open conversation's contact and its newest row that is neither deleted
// nor a control row; none without an open conversation of a contact or such a row.
std::optional<ReadPosition> current_read_position(AppState& app);

}  // namespace qorvat::app
