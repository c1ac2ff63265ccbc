#pragma once
// Reading a whole document of the application's own records: the header is
// verified, then every section of its table of contents is parsed.

#include <expected>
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

}  // namespace qxd
