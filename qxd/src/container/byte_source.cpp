/*
 * Serves byte ranges from either a block of memory or a positioned file, with the same range check
 * and error type for both.
 */
#include "qxd/container/byte_source.hpp"

namespace qxd {

std::expected<base::Bytes, SourceError> ByteSource::read_at(std::uint64_t offset, std::uint64_t len) const {
  if (!file_) return read_source_range(bytes_, offset, len);
  std::uint64_t end = 0;
  // The overflow test stops a huge offset plus len from wrapping to a small end.
  if (__builtin_add_overflow(offset, len, &end) || end > size_) {
    return std::unexpected(SourceError(SourceError::OutOfRange{offset, len, size_}));
  }
  auto bytes = read_span_at(*file_, offset, len);
  if (!bytes) return std::unexpected(SourceError(SourceError::Io{std::move(bytes.error())}));
  return std::move(*bytes);
}

std::optional<base::ByteView> ByteSource::view() const {
  if (file_) return std::nullopt;
  return bytes_;
}

}  // namespace qxd
