#pragma once
// One alert for a batch of rows of one conversation the user was not alerted
// of: the alert's text counts them, its target names the first, and the rows
// are marked notified so they are not alerted again.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace qorvat::app {

struct AppState;

// `contact` names a contact (the caller's guarantee); a `conversation` past the
// list marks nothing. An empty list does nothing. The alert's text (the
// platform layer only keeps its target; empty when no alert was raised).
std::string notify_row_batch(AppState& app, std::size_t contact, std::size_t conversation,
                             std::span<const std::int64_t> row_times);

}  // namespace qorvat::app
