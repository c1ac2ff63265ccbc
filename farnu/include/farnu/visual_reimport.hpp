#pragma once
// An image document imported again without touching its pixels. Its primary plane
// (the first "sensor" plane, else the first plane) must hold bit-packed samples,
// exactly as many as its size and channels call for, and becomes the document's
// first plane, the others following in their order. The view transform is the
// default view's graph without its "plane", "black_white", "idt" and "encode"
// nodes; the primary plane's orientation is added to it unless it already holds a
// valid one, and the plane's crop is kept when it lies inside the plane.

#include <expected>
#include <string>

#include "base/bytes.hpp"
#include "farnu/imported_image.hpp"
#include "qxd/visual/document.hpp"

namespace farnu {

// The document's own container error text when it does not open; "missing
// 'plane'", "primary plane is wrapped under codec '{marker}' — not a bit-packed
// plane", a size over the picture caps or a sample count that does not match.
std::expected<ImportedImage, std::string> reimport_visual_document(base::ByteView bytes);

// The same for a document already opened.
std::expected<ImportedImage, std::string> imported_from_document(qxd::VisualDocument doc);

}  // namespace farnu
