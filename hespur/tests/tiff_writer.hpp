#pragma once
// A small TIFF and DNG writer for the reader's fixtures: directories of entries,
// sub-directories, strips and out-of-line values laid out in either byte order.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/bytes.hpp"

namespace hespur::testing {

struct TiffEntry {
  std::uint16_t tag = 0, type = 0;
  std::uint32_t count = 0;
  base::Bytes data;  // the value in the file's byte order
};

struct TiffIfd {
  std::vector<TiffEntry> entries;
  std::vector<base::Bytes> strips;  // written with StripOffsets and StripByteCounts
  std::vector<TiffIfd> subs;        // written with SubIFDs
};

class TiffWriter {
 public:
  explicit TiffWriter(bool big_endian) : be_(big_endian) {}

  TiffEntry shorts(std::uint16_t tag, std::vector<std::uint16_t> values) const;
  TiffEntry longs(std::uint16_t tag, std::vector<std::uint32_t> values) const;
  TiffEntry bytes(std::uint16_t tag, base::Bytes values) const;  // type BYTE
  TiffEntry ascii(std::uint16_t tag, const std::string& text) const;
  // RATIONAL (5) or SRATIONAL (10) pairs.
  TiffEntry rationals(std::uint16_t tag, std::vector<std::pair<std::int32_t, std::int32_t>> values,
                      std::uint16_t type = 10) const;

  base::Bytes write(const TiffIfd& ifd0) const;

  void put16(base::Bytes& out, std::uint16_t v) const;
  void put32(base::Bytes& out, std::uint32_t v) const;

 private:
  std::uint32_t write_ifd(base::Bytes& out, const TiffIfd& ifd) const;
  bool be_;
};

// A DNG as cameras lay them out: IFD0 a small RGB thumbnail with the camera's
// texts and colour matrix, its one sub-IFD the full-resolution mosaic (RGGB) of
// 16-bit samples in `strips` strips.
struct DngSpec {
  bool big_endian = false;
  std::uint32_t width = 8, height = 6;
  std::uint16_t bits = 16;
  std::vector<std::uint16_t> samples;  // width × height
  std::uint32_t strips = 1;
  std::uint16_t black = 64;
  std::uint16_t white = 16383;
};
base::Bytes make_dng(const DngSpec& spec);

}  // namespace hespur::testing
