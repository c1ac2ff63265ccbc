#pragma once
// A stored document made readable: every section with its fields and values,
// one per line, coloured with terminal escapes from the inspector's theme.

#include <expected>
#include <string>

#include "base/bytes.hpp"

namespace qxd {

// The document's sections in stored order: a line "[name]" in the frame
// colour, then a line "  field: value, value" per field, each value in its
// kind's marker colour (plain when the kind has none). Errors as
// parse_qxd_document.
std::expected<std::string, std::string> inspect_document(base::ByteView bytes);

}  // namespace qxd
