#pragma once
// Reading a whole document of the application's own records: the header is
// verified, then every section of its table of contents is parsed.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "qxd/section.hpp"
#include "qxd/verified.hpp"

namespace qxd {

// The sections in their stored order. Errors: "verified read: {}" (the header or
// its hashes or signature do not check out), "sections: {}" (a body does not parse).
std::expected<std::vector<qxd::QxdSection>, std::string> parse_qxd_document(base::ByteView bytes,
                                                                            const qxd::PinnedKey& pinned = std::nullopt);

// A section of a verified document, left where it lies: its name and where its
// body starts, nothing for an empty section.
struct SectionBody {
  std::string name;
  std::optional<std::size_t> at;
};

// What parse_qxd_document reads and refuses, with the same errors, without making
// the sections: every body is walked with the field cursor.
std::expected<std::vector<SectionBody>, std::string> read_section_bodies(base::ByteView bytes,
                                                                        const qxd::PinnedKey& pinned = std::nullopt);

}  // namespace qxd
