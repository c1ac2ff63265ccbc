#pragma once
// What a blob's bytes are, by their first bytes: a media name and the file
// extension a save gives it.

#include <string_view>

#include "base/bytes.hpp"

namespace qorvat::app {

struct MediaKind {
  std::string_view name;
  std::string_view extension;  // without the dot
  friend bool operator==(const MediaKind&, const MediaKind&) = default;
};

// PNG, JPEG, GIF, WebP, PDF, WAV and Qxd documents by their signatures; any
// other bytes are "file" with the extension "bin".
MediaKind media_kind_label(base::ByteView bytes) noexcept;

}  // namespace qorvat::app
