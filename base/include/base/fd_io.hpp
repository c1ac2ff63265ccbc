#pragma once
// Whole reads and writes on an open descriptor, retried across interruptions and
// short counts. Errors are the system's error numbers (errno).

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>

#include "base/bytes.hpp"

namespace base {

// Writes all of `bytes`; a write that takes nothing fails with EIO.
std::expected<void, int> write_all(int fd, ByteView bytes);

// Reads until `out` is full or the file ends: the number of bytes read.
std::expected<std::size_t, int> read_full(int fd, std::span<std::uint8_t> out);

}  // namespace base
