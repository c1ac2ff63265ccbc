#pragma once
// Bytes in memory read as a positioned file (an Exif block, a file already read,
// a fuzzer's input), borrowed: the bytes must outlive the reader.

#include <algorithm>
#include <cstring>

#include "base/bytes.hpp"
#include "qxd/container/positioned_file.hpp"

namespace farnu {

class BytesFile final : public qxd::PositionedFile {
 public:
  explicit BytesFile(base::ByteView bytes) : bytes_(bytes) {}

  std::optional<std::uint64_t> size() const override { return bytes_.size(); }
  std::expected<std::size_t, std::error_code> read_at(std::uint64_t offset,
                                                      std::span<std::uint8_t> into) const override {
    if (offset >= bytes_.size()) return 0;
    const std::size_t n = std::min<std::size_t>(into.size(), bytes_.size() - static_cast<std::size_t>(offset));
    std::memcpy(into.data(), bytes_.data() + offset, n);
    return n;
  }

 private:
  base::ByteView bytes_;
};

}  // namespace farnu
