#include "qxd/document.hpp"

#include "base/format.hpp"
#include "qxd/header.hpp"

namespace qxd {

std::expected<std::vector<qxd::QxdSection>, std::string> parse_qxd_document(base::ByteView bytes,
                                                                            const qxd::PinnedKey& pinned) {
  auto header = qxd::parse_verified_header(bytes, pinned);
  if (!header) return std::unexpected(base::format("verified read: {}", header.error()));
  auto sections = qxd::parse_toc_sections(header->toc, bytes, header->header_length);
  if (!sections) return std::unexpected(base::format("sections: {}", sections.error()));
  return std::move(*sections);
}

}  // namespace qxd
