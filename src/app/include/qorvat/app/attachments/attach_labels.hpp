#pragma once
// The texts that name an attachment's size in a conversation: a short size
// and the caption of a row that carries a file.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "qorvat/conversation/message_row.hpp"

namespace qorvat::app {

// The presence of a blob on this device by its content hash: 0 absent, bit 0
// set when the whole blob is held, 2 not known yet.
using BlobStateFn = std::function<std::uint8_t(const std::array<std::uint8_t, 32>&)>;

// In base 10 the count, U+202F and "B", "kB" or "MB" (rounded to the nearest
// unit); in the other bases the doubling-scale size.
std::string format_size_short(std::uint64_t bytes);

// A row without a file: its text. A call recording: "▶︎ recording · {size}",
// with " — fetching…" while its blob is not held. Any other file: the paper
// clip, the name, the size, and " — tap for actions" while not held.
std::string format_size_label(const conversation::MessageRow& row, const BlobStateFn& blob_state);

}  // namespace qorvat::app
