#pragma once
// Small TIFF files laid out by hand, in either byte order: IFD0 and optional Exif
// and GPS directories, each value longer than four bytes placed after its
// directory. An entry may instead carry a raw value field (an offset or count
// that points anywhere).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.hpp"

namespace farnu::testing {

class TiffBuilder {
 public:
  explicit TiffBuilder(bool big_endian) : be_(big_endian) {}

  enum Dir { ifd0, exif, gps };

  // A value of `count` items of `type` whose bytes (in host order of each item
  // already converted by the helpers below) are `data`.
  void add(Dir d, std::uint16_t tag, std::uint16_t type, std::uint32_t count, base::Bytes data) {
    dirs_[d].push_back({tag, type, count, std::move(data), std::nullopt});
  }
  // An entry whose 4-byte value field is `raw`, as a number in the file's order.
  void add_raw(Dir d, std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t raw) {
    dirs_[d].push_back({tag, type, count, {}, raw});
  }
  void ascii(Dir d, std::uint16_t tag, const std::string& text, std::uint16_t type = 2) {
    base::Bytes b(text.begin(), text.end());
    b.push_back(0);
    const auto n = static_cast<std::uint32_t>(b.size());
    add(d, tag, type, n, std::move(b));
  }
  void bytes(Dir d, std::uint16_t tag, std::uint16_t type, const base::Bytes& b) {
    add(d, tag, type, static_cast<std::uint32_t>(b.size()), b);
  }
  void short1(Dir d, std::uint16_t tag, std::uint16_t v) { add(d, tag, 3, 1, u16(v)); }
  void long1(Dir d, std::uint16_t tag, std::uint32_t v) { add(d, tag, 4, 1, u32(v)); }
  void rationals(Dir d, std::uint16_t tag, std::uint16_t type, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& r) {
    base::Bytes b;
    for (auto [n, den] : r) {
      auto x = u32(n), y = u32(den);
      b.insert(b.end(), x.begin(), x.end());
      b.insert(b.end(), y.begin(), y.end());
    }
    add(d, tag, type, static_cast<std::uint32_t>(r.size()), std::move(b));
  }

  base::Bytes u16(std::uint16_t v) const {
    return be_ ? base::Bytes{std::uint8_t(v >> 8), std::uint8_t(v)} : base::Bytes{std::uint8_t(v), std::uint8_t(v >> 8)};
  }
  base::Bytes u32(std::uint32_t v) const {
    base::Bytes b = be_ ? base::Bytes{std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)}
                        : base::Bytes{std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
    return b;
  }

  base::Bytes build() const {
    base::Bytes out = be_ ? base::Bytes{'M', 'M', 0, 42} : base::Bytes{'I', 'I', 42, 0};
    put32(out, 8);
    std::vector<Entry> d0 = dirs_[ifd0];
    // Pointers to the sub-directories, patched once their offsets are known.
    std::size_t exif_at = SIZE_MAX, gps_at = SIZE_MAX;
    if (!dirs_[exif].empty()) d0.push_back({34665, 4, 1, u32(0), std::nullopt});
    if (!dirs_[gps].empty()) d0.push_back({34853, 4, 1, u32(0), std::nullopt});
    auto pos0 = write_dir(out, d0);
    for (std::size_t i = 0; i < d0.size(); ++i) {
      if (d0[i].tag == 34665 && !d0[i].raw) exif_at = pos0[i];
      if (d0[i].tag == 34853 && !d0[i].raw) gps_at = pos0[i];
    }
    if (exif_at != SIZE_MAX) {
      patch32(out, exif_at, static_cast<std::uint32_t>(out.size()));
      write_dir(out, dirs_[exif]);
    }
    if (gps_at != SIZE_MAX) {
      patch32(out, gps_at, static_cast<std::uint32_t>(out.size()));
      write_dir(out, dirs_[gps]);
    }
    return out;
  }

 private:
  struct Entry {
    std::uint16_t tag, type;
    std::uint32_t count;
    base::Bytes data;
    std::optional<std::uint32_t> raw;
  };

  void put32(base::Bytes& out, std::uint32_t v) const {
    auto b = u32(v);
    out.insert(out.end(), b.begin(), b.end());
  }
  void patch32(base::Bytes& out, std::size_t at, std::uint32_t v) const {
    auto b = u32(v);
    std::copy(b.begin(), b.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
  }

  // Writes a directory and its long values; returns each entry's value-field position.
  std::vector<std::size_t> write_dir(base::Bytes& out, const std::vector<Entry>& entries) const {
    auto n = u16(static_cast<std::uint16_t>(entries.size()));
    out.insert(out.end(), n.begin(), n.end());
    std::vector<std::size_t> value_at;
    for (const Entry& e : entries) {
      auto t = u16(e.tag), ty = u16(e.type);
      out.insert(out.end(), t.begin(), t.end());
      out.insert(out.end(), ty.begin(), ty.end());
      put32(out, e.count);
      value_at.push_back(out.size());
      if (e.raw) {
        put32(out, *e.raw);
      } else {
        base::Bytes field = e.data.size() <= 4 ? e.data : base::Bytes{};
        field.resize(4, 0);
        out.insert(out.end(), field.begin(), field.end());
      }
    }
    put32(out, 0);  // no next directory
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const Entry& e = entries[i];
      if (e.raw || e.data.size() <= 4) continue;
      patch32(out, value_at[i], static_cast<std::uint32_t>(out.size()));
      out.insert(out.end(), e.data.begin(), e.data.end());
      if (out.size() % 2) out.push_back(0);
    }
    return value_at;
  }

  bool be_;
  std::vector<Entry> dirs_[3];
};

}  // namespace farnu::testing
