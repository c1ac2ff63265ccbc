#pragma once
// Where a raw file's bytes come from: a file (read at offsets, mapped whole for
// the decoder) or bytes already in memory.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>

#include "base/bytes.hpp"

namespace hespur {

class RawSource {
 public:
  virtual ~RawSource() = default;
  virtual std::uint64_t size() const = 0;
  // Exactly `out.size()` bytes at `offset`, or false (nothing past the end is read).
  virtual bool read_at(std::uint64_t offset, std::span<std::uint8_t> out) const = 0;
  // The whole source as one view (a read-only memory map for a file), or nothing.
  virtual std::optional<base::ByteView> view() const = 0;
};

class MemorySource final : public RawSource {
 public:
  explicit MemorySource(base::ByteView bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  bool read_at(std::uint64_t offset, std::span<std::uint8_t> out) const override;
  std::optional<base::ByteView> view() const override { return bytes_; }

 private:
  base::ByteView bytes_;
};

// Opens `path` for reading; nothing when it cannot be opened or is not a regular file.
std::unique_ptr<RawSource> open_raw_file(const std::filesystem::path& path);

}  // namespace hespur
