/*
 * Builds TIFF files in memory by appending to one growing buffer, whose size at any moment is the
 * file offset of the next byte. The entry builders encode values in the writer's byte order, so
 * entries must be written by a writer of the same order. write() lays down the header, has
 * write_ifd() append the directory tree, and then fills in the offset of the first directory.
 * Within a directory the data goes before the entries that point to it, because those offsets must
 * already be known. make_dng() uses all of this to assemble a thumbnail directory with a full-size
 * picture below it.
 */
#include "tiff_writer.hpp"

#include <algorithm>

namespace hespur::testing {

void TiffWriter::put16(base::Bytes& out, std::uint16_t v) const {
  if (be_) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
  } else {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  }
}

// Both halves go through put16(), so the byte order is applied twice, to the halves and inside
// them: 0x00010203 becomes 03 02 01 00 in a little-endian file.
void TiffWriter::put32(base::Bytes& out, std::uint32_t v) const {
  if (be_) {
    put16(out, static_cast<std::uint16_t>(v >> 16));
    put16(out, static_cast<std::uint16_t>(v));
  } else {
    put16(out, static_cast<std::uint16_t>(v));
    put16(out, static_cast<std::uint16_t>(v >> 16));
  }
}

TiffEntry TiffWriter::shorts(std::uint16_t tag, std::vector<std::uint16_t> values) const {
  // The count is the number of values, not of bytes: three shorts have count 3 and six bytes of
  // data.
  TiffEntry e{tag, 3, static_cast<std::uint32_t>(values.size()), {}};
  for (auto v : values) put16(e.data, v);
  return e;
}

TiffEntry TiffWriter::longs(std::uint16_t tag, std::vector<std::uint32_t> values) const {
  TiffEntry e{tag, 4, static_cast<std::uint32_t>(values.size()), {}};
  for (auto v : values) put32(e.data, v);
  return e;
}

TiffEntry TiffWriter::bytes(std::uint16_t tag, base::Bytes values) const {
  // Taken before the move, which may leave `values` empty.
  const auto n = static_cast<std::uint32_t>(values.size());
  return {tag, 1, n, std::move(values)};
}

TiffEntry TiffWriter::ascii(std::uint16_t tag, const std::string& text) const {
  base::Bytes data(text.begin(), text.end());
  // The closing NUL belongs to the value and is counted, so "Hespur" has count 7.
  data.push_back(0);
  const auto n = static_cast<std::uint32_t>(data.size());
  return {tag, 2, n, std::move(data)};
}

TiffEntry TiffWriter::rationals(std::uint16_t tag, std::vector<std::pair<std::int32_t, std::int32_t>> values,
                                std::uint16_t type) const {
  TiffEntry e{tag, type, static_cast<std::uint32_t>(values.size()), {}};
  for (auto [n, d] : values) {
    // The cast keeps the two's complement bits, so -2000 is stored as 0xFFFFF830 and reads back as
    // negative under type 10.
    put32(e.data, static_cast<std::uint32_t>(n));
    put32(e.data, static_cast<std::uint32_t>(d));
  }
  return e;
}

// Appends sub-directories, strips, long values and at last the directory itself, and returns the
// directory's offset. `out` must already begin with the file header, or the offsets taken from its
// size would be wrong.
std::uint32_t TiffWriter::write_ifd(base::Bytes& out, const TiffIfd& ifd) const {
  // A copy, so the caller's directory does not gain the entries added below. Those entries (330,
  // 273 and 279) should not be in the list already, since nothing removes duplicates.
  std::vector<TiffEntry> entries = ifd.entries;
  if (!ifd.subs.empty()) {
    std::vector<std::uint32_t> offsets;
    for (const auto& sub : ifd.subs) offsets.push_back(write_ifd(out, sub));
    entries.push_back(longs(330, offsets));
  }
  if (!ifd.strips.empty()) {
    std::vector<std::uint32_t> offsets, counts;
    for (const auto& strip : ifd.strips) {
      offsets.push_back(static_cast<std::uint32_t>(out.size()));
      counts.push_back(static_cast<std::uint32_t>(strip.size()));
      out.insert(out.end(), strip.begin(), strip.end());
    }
    entries.push_back(longs(273, offsets));
    entries.push_back(longs(279, counts));
  }
  // TIFF wants the entries in ascending order of tag. The sort must come before `places` is
  // filled, because that list is indexed by the sorted position.
  std::sort(entries.begin(), entries.end(), [](const TiffEntry& a, const TiffEntry& b) { return a.tag < b.tag; });
  std::vector<std::uint32_t> places(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Values of up to four bytes are stored in the entry itself, so they get no place here.
    if (entries[i].data.size() <= 4) continue;
    // TIFF offsets to values and directories must be even, hence the padding byte.
    if (out.size() % 2) out.push_back(0);
    places[i] = static_cast<std::uint32_t>(out.size());
    out.insert(out.end(), entries[i].data.begin(), entries[i].data.end());
  }
  if (out.size() % 2) out.push_back(0);
  const auto at = static_cast<std::uint32_t>(out.size());
  put16(out, static_cast<std::uint16_t>(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    put16(out, e.tag);
    put16(out, e.type);
    put32(out, e.count);
    if (e.data.size() <= 4) {
      base::Bytes field = e.data;
      // A short value sits at the start of the field with zeros after it: the short 16 becomes 10
      // 00 00 00 in a little-endian file and 00 10 00 00 in a big-endian one.
      field.resize(4, 0);
      out.insert(out.end(), field.begin(), field.end());
    } else {
      put32(out, places[i]);
    }
  }
  // No next directory follows; further ones are reached only through sub-directories.
  put32(out, 0);
  return at;
}

base::Bytes TiffWriter::write(const TiffIfd& ifd0) const {
  base::Bytes out = be_ ? base::Bytes{0x4D, 0x4D, 0x00, 0x2A} : base::Bytes{0x49, 0x49, 0x2A, 0x00};
  // Holds the place of the first directory's offset, which is known only once everything else has
  // been appended.
  put32(out, 0);
  const std::uint32_t at = write_ifd(out, ifd0);
  base::Bytes offset;
  put32(offset, at);
  std::copy(offset.begin(), offset.end(), out.begin() + 4);
  return out;
}

// Needs at least one strip, because the row count is divided by it, and a width and height of at
// least 4, because the unsigned subtraction for 50720 would wrap. `samples` must cover width ×
// height; at() throws if it is shorter.
base::Bytes make_dng(const DngSpec& spec) {
  const TiffWriter w(spec.big_endian);
  TiffIfd full;
  full.entries = {w.longs(254, {0}),
                  w.longs(256, {spec.width}),
                  w.longs(257, {spec.height}),
                  w.shorts(258, {spec.bits}),
                  w.shorts(259, {1}),
                  w.shorts(262, {32803}),
                  w.shorts(277, {1}),
                  w.shorts(284, {1}),
                  w.longs(278, {(spec.height + spec.strips - 1) / spec.strips}),
                  w.shorts(33421, {2, 2}),
                  w.bytes(33422, {0, 1, 1, 2}),
                  w.shorts(50714, {spec.black}),
                  w.longs(50719, {2, 2}),
                  w.longs(50720, {spec.width - 4, spec.height - 4}),
                  w.shorts(50717, {spec.white})};
  // Rounded up, so the last strip may be shorter: 7 rows in 2 strips give 4 rows and then 3.
  const std::uint32_t rows_per_strip = (spec.height + spec.strips - 1) / spec.strips;
  for (std::uint32_t first = 0; first < spec.height; first += rows_per_strip) {
    base::Bytes strip;
    const std::uint32_t last = std::min(spec.height, first + rows_per_strip);
    for (std::uint32_t i = first * spec.width; i < last * spec.width; ++i) w.put16(strip, spec.samples.at(i));
    full.strips.push_back(std::move(strip));
  }
  TiffIfd thumb;
  thumb.entries = {w.longs(254, {1}),
                   w.longs(256, {2}),
                   w.longs(257, {2}),
                   w.shorts(258, {8, 8, 8}),
                   w.shorts(259, {1}),
                   w.shorts(262, {2}),
                   w.ascii(271, "Hespur"),
                   w.ascii(272, "Test Body 1"),
                   w.shorts(274, {1}),
                   w.shorts(277, {3}),
                   w.longs(278, {2}),
                   w.bytes(50706, {1, 4, 0, 0}),
                   w.ascii(50708, "Hespur Test Body 1"),
                   w.rationals(50721, {{10000, 10000}, {-2000, 10000}, {-500, 10000}, {-3000, 10000}, {12000, 10000},
                                       {1000, 10000}, {-400, 10000}, {1500, 10000}, {6000, 10000}}),
                   w.shorts(50778, {21})};
  thumb.strips.push_back(base::Bytes(2 * 2 * 3, 0x80));
  // `full` is moved from here and must not be used afterwards.
  thumb.subs.push_back(std::move(full));
  return w.write(thumb);
}

}  // namespace hespur::testing
