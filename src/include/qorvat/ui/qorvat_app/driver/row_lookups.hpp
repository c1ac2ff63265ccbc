#pragma once
// What the row actions look up in a conversation's rows (ascending time):
// a row's current text, our reaction to it, its kept recording.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "qorvat/ui/qorvat_app/render/rows/row_indexes.hpp"

namespace qorvat::ui {

// The text of the row (time, mine): the newest live edit of ours naming it, else its own.
std::optional<std::string> row_text(std::span<const MessageRow> rows, std::int64_t time, bool mine);

// Our newest live reaction to the row at `time` (empty: withdrawn).
std::optional<std::string> own_reaction(std::span<const MessageRow> rows, std::int64_t time);

// The call row at `time`'s kept recording row, as the list shows it.
std::optional<std::size_t> recording_row_of(std::span<const MessageRow> rows, std::int64_t time,
                                            const BlobStateFn& blob_state);

}  // namespace qorvat::ui
