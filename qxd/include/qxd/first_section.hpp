#pragma once
// Where the first section of a document lies, for readers that take its body in
// place (QxdSection::parse_at reads it through the same steps).

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "qxd/header.hpp"

namespace qxd {

// The position of the first section's "[", or nothing for an empty section (an
// entry of size 0 and count 0, whose name must then be valid); the body lies at
// the entry's offset, or at header_length when the offset is 0.
std::expected<std::optional<std::size_t>, std::string> first_section_body(const TocList& toc,
                                                                          base::ByteView data,
                                                                          std::uint64_t header_length);
// The same for a first entry already read from the table of contents.
std::expected<std::optional<std::size_t>, std::string> first_section_body(const TocEntry& first,
                                                                          base::ByteView data,
                                                                          std::uint64_t header_length);

}  // namespace qxd
