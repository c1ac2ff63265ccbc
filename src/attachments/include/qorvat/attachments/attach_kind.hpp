#pragma once
// The kind of an attachment worked out from its leading bytes and the
// extension of its name, never taken from the sender; and the file extension
// that matches a blob's bytes. Pure functions, callable on any thread.

#include <string_view>

#include "base/bytes.hpp"
#include "qorvat/types/attach_kind.hpp"

namespace qorvat::attachments {

// Magic numbers decide, except that a ZIP container is a program when named as
// an application package, a TIFF-based file is a camera raw when named as one,
// and a Qxd document is a raw image when it holds a spectral image. Bytes no
// signature names are text (or code, by the name) when their first 8,192 bytes
// are NUL-free UTF-8, a character cut off at the very end allowed.
types::AttachKind detect_attach_kind(base::ByteView bytes, std::string_view name);

// Whether any byte is zero.
bool contains_nul(base::ByteView bytes);

// Whether "spectral_image" occurs within the first 4,096 bytes.
bool has_spectral_image_marker(base::ByteView bytes);

// "jpg", "png", "webp", "dng", "qxd", "mp3", "m4a", ... for bytes of a kind
// the viewer and the player know; "bin" for anything else.
std::string_view media_kind_label(base::ByteView bytes);

}  // namespace qorvat::attachments
