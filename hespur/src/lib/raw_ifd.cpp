// One image file directory applied to the metadata being built.

#include <string_view>

#include "hespur/camera_raw.hpp"
#include "tiff_bytes.hpp"

namespace hespur {

namespace {

using namespace detail;

// The last four bytes of an entry stay undecoded, because type and count decide whether they hold
// a value or an offset. `field` points into the directory's buffer, which must outlive the Entry.
struct Entry {
  std::uint16_t tag, type;
  std::uint32_t count;
  const std::uint8_t* field;  // the 4-byte value-or-offset
  bool big_endian;

  std::uint32_t offset() const { return tiff_u32(field, big_endian); }
  // A SHORT sits in the first two field bytes in either byte order. Big-endian 00 01 00 00 is 1
  // here, where offset() would give 65536.
  std::uint16_t short_value() const { return tiff_u16(field, big_endian); }
  bool one(std::uint16_t t) const { return type == t && count == 1; }
  // A SHORT or LONG of count 1.
  std::optional<std::uint32_t> short_or_long() const {
    if (one(kShort)) return short_value();
    if (one(kLong)) return offset();
    return std::nullopt;
  }
};

// A short ASCII value held in the entry itself, without its NUL.
std::optional<std::string> inline_text(const Entry& e) {
  // The caller must keep the count below 5, or the view would run past the four field bytes.
  std::string_view bytes(reinterpret_cast<const char*>(e.field), e.count);
  while (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
  if (!valid_utf8(bytes)) return std::nullopt;
  return std::string(bytes);
}

// Once a nonzero offset is recorded, later directories cannot replace the text. Inline text leaves
// the offset at 0, so a later directory still can.
void apply_text(const Entry& e, std::string& text, std::uint32_t& offset, std::uint32_t& length) {
  if (e.type != kAscii || offset != 0) return;
  if (e.count < 5) {
    if (auto t = inline_text(e)) text = std::move(*t);
  } else {
    offset = e.offset();
    // The count includes the closing NUL: 6 leaves 5 bytes to read.
    length = e.count - 1;
  }
}

// The first value of a BitsPerSample-like list: inline when it fits, else its place.
bool inline_first(const Entry& e, std::uint32_t& value) {
  if (e.one(kLong)) value = e.offset();
  else if (e.type == kShort && e.count >= 1 && e.count <= 2) value = e.short_value();
  else if (e.type == kByte && e.count >= 1 && e.count <= 4) value = e.field[0];
  else return false;
  return true;
}

}  // namespace

// Folds one directory into `meta`, which arrives with the values of earlier directories, so an
// absent tag keeps what was set before. Entries apply in file order, and `full` filters the size
// and format tags only because TIFF sorts entries by ascending tag.
RawIfd read_raw_ifd(std::uint16_t count, base::ByteView entries, RawImage meta, bool big_endian) {
  RawIfd out;
  bool full = true;
  bool compressed = false;
  std::uint32_t strip = 0;
  // Stops at the stated count or at the end of the bytes, whichever comes first: 30 bytes hold two
  // whole entries even if the count says 5.
  for (std::size_t i = 0; i < count && (i + 1) * 12 <= entries.size(); ++i) {
    const std::uint8_t* p = entries.data() + i * 12;
    const Entry e{tiff_u16(p, big_endian), tiff_u16(p + 2, big_endian), tiff_u32(p + 4, big_endian), p + 8,
                  big_endian};
    switch (e.tag) {
      case 254:
        if (e.one(kLong)) full = e.offset() == 0;
        break;
      case 255:
        if (e.one(kShort)) full = e.short_value() == 1;
        break;
      case 256:
      case 257:
        if (auto v = e.short_or_long(); v && full) (e.tag == 256 ? meta.width : meta.height) = *v;
        break;
      case 258: {
        if (!full) break;
        std::uint32_t first = 0;
        if (inline_first(e, first)) {
          meta.bits_per_sample = static_cast<std::uint8_t>(first & 0xFF);
        } else if (e.type == kByte || e.type == kShort || e.type == kLong) {
          // Only the place is noted; read_deferred fetches the first value after the walk.
          meta.bits_offset = e.offset();
          meta.bits_type = e.type;
        }
        break;
      }
      case 259:
        if (e.one(kShort)) compressed = e.short_value() != 1;
        break;
      case 262:
        if (e.one(kShort) && full && e.short_value() == 2) meta.rgb = true;
        break;
      case 271:
        apply_text(e, meta.make, meta.make_offset, meta.make_length);
        break;
      case 272:
        apply_text(e, meta.model, meta.model_offset, meta.model_length);
        break;
      case 273:
        // Several strips leave 0 here, and direct_readable then sends the file to the decoder.
        strip = e.one(kLong) ? e.offset() : 0;
        break;
      case 274:
        // Taken only while the field still holds 9, which lies outside TIFF's 1 to 8, so a value
        // set by an earlier directory stays.
        if (e.one(kShort) && meta.orientation == 9) meta.orientation = e.short_value();
        break;
      case 277:
        if (e.one(kShort) && full) {
          meta.samples_per_pixel = e.short_value();
          if (meta.samples_per_pixel == 3) meta.rgb = true;
        }
        break;
      case 330:
        if (e.type == kLong || e.type == kIfd) {
          // With a count of 1 this is the sub-directory's own offset, otherwise that of a list;
          // read_metadata tells them apart.
          out.sub_ifds = e.offset();
          out.sub_ifd_count = e.count;
        }
        break;
      case 339: {
        if (!full) break;
        std::uint32_t first = 0;
        if (inline_first(e, first)) {
          meta.sample_format = static_cast<std::uint16_t>(first);
          // Drops an offset left by an earlier directory, or read_deferred would overwrite this
          // inline value.
          meta.sample_format_offset = 0;
        } else if (e.type == kByte || e.type == kShort || e.type == kLong) {
          meta.sample_format_offset = e.offset();
          meta.sample_format_type = e.type;
          if (meta.sample_format_offset == 0) meta.sample_format = 0;
        } else {
          meta.sample_format = 0;  // a form we cannot read: never taken as integer samples
        }
        break;
      }
      case 33421:
        if (e.type == kShort && e.count == 2) {
          meta.cfa_rows = e.short_value();
          meta.cfa_cols = tiff_u16(e.field + 2, big_endian);
        }
        break;
      case 33422:
        if (e.type == kByte) {
          if (e.count < 5) {
            meta.cfa_pattern.assign(e.field, e.field + e.count);
            // As with the sample format, a stale place must not outlive an inline pattern.
            meta.cfa_offset = meta.cfa_count = 0;
          } else {
            meta.cfa_offset = e.offset();
            meta.cfa_count = e.count;
          }
        }
        break;
      case 50706:
        meta.dng = true;
        break;
      case 50714:
        if (e.count == 1) {
          if (auto v = e.short_or_long()) meta.black_level = static_cast<float>(*v);
        } else {
          meta.black_offset = e.offset();
          meta.black_count = e.count;
          meta.black_type = e.type;
        }
        break;
      case 50717:
        if (auto v = e.short_or_long()) meta.white_level = static_cast<float>(*v);
        break;
      case 50721:
      case 50722:
      case 50723:
      case 50724:
        // The four tags map to slots 0 to 3, the order in which read_deferred lists its matrices.
        if ((e.type == kRational || e.type == kSRational) && e.count == 9) meta.matrix_offsets[e.tag - 50721] = e.offset();
        break;
      case 50778:
      case 50779:
        if (e.one(kShort)) (e.tag == 50778 ? meta.illuminant_1 : meta.illuminant_2) = e.short_value();
        break;
      case 50931:
        if (e.type == kByte || e.type == kAscii) {
          meta.signature_count = e.count;
          meta.signature_offset = e.offset();
          for (int k = 0; k < 4; ++k) meta.signature_inline[k] = e.field[k];
        }
        break;
      default:
        break;
    }
  }
  // Waits for the loop's end, so a reduced image's compression does not replace that of the full
  // one.
  if (full) meta.compressed = compressed;
  out.meta = std::move(meta);
  out.strip_offset = strip;
  out.full_resolution = full;
  return out;
}

}  // namespace hespur
