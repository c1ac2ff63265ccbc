/*
 * Sorts a file by its leading bytes, with the name's extension as a second opinion.
 * detect_attach_kind tries signatures in a fixed order, programs and archives before pictures,
 * video and audio, then falls back to the raw extension and at last to a text test on a sample.
 * media_kind_label shares many of the signature tests but ignores the name and returns a short
 * format label. The signature tests check the length before they read, so short input simply fails
 * to match.
 */
#include "qorvat/attachments/attach_kind.hpp"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "base/utf8.hpp"
#include "qorvat/attachments/file_names.hpp"

namespace qorvat::attachments {

namespace {

using types::AttachKind;

// Whether `d` starts with `magic` (its bytes as written, NULs included).
template <std::size_t N>
bool sniff_starts(base::ByteView d, const char (&magic)[N]) {
  // N counts the literal's closing NUL, so "II*\0" has N = 5 and four bytes are compared, its
  // written NUL among them.
  constexpr std::size_t n = N - 1;
  return d.size() >= n && std::memcmp(d.data(), magic, n) == 0;
}

// Whether bytes `at`.. of `d` are `magic`.
template <std::size_t N>
bool sniff_at(base::ByteView d, std::size_t at, const char (&magic)[N]) {
  constexpr std::size_t n = N - 1;
  return d.size() >= at + n && std::memcmp(d.data() + at, magic, n) == 0;
}

constexpr std::string_view kCameraRawExtensions[] = {"dng", "nef", "nrw", "cr2", "cr3", "arw", "srf", "sr2",
                                                     "raf", "orf", "rw2", "pef", "srw", "x3f", "3fr", "fff",
                                                     "iiq", "mos", "erf", "mef", "dcr", "kdc", "raw", "rwl"};
constexpr std::string_view kPackageExtensions[] = {"apk", "jar", "aab", "xapk"};

// The comparison is exact: file_extension has lower-cased the extension, so list entries must be
// lower case and without the dot.
bool extension_in(const std::optional<std::string>& ext, std::span<const std::string_view> list) {
  return ext && std::find(list.begin(), list.end(), *ext) != list.end();
}

bool is_tiff_magic(base::ByteView d) {
  return sniff_starts(d, "II*\0") || sniff_starts(d, "MM\0*") || sniff_starts(d, "IIRO") || sniff_starts(d, "IIRS");
}
bool is_png_magic(base::ByteView d) { return sniff_starts(d, "\x89PNG\r\n\x1A\n"); }
bool is_riff_of(base::ByteView d, const char (&form)[5]) { return sniff_starts(d, "RIFF") && sniff_at(d, 8, form); }
bool is_jxl_magic(base::ByteView d) { return sniff_starts(d, "\xFF\x0A") || sniff_starts(d, "\0\0\0\x0CJXL "); }
bool is_mp3_magic(base::ByteView d) {
  return sniff_starts(d, "ID3") || sniff_starts(d, "\xFF\xFB") || sniff_starts(d, "\xFF\xF3") ||
         sniff_starts(d, "\xFF\xF2");
}

bool is_program_magic(base::ByteView d) {
  return sniff_starts(d, "\xFE\xED\xFA\xCE") || sniff_starts(d, "\xFE\xED\xFA\xCF") ||
         sniff_starts(d, "\xCF\xFA\xED\xFE") || sniff_starts(d, "\xCA\xFE\xBA\xBE");
}

bool is_archive_magic(base::ByteView d) {
  // The xz literal is split because 7 is a hex digit and would be read as part of the \xFD escape.
  // A tar header has its mark at byte 257, so that test needs at least 262 bytes.
  return sniff_starts(d, "7z\xBC\xAF\x27\x1C") || sniff_starts(d, "Rar!") || sniff_starts(d, "\x1F\x8B") ||
         sniff_starts(d, "\xFD" "7zXZ\0") || sniff_starts(d, "\x28\xB5\x2F\xFD") || sniff_at(d, 257, "ustar") ||
         sniff_starts(d, "BZh");
}

bool is_image_magic(base::ByteView d) {
  return sniff_starts(d, "\xFF\xD8\xFF") || is_png_magic(d) || sniff_starts(d, "GIF8") || sniff_starts(d, "BM") ||
         is_riff_of(d, "WEBP") || is_jxl_magic(d);
}

bool is_video_magic(base::ByteView d) {
  // An MPEG transport stream: a sync byte at the start of two 188-byte packets.
  const bool transport_stream = d.size() >= 189 && d[0] == 0x47 && d[188] == 0x47;
  return sniff_starts(d, "\x1A\x45\xDF\xA3") || is_riff_of(d, "AVI ") || sniff_starts(d, "FLV") || transport_stream;
}

bool is_audio_magic(base::ByteView d) {
  return sniff_starts(d, "OggS") || sniff_starts(d, "fLaC") || is_riff_of(d, "WAVE") || is_mp3_magic(d) ||
         sniff_starts(d, "FORM");
}

// Well-formed UTF-8, except perhaps for one character cut off by the end of
// the sample (its valid start within the last four bytes).
bool reads_as_utf8(base::ByteView sample) {
  const std::string_view text = base::as_chars(sample);
  std::size_t i = 0;
  while (i < text.size()) {
    // ASCII runs are skipped eight bytes at a time.
    std::uint64_t word;
    if (i + sizeof word <= text.size()) {
      std::memcpy(&word, text.data() + i, sizeof word);
      // The mask picks the top bit of each byte, so zero means eight ASCII bytes in either byte
      // order.
      if ((word & 0x8080808080808080ull) == 0) {
        i += sizeof word;
        continue;
      }
    }
    if (static_cast<std::uint8_t>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const base::Utf8Char c = base::utf8_decode_at(text, i);
    // U+FFFD from the decoder means an error unless the text really holds that character, whose
    // own bytes are EF BF BD.
    if (c.c != 0xFFFD || (c.length == 3 && text.compare(i, 3, "\xEF\xBF\xBD") == 0)) {
      i += c.length;
      continue;
    }
    // An ill-formed run: allowed only as the valid start of a character that
    // the end of the sample cut off.
    const auto lead = static_cast<std::uint8_t>(text[i]);
    const std::size_t needed = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    const bool valid_lead = lead >= 0xC2 && lead <= 0xF4;
    // A sample ending in E2 82 passes: lead E2 needs 3 bytes, and the run of 2 reaches the end.
    // The same two bytes with a space after them fail, as do C0, C1 and F5 upwards, which start no
    // valid character.
    return valid_lead && i + c.length == text.size() && c.length < needed && text.size() - i <= 4;
  }
  return true;
}

}  // namespace

bool contains_nul(base::ByteView bytes) { return std::memchr(bytes.data(), 0, bytes.size()) != nullptr; }

bool has_spectral_image_marker(base::ByteView bytes) {
  const std::string_view head = base::as_chars(bytes.first(std::min<std::size_t>(bytes.size(), 4096)));
  return head.find("spectral_image") != std::string_view::npos;
}

types::AttachKind detect_attach_kind(base::ByteView d, std::string_view name) {
  const std::size_t n = d.size();
  if (n == 0) return AttachKind::File;
  const auto ext = file_extension(name);
  if (sniff_starts(d, "\x7F" "ELF")) return AttachKind::Program;
  if (sniff_starts(d, "MZ") || sniff_starts(d, "#!")) return AttachKind::Program;
  const bool tiny = n == 2 || n == 3;
  if (tiny && (sniff_starts(d, "\x1F\x8B") || (n == 3 && sniff_starts(d, "BZh")))) return AttachKind::Archive;
  if (!tiny) {
    if (is_program_magic(d)) return AttachKind::Program;
    // Android and Java packages are ZIP files, so only the extension tells them from a plain
    // archive.
    if (sniff_starts(d, "PK\x03\x04")) {
      return extension_in(ext, kPackageExtensions) ? AttachKind::Program : AttachKind::Archive;
    }
    if (is_archive_magic(d)) return AttachKind::Archive;
    if (sniff_starts(d, "%PDF")) return AttachKind::Document;
    if (sniff_starts(d, "QOWAVE9\0")) return AttachKind::Audio;
  }
  const bool raw = extension_in(ext, kCameraRawExtensions);
  // Many camera raws are TIFF containers, so the name decides: the same bytes are a raw as a.nef
  // and an image as a.tif.
  if (is_tiff_magic(d)) return raw ? AttachKind::RawImage : AttachKind::Image;
  if (sniff_starts(d, "FUJIFILMCCD-RAW") || sniff_starts(d, "FOVb")) return AttachKind::RawImage;
  if (is_image_magic(d)) return AttachKind::Image;
  if (ext == "qxd" && sniff_starts(d, "R")) {
    return has_spectral_image_marker(d) ? AttachKind::RawImage : AttachKind::Document;
  }
  // An ISO media file starts with a four-byte box size, then ftyp, then its brand at byte 8, which
  // separates audio from video here.
  if (sniff_at(d, 4, "ftyp")) {
    return sniff_at(d, 8, "M4A") || sniff_at(d, 8, "M4B") ? AttachKind::Audio : AttachKind::Video;
  }
  if (is_video_magic(d)) return AttachKind::Video;
  if (is_audio_magic(d)) return AttachKind::Audio;
  // The extension alone counts only after the signatures above have failed, so a JPEG named a.dng
  // stays an image.
  if (raw) return AttachKind::RawImage;
  const base::ByteView sample = d.first(std::min<std::size_t>(n, 8192));
  // NUL is valid UTF-8, so it needs its own test: ASCII letters in UTF-16 without a byte order
  // mark would otherwise pass as text.
  if (contains_nul(sample) || !reads_as_utf8(sample)) return AttachKind::File;
  return code_language_for_name(name) ? AttachKind::Code : AttachKind::Text;
}

std::string_view media_kind_label(base::ByteView d) {
  if (sniff_starts(d, "\xFF\xD8\xFF")) return "jpg";
  if (is_jxl_magic(d)) return "jxl";
  if (is_png_magic(d)) return "png";
  if (sniff_starts(d, "GIF8")) return "gif";
  if (is_riff_of(d, "WEBP")) return "webp";
  if (is_tiff_magic(d)) return "dng";
  // A single letter R proves little, so the marker must be there as well.
  if (d.size() >= 4 && sniff_starts(d, "R") && has_spectral_image_marker(d)) return "qxd";
  if (is_mp3_magic(d)) return "mp3";
  if (sniff_starts(d, "OggS")) return "ogg";
  if (sniff_starts(d, "fLaC")) return "flac";
  if (is_riff_of(d, "WAVE")) return "wav";
  if (sniff_at(d, 4, "ftyp")) return "m4a";
  return "bin";
}

}  // namespace qorvat::attachments
