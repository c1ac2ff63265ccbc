#pragma once
// What the image container reads from: bytes in memory or an open file read by
// position. Either way a read is a copy of an exact range, refused when the range
// does not lie inside the source.

#include <cstdint>
#include <expected>
#include <optional>

#include "base/bytes.hpp"
#include "qxd/container/errors.hpp"
#include "qxd/container/positioned_file.hpp"

namespace qxd {

class ByteSource {
 public:
  static ByteSource memory(base::ByteView bytes) { return ByteSource(bytes, nullptr); }
  // The file must outlive the source. Its size is read once; a size the platform
  // cannot tell makes an empty source.
  static ByteSource file(const PositionedFile& file) { return ByteSource({}, &file); }

  std::uint64_t size() const { return size_; }
  // OutOfRange for a range past the end (its end overflowing included); a file's
  // failed read is Io with the read's text.
  std::expected<base::Bytes, SourceError> read_at(std::uint64_t offset, std::uint64_t len) const;
  // The bytes themselves, for a memory source.
  std::optional<base::ByteView> view() const;

 private:
  ByteSource(base::ByteView bytes, const PositionedFile* file)
      : bytes_(bytes), file_(file), size_(file ? file->size().value_or(0) : bytes.size()) {}
  base::ByteView bytes_;
  const PositionedFile* file_ = nullptr;
  std::uint64_t size_ = 0;
};

}  // namespace qxd
