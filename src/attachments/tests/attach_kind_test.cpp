/*
 * Pins how an attachment's kind is chosen from its first bytes and its name, and which extension
 * label the bytes alone give. The tables cover signatures, names that refine or fail to override
 * them, and the fallback to text, code or plain file. Separate tests fix the exact byte limits of
 * the text sample and of the spectral marker search. The small builders at the top make inputs
 * just long enough for the check in question.
 */
#include "qorvat/attachments/attach_kind.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qorvat::attachments {
namespace {

using types::AttachKind;

// Takes a view so that NUL bytes can be part of the input. That works only for literals with the
// sv suffix: without it the length ends at the first NUL, and "II*\0" would arrive as 3 bytes
// instead of 4.
base::Bytes bytes_of(std::string_view s) { return base::Bytes(s.begin(), s.end()); }

// `head` then `tail_fill` up to `size` bytes.
base::Bytes padded(std::string_view head, std::size_t size, std::uint8_t tail_fill = 'a') {
  // Never cuts: a head longer than size is kept in full. The default fill is a printable letter,
  // so the padding itself does not make the data look binary; a case that wants NULs passes 0.
  base::Bytes out = bytes_of(head);
  out.resize(std::max(size, out.size()), tail_fill);
  return out;
}

// Marks positions 0 and 188, one packet apart. With 188 bytes the last index is 187, so the second
// mark does not fit and detection has only one to go by. The 0x11 filler is neither NUL nor above
// 0x7F, which is why that shorter input ends up as Text.
base::Bytes transport_stream(std::size_t size) {
  base::Bytes d(size, 0x11);
  d[0] = 0x47;
  if (size > 188) d[188] = 0x47;
  return d;
}

// The tar magic sits at offset 257, not at the start, so the input has to be a whole 512-byte
// header block.
base::Bytes tar_header() {
  base::Bytes d(512, 0);
  d[0] = 'f';
  const std::string_view magic = "ustar";
  std::copy(magic.begin(), magic.end(), d.begin() + 257);
  return d;
}

TEST(DetectAttachKind, SignaturesAndNames) {
  // The label what is used only in failure messages; bytes and name are the two inputs, and kind
  // is the expected answer.
  struct Case {
    const char* what;
    base::Bytes bytes;
    const char* name;
    AttachKind kind;
  };
  using namespace std::string_view_literals;
  // Rows are meant to be read against their neighbours. The same ZIP bytes are an Archive as
  // "a.zip" but a Program as "app.APK", so the name is matched without regard to case. PNG bytes
  // named "a.rs" stay an Image, and a script named "run.txt" stays a Program: the signature wins.
  // For text, a character cut off at the very end is accepted, while the same cut followed by "
  // euro" makes it a File. Literals such as "\x7F" "ELF" are split because a hex escape would
  // otherwise swallow the E.
  const Case cases[] = {
      {"empty", {}, "x.txt", AttachKind::File},
      {"ELF", bytes_of("\x7F" "ELF\x02\x01"), "a", AttachKind::Program},
      {"MZ", bytes_of("MZ"), "a.exe", AttachKind::Program},
      {"script", bytes_of("#!/bin/sh\necho\n"), "run.txt", AttachKind::Program},
      {"3-byte BZh", bytes_of("BZh"), "a", AttachKind::Archive},
      {"2-byte gzip", {0x1F, 0x8B}, "a", AttachKind::Archive},
      {"2 bytes, no archive, read as text", bytes_of("hi"), "a.py", AttachKind::Code},
      {"a 3-byte JPEG start", {0xFF, 0xD8, 0xFF}, "a", AttachKind::Image},
      {"1-byte code", bytes_of("A"), "x.rs", AttachKind::Code},
      {"Mach-O", {0xCF, 0xFA, 0xED, 0xFE, 7}, "a", AttachKind::Program},
      {"Java class", {0xCA, 0xFE, 0xBA, 0xBE, 0}, "a", AttachKind::Program},
      {"ZIP", padded("PK\x03\x04"sv, 30), "a.zip", AttachKind::Archive},
      {"APK", padded("PK\x03\x04"sv, 30), "app.APK", AttachKind::Program},
      {"XAPK", padded("PK\x03\x04"sv, 30), "app.xapk", AttachKind::Program},
      {"7z", padded("7z\xBC\xAF\x27\x1C"sv, 32), "a", AttachKind::Archive},
      {"RAR", padded("Rar!\x1A\x07", 32), "a", AttachKind::Archive},
      {"gzip", padded("\x1F\x8B\x08", 32), "a", AttachKind::Archive},
      {"xz", padded("\xFD" "7zXZ\0"sv, 32), "a", AttachKind::Archive},
      {"zstd", padded("\x28\xB5\x2F\xFD", 32), "a", AttachKind::Archive},
      {"tar", tar_header(), "a", AttachKind::Archive},
      {"bzip2", padded("BZh91AY", 32), "a", AttachKind::Archive},
      {"PDF", padded("%PDF-1.7", 32), "a", AttachKind::Document},
      {"call recording", padded("QOWAVE9\0"sv, 32), "a", AttachKind::Audio},
      {"TIFF", padded("II*\0"sv, 64), "shot.tif", AttachKind::Image},
      {"TIFF named as a raw, upper case", padded("II*\0"sv, 64), "shot.NEF", AttachKind::RawImage},
      {"big-endian TIFF raw", padded("MM\0*"sv, 64), "x.cr2", AttachKind::RawImage},
      {"Olympus ORF", padded("IIRO", 64), "x.jpg", AttachKind::Image},
      {"Fuji RAF", padded("FUJIFILMCCD-RAW 0201", 64), "x", AttachKind::RawImage},
      {"Sigma X3F", padded("FOVb", 64), "x", AttachKind::RawImage},
      {"JPEG", padded("\xFF\xD8\xFF\xE0", 64), "a", AttachKind::Image},
      {"PNG named as code", padded("\x89PNG\r\n\x1A\n", 64), "a.rs", AttachKind::Image},
      {"GIF", padded("GIF89a", 64), "a", AttachKind::Image},
      {"BMP", padded("BM", 64), "a", AttachKind::Image},
      {"WebP", padded("RIFF\x10\0\0\0WEBPVP8 "sv, 64), "a", AttachKind::Image},
      {"JPEG XL codestream", padded("\xFF\x0A", 64), "a", AttachKind::Image},
      {"JPEG XL box", padded("\0\0\0\x0CJXL \r\n"sv, 64), "a", AttachKind::Image},
      {"Qxd spectral image", padded("RQXD...spectral_image...", 64), "scan.QXD", AttachKind::RawImage},
      {"Qxd document", padded("RQXD...", 64), "doc.qxd", AttachKind::Document},
      {"M4A brand named mp4", padded("\0\0\0\x20" "ftypM4A "sv, 64), "video.mp4", AttachKind::Audio},
      {"M4B", padded("\0\0\0\x20" "ftypM4B "sv, 64), "book", AttachKind::Audio},
      {"10-byte ftyp", padded("\0\0\0\x20" "ftypis"sv, 10), "a", AttachKind::Video},
      {"MP4", padded("\0\0\0\x20" "ftypisom"sv, 64), "a", AttachKind::Video},
      {"Matroska", padded("\x1A\x45\xDF\xA3", 64), "a", AttachKind::Video},
      {"AVI", padded("RIFF\0\0\0\0AVI "sv, 64), "a", AttachKind::Video},
      {"FLV", padded("FLV\x01", 64), "a", AttachKind::Video},
      {"189-byte transport stream", transport_stream(189), "a", AttachKind::Video},
      {"188 bytes are no transport stream", transport_stream(188), "a", AttachKind::Text},
      {"Ogg", padded("OggS", 64), "a", AttachKind::Audio},
      {"FLAC", padded("fLaC", 64), "a", AttachKind::Audio},
      {"WAV", padded("RIFF\0\0\0\0WAVE"sv, 64), "a", AttachKind::Audio},
      {"ID3", padded("ID3\x04", 64), "a", AttachKind::Audio},
      {"MPEG frame", padded("\xFF\xFB\x90", 64), "a", AttachKind::Audio},
      {"AIFF", padded("FORM", 64), "a", AttachKind::Audio},
      {"a raw by its name alone", padded("\x01\x02\x03", 64, 0), "x.dng", AttachKind::RawImage},
      {"text", bytes_of("hello, world\n"), "notes", AttachKind::Text},
      {"code", bytes_of("fn main() {}\n"), "main.RS", AttachKind::Code},
      {"NUL in text", bytes_of("ab\0cd"sv), "a.txt", AttachKind::File},
      {"stray FF in text", bytes_of("abc\xFF" "def"), "a.txt", AttachKind::File},
      {"a cut character at the end", bytes_of("price: \xE2\x82"), "a.txt", AttachKind::Text},
      {"a cut character not at the end", bytes_of("price: \xE2\x82 euro"), "a.txt", AttachKind::File},
      {"a stray continuation byte at the end", bytes_of("abc\x80"), "a.txt", AttachKind::File},
      {"U+FFFD itself is text", bytes_of("\xEF\xBF\xBD"), "a.txt", AttachKind::Text},
  };
  for (const Case& c : cases) {
    // Adds the row's label to a failure, since the bytes alone would hardly show which case it
    // was.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(detect_attach_kind(c.bytes, c.name), c.kind);
  }
}

// The text test reads the first 8,192 bytes only: a sample that ends inside a
// three-byte character is text; a NUL past the sample does not count.
TEST(DetectAttachKind, TheTextSampleIsTheFirst8192Bytes) {
  // 8190 letters plus 3 bytes make 8193. The sample therefore ends after 0xE2 0x82 and leaves 0xAC
  // outside, so the cut must be forgiven although the file itself is complete.
  base::Bytes text(8190, 'a');
  for (std::uint8_t b : {0xE2, 0x82, 0xAC}) text.push_back(b);  // "€" over the sample's end
  ASSERT_EQ(text.size(), 8193u);
  EXPECT_EQ(detect_attach_kind(text, "a.txt"), AttachKind::Text);
  base::Bytes nul_late(9000, 'a');
  // Index 8500 lies past the sample, so the name still decides and gives Code.
  nul_late[8500] = 0;
  EXPECT_EQ(detect_attach_kind(nul_late, "a.c"), AttachKind::Code);
  // Index 8191 is the last byte of the sample; together with the case above this pins the limit
  // from both sides.
  nul_late[8191] = 0;
  EXPECT_EQ(detect_attach_kind(nul_late, "a.c"), AttachKind::File);
}

TEST(DetectAttachKind, SpectralMarkerWithinTheFirst4096Bytes) {
  base::Bytes d = padded("R", 5000);
  const std::string_view marker = "spectral_image";
  // The marker has 14 characters, so it starts at 4082 and its last letter is byte 4095, the last
  // one searched.
  std::copy(marker.begin(), marker.end(), d.begin() + 4096 - marker.size());
  EXPECT_TRUE(has_spectral_image_marker(d));
  EXPECT_EQ(detect_attach_kind(d, "a.qxd"), AttachKind::RawImage);
  base::Bytes late = padded("R", 5000);
  // One byte further on, the last letter falls on index 4096 and the marker no longer counts. The
  // name still makes the file a Document, where the marker had made it a RawImage.
  std::copy(marker.begin(), marker.end(), late.begin() + 4096 - marker.size() + 1);
  EXPECT_FALSE(has_spectral_image_marker(late));
  EXPECT_EQ(detect_attach_kind(late, "a.qxd"), AttachKind::Document);
  EXPECT_FALSE(contains_nul(bytes_of("abc")));
  EXPECT_TRUE(contains_nul(base::Bytes{1, 0, 2}));
}

// No name is passed here: the label comes from the bytes alone. The viewer job uses it as the
// temporary file's extension when the attachment's name offers none.
TEST(MediaKindLabel, ExtensionsBySignature) {
  using namespace std::string_view_literals;
  // Both TIFF byte orders are labelled "dng". A leading R is not enough for "qxd", which needs the
  // spectral marker as well: "Rxyz" gives "bin". PDF bytes and empty input also fall back to
  // "bin", so there is a label even when nothing is recognised.
  const std::pair<base::Bytes, const char*> cases[] = {
      {padded("\xFF\xD8\xFF", 16), "jpg"},
      {padded("\xFF\x0A", 16), "jxl"},
      {padded("\0\0\0\x0CJXL "sv, 16), "jxl"},
      {padded("\x89PNG\r\n\x1A\n", 16), "png"},
      {padded("GIF87a", 16), "gif"},
      {padded("RIFF\0\0\0\0WEBP"sv, 16), "webp"},
      {padded("MM\0*"sv, 16), "dng"},
      {padded("IIRS", 16), "dng"},
      {padded("R..spectral_image", 32), "qxd"},
      {bytes_of("Rxyz"), "bin"},
      {padded("ID3", 16), "mp3"},
      {padded("\xFF\xF2", 16), "mp3"},
      {padded("OggS", 16), "ogg"},
      {padded("fLaC", 16), "flac"},
      {padded("RIFF\0\0\0\0WAVE"sv, 16), "wav"},
      {padded("\0\0\0\x18" "ftypM4A "sv, 16), "m4a"},
      {padded("%PDF", 16), "bin"},
      {{}, "bin"},
  };
  for (const auto& [bytes, label] : cases) {
    // Some labels occur in more than one row, so a failure points to the label and not always to a
    // single row.
    SCOPED_TRACE(label);
    EXPECT_EQ(media_kind_label(bytes), label);
  }
}

}  // namespace
}  // namespace qorvat::attachments
