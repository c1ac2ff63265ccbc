#pragma once
// The inspector reads each listed section straight from the document's bytes,
// apart from the document reader, so that a damaged section is reported in the
// report while the rest goes on; and the small pieces the section tree is made
// of. The readers reserve nothing by a recorded count: a count is only believed
// as far as fields really follow.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "qxd/header.hpp"
#include "qxd/section.hpp"

namespace qxd {

using SectionRead = std::expected<std::vector<QxdField>, std::string>;

// The fields of the section whose "[" is at `offset`, up to its "]".
SectionRead read_section_to_close(base::ByteView bytes, std::uint64_t offset);
// Exactly the entry's count of fields, from the entry's offset (a ">" there is
// stepped over); nothing after the last field is read.
SectionRead read_section_counted(base::ByteView bytes, const TocEntry& entry);

// The entries whose size is not 0, in their order.
std::vector<const TocEntry*> sized_toc_entries(const std::vector<TocEntry>& entries);

// "├─" and "╰─", each glyph in the frame colour.
std::string field_branch();
std::string last_field_branch();

// The pieces between line feeds: none for an empty text, no empty piece after a
// final line feed, empty pieces between two line feeds kept.
std::vector<std::string_view> split_lines(std::string_view text);

// The first `count` bytes (fewer when shorter), each as two upper-case hex digits.
std::vector<std::string> hex_byte_texts(base::ByteView bytes, std::size_t count);

}  // namespace qxd
