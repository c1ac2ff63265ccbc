#pragma once
// An image file converted into an image document that records the viewer's
// edits. A document converted onto itself takes one more generation (its file
// is only appended to); anything else is imported and written whole as a new
// document beside it, never over a file already there.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

#include "farnu/orientation.hpp"

namespace farnu {

// Converts `source` into the document `destination`; returns the path written
// (the destination itself in place, else the free name taken for it). In place
// when the two name the same path; else the import of the source, with the
// orientation and the edits in its view transform, written through a
// temporary file renamed into place. Fails with the import's, the reader's or
// the writer's text, or "{path}: {error}".
std::expected<std::filesystem::path, std::string> convert_to_qxd_document(const std::filesystem::path& source,
                                                                          const std::filesystem::path& destination,
                                                                          std::uint16_t orientation,
                                                                          std::span<const ViewOp> edits);

}  // namespace farnu
