#pragma once
// A PositionedFile over bytes in memory that can cut reads short, report
// interruptions, fail, or hide its size; it records every read.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "qxd/container/positioned_file.hpp"

namespace qxd::testing {

class MemoryFile final : public PositionedFile {
 public:
  explicit MemoryFile(base::Bytes bytes) : bytes_(std::move(bytes)) {}

  base::Bytes bytes_;
  bool size_unknown = false;
  std::size_t max_chunk = SIZE_MAX;  // longest single read
  mutable int interrupts = 0;        // the next reads that report EINTR
  int fail_after = -1;               // reads that succeed before one fails with EIO (-1: never)
  mutable std::vector<std::uint64_t> read_offsets;

  std::optional<std::uint64_t> size() const override {
    if (size_unknown) return std::nullopt;
    return bytes_.size();
  }

  std::expected<std::size_t, std::error_code> read_at(std::uint64_t offset,
                                                      std::span<std::uint8_t> into) const override {
    read_offsets.push_back(offset);
    if (interrupts > 0) {
      --interrupts;
      return std::unexpected(std::make_error_code(std::errc::interrupted));
    }
    if (fail_after >= 0 && good_reads_ >= fail_after) return std::unexpected(std::error_code(EIO, std::generic_category()));
    ++good_reads_;
    if (offset >= bytes_.size()) return 0;
    std::size_t n = std::min({into.size(), max_chunk, bytes_.size() - static_cast<std::size_t>(offset)});
    std::memcpy(into.data(), bytes_.data() + offset, n);
    return n;
  }


 private:
  mutable int good_reads_ = 0;
};

}  // namespace qxd::testing
