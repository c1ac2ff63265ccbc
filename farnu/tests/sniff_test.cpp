/*
 * Checks that the image format is recognized from the leading bytes alone, with a table of headers
 * run through sniff_image_format. Whole headers sit beside cut or near-miss ones, which must give
 * Unknown.
 */
#include <gtest/gtest.h>

#include <string>

#include "farnu/sniff.hpp"

namespace farnu {
namespace {

using namespace std::string_literals;

struct SniffCase {
  const char* name;
  // A std::string carries its length, so headers may contain zero bytes.
  std::string bytes;
  ImageFormat want;
};

TEST(Sniff, FirstMatchingRuleDecides) {
  // The s suffix keeps bytes after an embedded zero, where a plain literal converted to a string
  // would stop. The box headers ending in \x18 are split in two literals because the f of ftyp
  // would otherwise be read as another hex digit. Bytes after a matched signature do not change
  // the answer: the qxd magic followed by a JPEG start is still Qxd.
  const SniffCase cases[] = {
      {"empty", ""s, ImageFormat::Unknown},
      {"one byte", "\xFF"s, ImageFormat::Unknown},
      {"qxd magic alone", "\x52\xC3\x85\x3C"s, ImageFormat::Qxd},
      {"qxd magic with anything after", "\x52\xC3\x85\x3C\xFF\xD8\xFF"s, ImageFormat::Qxd},
      {"jpeg", "\xFF\xD8\xFF"s, ImageFormat::Jpeg},
      {"jpeg cut", "\xFF\xD8\x00"s, ImageFormat::Unknown},
      {"jxl codestream, two bytes", "\xFF\x0A"s, ImageFormat::JpegXl},
      {"jxl box header", "\x00\x00\x00\x0C\x4A\x58\x4C\x20"s, ImageFormat::JpegXl},
      {"jxl box header with other content", "\x00\x00\x00\x0C\x4A\x58\x4C\x20\x01\x02\x03\x04"s, ImageFormat::JpegXl},
      {"jxl box header cut", "\x00\x00\x00\x0C\x4A\x58\x4C"s, ImageFormat::Unknown},
      {"webp", "RIFF\x10\x00\x00\x00WEBPVP8 "s, ImageFormat::Webp},
      {"riff of 8 bytes", "RIFF\x10\x00\x00\x00"s, ImageFormat::Unknown},
      {"riff of 11 bytes", "RIFF\x10\x00\x00\x00WEB"s, ImageFormat::Unknown},
      {"riff wave", "RIFF\x10\x00\x00\x00WAVEfmt "s, ImageFormat::Unknown},
      {"raf", "FUJIFILMCCD-RAW 0201"s, ImageFormat::Raf},
      {"raf cut to 14 bytes", "FUJIFILMCCD-RA"s, ImageFormat::Unknown},
      {"crw", "\x49\x49\x1A\x00\x00\x00HEAPCCDR"s, ImageFormat::Crw},
      {"cr3", "\x00\x00\x00\x18" "ftypcrx "s, ImageFormat::Cr3},
      {"iso media of another brand", "\x00\x00\x00\x18" "ftypheic"s, ImageFormat::Unknown},
      {"tiff little-endian, 4 bytes", "II*\x00"s, ImageFormat::Tiff},
      {"tiff big-endian", "MM\x00*\x00\x00\x00\x08"s, ImageFormat::Tiff},
      {"olympus IIRO", "IIRO\x08\x00"s, ImageFormat::Tiff},
      {"olympus IIRS", "IIRS\x08\x00"s, ImageFormat::Tiff},
      {"olympus MMOR", "MMOR\x00\x00"s, ImageFormat::Tiff},
      {"panasonic", "IIU\x00\x08\x00"s, ImageFormat::Tiff},
      {"bigtiff", "II+\x00\x08\x00"s, ImageFormat::Unknown},
      {"text", "hello, world"s, ImageFormat::Unknown},
  };
  for (const auto& c : cases) {
    // Names the case in a failure message, since all cases share one assertion.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sniff_image_format(base::as_bytes(c.bytes)), c.want);
  }
}

}  // namespace
}  // namespace farnu
