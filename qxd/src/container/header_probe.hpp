#pragma once
// The checks made on the first bytes of a document header before the whole
// header is read: shared by the file sniffer and the container's header reader.

#include <cstdint>
#include <expected>
#include <string>

#include "base/bytes.hpp"

namespace qxd::detail {

// Bytes of a header looked at before its declared length is trusted.
inline constexpr std::uint64_t header_window = 64;

// "header offset {} outside a {}-byte source" when `offset` is not below `size`.
std::expected<void, std::string> check_header_offset(std::uint64_t offset, std::uint64_t size);

// `window` holds the first min(64, size - offset) bytes at `offset`. Checks the
// magic and the z, y and b values that open a header and returns the header
// length L the b value declares, refused when below 8 or past the source's end.
std::expected<std::uint64_t, std::string> probe_header_window(base::ByteView window, std::uint64_t offset,
                                                              std::uint64_t size);

}  // namespace qxd::detail
