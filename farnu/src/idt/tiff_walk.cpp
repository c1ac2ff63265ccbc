// The walk of IFD0, the Exif and the GPS directory. Within a directory the kept
// entries are handled in file order, so a tag found twice takes its later value.

#include "farnu/tiff_walk.hpp"

#include <array>
#include <cmath>

#include "base/format.hpp"
#include "farnu/limits.hpp"
#include "farnu/tiff_tags.hpp"

namespace farnu {

namespace {

// IFD0: Exif and GPS pointers, the DNG matrices and illuminants (kept, read by the
// raw reader), ProfileName, BaselineExposure, the ICC profile, the calibration
// signatures and the XMP packet.
constexpr std::uint16_t kExifPointer = 34665, kGpsPointer = 34853, kProfileName = 50936, kBaseline = 50730,
                        kIcc = 34675, kCameraSignature = 50931, kProfileSignature = 50932, kXmp = 700;
// Only tags listed here reach the switch in walk_ifd0, so a new case there needs its tag added
// here, and the array size with it.
constexpr std::array<std::uint16_t, 14> kIfd0Tags = {kExifPointer, kGpsPointer, 50721, 50722, 50778,
                                                     50779, kProfileName, kBaseline, kIcc, 50723,
                                                     50724, kCameraSignature, kProfileSignature, kXmp};
constexpr std::uint16_t kFocalLength = 37386, kFNumber = 33437, kExposureTime = 33434, kIso = 34855,
                        kDateTimeOriginal = 36867;
constexpr std::array<std::uint16_t, 5> kExifTags = {kFocalLength, kFNumber, kExposureTime, kIso,
                                                    kDateTimeOriginal};
constexpr std::uint16_t kLatitudeRef = 1, kLatitude = 2, kLongitudeRef = 3, kLongitude = 4, kAltitudeRef = 5,
                        kAltitude = 6;
constexpr std::array<std::uint16_t, 6> kGpsTags = {1, 2, 3, 4, 5, 6};

// The 8 bytes of a single RATIONAL or SRATIONAL at the value's offset.
std::optional<std::pair<std::uint32_t, std::uint32_t>> read_rational_words(const IfdEntry& e,
                                                                           const qxd::PositionedFile& file,
                                                                           bool be, TiffType type) {
  // A rational takes 8 bytes and never fits the 4-byte value field, so the field is read as an
  // offset even for a single value.
  if (!e.is(type) || e.count != 1) return std::nullopt;
  auto bytes = qxd::read_span_at(file, e.offset(be), 8);
  if (!bytes) return std::nullopt;
  return std::pair{tiff_u32(bytes->data(), be), tiff_u32(bytes->data() + 4, be)};
}

std::optional<Rational> read_rational(const IfdEntry& e, const qxd::PositionedFile& file, bool be) {
  auto w = read_rational_words(e, file, be, TiffType::rational);
  if (!w) return std::nullopt;
  return Rational{w->first, w->second};
}

// A metadata value (ICC, XMP) of at most kMaxMetadataBytes.
std::optional<base::Bytes> read_metadata_bytes(const IfdEntry& e, const qxd::PositionedFile& file, bool be) {
  // The count is tested before anything is read, so an oversized value costs no read. It equals a
  // byte count because read_tag_bytes accepts one-byte types only.
  if (e.count > kMaxMetadataBytes) return std::nullopt;
  return read_tag_bytes(e, file, be);
}

// The pointers are collected here and followed only after IFD0 is done, so their place among its
// entries does not matter.
struct Ifd0Result {
  std::optional<std::uint32_t> exif, gps;
};

// Fails only if the directory itself cannot be read; a value that cannot be read leaves its field
// empty and the walk goes on.
std::expected<Ifd0Result, std::string> walk_ifd0(const qxd::PositionedFile& file, std::uint32_t offset, bool be,
                                                  TiffCharacterization& out) {
  auto entries = read_ifd_entries(file, offset, be, kIfd0Tags);
  if (!entries) return std::unexpected(std::move(entries.error()));
  Ifd0Result found;
  for (const IfdEntry& e : *entries) {
    switch (e.tag) {
      // The assignment is unconditional, so a repeated tag whose value cannot be read clears what
      // an earlier one had set.
      case kXmp: out.xmp = read_metadata_bytes(e, file, be); break;
      case kExifPointer: found.exif = e.offset(be); break;
      case kGpsPointer: found.gps = e.offset(be); break;
      case kIcc:
        // With at least 5 bytes the value field is sure to be an offset; up to 4 would sit in the
        // field itself. Unlike the XMP case, an entry that fails here leaves an earlier profile in
        // place.
        if (e.is(TiffType::undefined) && e.count >= 5 && e.count <= kMaxMetadataBytes) {
          if (auto icc = qxd::read_span_at(file, e.offset(be), e.count)) out.icc_profile = std::move(*icc);
        }
        break;
      case kBaseline: {
        auto w = read_rational_words(e, file, be, TiffType::srational);
        out.baseline_exposure.reset();
        if (w) {
          // The words are read unsigned and reinterpreted: 0xFFFFFFFF over 2 becomes -1/2. A zero
          // denominator is passed on, so whoever divides has to check it.
          out.baseline_exposure =
              SignedRational{static_cast<std::int32_t>(w->first), static_cast<std::int32_t>(w->second)};
        }
        break;
      }
      case kCameraSignature: out.camera_calibration_signature = read_tag_text(e, file, be); break;
      case kProfileSignature: out.profile_calibration_signature = read_tag_text(e, file, be); break;
      case kProfileName: out.profile_name = read_tag_ascii(e, file, be); break;
      default: break;  // the DNG matrices: the raw reader's
    }
  }
  return found;
}

std::expected<void, std::string> walk_exif(const qxd::PositionedFile& file, std::uint32_t offset, bool be,
                                           TiffCharacterization& out) {
  auto entries = read_ifd_entries(file, offset, be, kExifTags);
  if (!entries) return std::unexpected(std::move(entries.error()));
  for (const IfdEntry& e : *entries) {
    switch (e.tag) {
      case kExposureTime: out.exposure_time = read_rational(e, file, be); break;
      case kFNumber: out.f_number = read_rational(e, file, be); break;
      case kFocalLength: out.focal_length = read_rational(e, file, be); break;
      case kIso:
        // Cleared first, so a repeated entry of another type or count does not leave the earlier
        // number standing.
        out.iso.reset();
        if (e.count == 1 && e.is(TiffType::long_)) out.iso = tiff_u32(e.value.data(), be);
        // The two widths need separate reads: big-endian 400 as a SHORT is 01 90 00 00, which read
        // as a LONG would be 26214400.
        if (e.count == 1 && e.is(TiffType::short_)) out.iso = tiff_u16(e.value.data(), be);
        break;
      case kDateTimeOriginal: out.taken_at = read_tag_ascii(e, file, be); break;
      default: break;
    }
  }
  return {};
}

// Values and references are gathered first and combined after the loop, since a sign can be
// applied only when both are known, whichever entry comes first.
std::expected<void, std::string> walk_gps(const qxd::PositionedFile& file, std::uint32_t offset, bool be,
                                          TiffCharacterization& out) {
  auto entries = read_ifd_entries(file, offset, be, kGpsTags);
  if (!entries) return std::unexpected(std::move(entries.error()));
  std::optional<std::string> lat_ref, lon_ref;
  std::optional<double> lat, lon;
  std::optional<std::uint8_t> alt_ref;
  std::optional<Rational> alt;
  for (const IfdEntry& e : *entries) {
    switch (e.tag) {
      case kLatitudeRef: lat_ref = read_tag_ascii(e, file, be); break;
      case kLongitudeRef: lon_ref = read_tag_ascii(e, file, be); break;
      case kLatitude: lat = read_gps_coordinate(e, file, be); break;
      case kLongitude: lon = read_gps_coordinate(e, file, be); break;
      // The first value byte is the whole reference, so byte order plays no part.
      case kAltitudeRef: alt_ref = e.value[0]; break;
      case kAltitude: alt = read_rational(e, file, be); break;
      default: break;
    }
  }
  // A position needs both coordinates; one alone is dropped. A missing reference leaves its
  // coordinate positive, that is north or east.
  if (lat && lon) {
    double la = *lat, lo = *lon;
    // 33.5 with a reference starting with S becomes -33.5; only the first letter is looked at.
    if (lat_ref && lat_ref->starts_with('S')) la = -la;
    if (lon_ref && lon_ref->starts_with('W')) lo = -lo;
    if (std::isfinite(la) && std::isfinite(lo)) out.gps_position = std::pair{la, lo};
  }
  if (alt && alt->den != 0) {
    float metres = static_cast<float>(alt->num) / static_cast<float>(alt->den);
    // A reference of 1 means below sea level, so 1355/10 gives -135.5 metres. A missing reference
    // compares unequal to 1 and leaves the height positive.
    out.altitude_m = alt_ref == 1 ? -metres : metres;
  }
  return {};
}

}  // namespace

// Reads the 8-byte header, then IFD0, then the Exif and GPS directories if IFD0 points to them. An
// unreadable directory fails the whole call, so what was gathered before it is not returned.
std::expected<TiffCharacterization, std::string> read_tiff_characterization(const qxd::PositionedFile& file) {
  std::array<std::uint8_t, 8> header{};
  if (auto r = qxd::fill_buffer_at(file, 0, header); !r) {
    return std::unexpected(base::format("read at {}: {}", 0, r.error()));
  }
  bool be = false;
  // The first two bytes give the byte order, and 42 must follow in that order. BigTIFF, which has
  // 43 there, is refused.
  if (header[0] == 'I' && header[1] == 'I' && header[2] == 42 && header[3] == 0) {
    be = false;
  } else if (header[0] == 'M' && header[1] == 'M' && header[2] == 0 && header[3] == 42) {
    be = true;
  } else {
    return std::unexpected(std::string("not a TIFF/DNG"));
  }
  TiffCharacterization out;
  // Bytes 4 to 7 hold the offset of IFD0, which need not follow the header directly.
  auto pointers = walk_ifd0(file, tiff_u32(header.data() + 4, be), be, out);
  if (!pointers) return std::unexpected(std::move(pointers.error()));
  if (pointers->exif) {
    if (auto r = walk_exif(file, *pointers->exif, be, out); !r) return std::unexpected(std::move(r.error()));
  }
  if (pointers->gps) {
    if (auto r = walk_gps(file, *pointers->gps, be, out); !r) return std::unexpected(std::move(r.error()));
  }
  return out;
}

// Opens the path and hands over to the overload above; a failure to open is passed on with its own
// message.
std::expected<TiffCharacterization, std::string> read_tiff_characterization(const std::filesystem::path& path) {
  auto file = qxd::PosixFile::open_read(path);
  if (!file) return std::unexpected(std::move(file.error()));
  return read_tiff_characterization(*file);
}

}  // namespace farnu
