#pragma once
// The reader's view of a text attachment: its bytes as lines. The UI thread opens
// the reader, so the text is bounded: a larger attachment is saved instead.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.hpp"

namespace qorvat::attachments {

inline constexpr std::size_t kReaderLimit = 4'194'304;

// Nothing above kReaderLimit bytes. Otherwise the text as UTF-8 with each invalid
// sequence shown as U+FFFD, split at each line feed (a carriage return before it
// dropped, no empty line after a final line feed), each tab as four spaces.
std::optional<std::vector<std::string>> reader_lines(base::ByteView bytes);

}  // namespace qorvat::attachments
