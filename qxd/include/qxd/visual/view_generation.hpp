#pragma once
// A view generation appended to an image document in place: the document as
// its newest generation stands, a chain graph "g{n}" over its source plane
// carrying the edits and a view "v{n}" on it made the default, where n is one
// past the newest generation's number. Earlier graphs and views leave the
// index; nothing else of the file is rewritten.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

#include "qxd/spectral_image/spectral_image.hpp"

namespace qxd {

// Appends under the file's lock with the tool "farnu" and the action "view".
// An orientation other than 1 comes first as the op "orientation" [code].
// Fails with "{path}: {error}" when the file cannot be opened, the container's
// or the decoder's own text, or "missing 'plane'" for a document without planes.
std::expected<void, std::string> append_view_generation(const std::filesystem::path& path, std::uint16_t orientation,
                                                        std::span<const ViewOp> edits);

}  // namespace qxd
