#pragma once
// The ICC profile a picture file carries: JPEG APP2 "ICC_PROFILE" segments, a
// PNG's first iCCP chunk (inflated, at most kMaxMetadataBytes), or tag 34675 of
// a TIFF's first directory. Malformed containers read as having no profile.

#include <optional>

#include "base/bytes.hpp"

namespace farnu {

// The PNG's first iCCP chunk: name, zero byte, method 0, a zlib stream.
std::optional<base::Bytes> png_icc_profile(base::ByteView file);
// The first 34675 entry of IFD0 whose bytes lie inside the file.
std::optional<base::Bytes> tiff_icc_profile(base::ByteView file);
// By the file's first bytes: JPEG, PNG or TIFF; none for anything else.
std::optional<base::Bytes> embedded_icc_profile(base::ByteView file);

}  // namespace farnu
