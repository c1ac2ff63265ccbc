#pragma once
// The last block of an inspection report: every section the table of contents
// gives a size, read from the document's bytes and listed as a box-drawing tree
// of its fields. A section that does not read shows its error and its first
// bytes; nothing here fails the inspection.

#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "qxd/header.hpp"

namespace qxd {

// Sections of at least this many bytes open with their name, count and size.
inline constexpr std::uint64_t kLargeSectionBytes = 1'048'576;

void append_section_tree(std::string& out, base::ByteView bytes, const std::vector<TocEntry>& entries);

}  // namespace qxd
