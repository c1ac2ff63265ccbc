#pragma once
// Opening an image document kept in a container of generations: the newest
// generation's index names every section, and each is handed to the reader its
// name selects and merged into one VisualDocument. A spectral image document is
// first decoded whole from its first generation (its chain of generations
// checked) and the newest generation's other sections are applied over it. An
// `image` document (icon or preview) is refused with kImageNotVisual.

#include <expected>
#include <filesystem>

#include "base/bytes.hpp"
#include "qxd/container/byte_source.hpp"
#include "qxd/container/errors.hpp"
#include "qxd/container/generation_header.hpp"
#include "qxd/container/positioned_file.hpp"
#include "qxd/visual/document.hpp"

namespace qxd {

// The whole container in memory; every body parsed is copied out first.
std::expected<VisualDocument, VisualDocumentError> open_visual_document(base::ByteView bytes);

// An existing file opened for reading only and read by position; closed before
// returning. A file that cannot be opened: Message "{path}: {system error}".
std::expected<VisualDocument, VisualDocumentError> open_visual_file(const std::filesystem::path& path);

// The document whose newest generation the caller located in `file`, which stays
// open. The same steps and errors as the openers above.
std::expected<VisualDocument, VisualDocumentError> decode_visual_document(const PositionedFile& file,
                                                                         const GenerationHeader& newest);

// The steps the three share, over either kind of source.
std::expected<VisualDocument, VisualDocumentError> decode_newest_generation(const ByteSource& source,
                                                                           const GenerationHeader& newest);

}  // namespace qxd
