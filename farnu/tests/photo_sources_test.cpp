/*
 * Decodes JPEG, WebP and JPEG XL files into documents and checks their planes, colour profile
 * entry, orientation and error texts. The picture files are made on the spot: a small PPM or PGM
 * is written to the sandbox, a command-line encoder turns it into the format under test, and the
 * bytes are read back for the decoder. The marker and chunk walks that look for Exif need no
 * tools. Their files are assembled byte by byte from small helpers, which can also produce broken
 * lengths and truncated data.
 */
#include <gtest/gtest.h>

#include "base/testing/sandbox.hpp"
#include "farnu/convert.hpp"
#include "farnu/photo_sources.hpp"
#include "icc_builder.hpp"
#include "tools.hpp"

namespace farnu {
namespace {

using testing::planes_of;
using testing::quoted;
using testing::read_whole;
using testing::run_tool;

const base::Bytes& kPixels = testing::kFourPixels;

class PhotoSources : public base::testing::SandboxTest {
 protected:
  std::filesystem::path ppm() {
    const auto p = root() / "in.ppm";
    testing::write_ppm(p, 2, 2, kPixels);
    return p;
  }
  std::filesystem::path pgm() {
    const auto p = root() / "in.pgm";
    // Two grey pixels, 0x10 and 0x80. Neither is zero, so building the string from a literal keeps
    // them both.
    const std::string b = "P5\n2 1\n255\n\x10\x80";
    testing::write_whole(p, base::ByteView(reinterpret_cast<const std::uint8_t*>(b.data()), b.size()));
    return p;
  }
  // Runs `command`, failing the test when the tool is missing or refuses.
  base::Bytes made(const std::string& command, const std::filesystem::path& out) {
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns void.
    // After a failed command the test goes on with whatever read_whole returns.
    EXPECT_TRUE(run_tool(command)) << command;
    return read_whole(out);
  }
};

std::vector<std::uint16_t> srgb_planes() { return testing::srgb_planes(kPixels); }

TEST_F(PhotoSources, EachFormatImportsItsPlanesLabelAndTier) {
  const auto in = ppm();
  const auto jpg = root() / "a.jpg", webp = root() / "a.webp", jxl = root() / "a.jxl", rot = root() / "r.jpg";
  struct Case {
    const char* name;
    base::Bytes file;
    std::expected<DecodedPhoto, std::string> (*decode)(base::ByteView);
    // True demands identical planes; false allows the tolerance in the loop below.
    bool exact;
    std::optional<std::uint16_t> orientation;
    const char* source;
  };
  // Quality 100 and 1x1 sampling keep the loss small: four different pixels side by side would
  // otherwise share averaged chroma.
  const base::Bytes jpeg_bytes = made("cjpeg -quality 100 -sample 1x1 -outfile " + quoted(jpg) + " " + quoted(in), jpg);
  // The tag goes into a copy, so a.jpg stays the case without an orientation. The result is not
  // needed here, since the table reads the file again.
  made("cp " + quoted(jpg) + " " + quoted(rot) + " && exiftool -q -overwrite_original -n -Orientation=6 " +
           quoted(rot),
       rot);
  // The encoders run while this table is being built, before the first case is checked.
  const std::vector<Case> cases = {
      {"jpeg", jpeg_bytes, decode_jpeg_photo, false, std::nullopt, "jpeg_assumed_srgb"},
      {"jpeg with orientation", read_whole(rot), decode_jpeg_photo, false, 6, "jpeg_assumed_srgb"},
      {"webp lossless", made("cwebp -quiet -lossless -exact " + quoted(in) + " -o " + quoted(webp), webp),
       decode_webp_photo, true, std::nullopt, "webp_assumed_srgb"},
      {"jxl lossless", made("cjxl -q 100 " + quoted(in) + " " + quoted(jxl), jxl), decode_jxl_photo, false,
       std::nullopt, "jxl_colour_encoding"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = c.decode(c.file);
    ASSERT_TRUE(got) << got.error();
    const auto& doc = got->document;
    ASSERT_EQ(doc.planes.size(), 1u);
    EXPECT_EQ(doc.planes[0].width, 2u);
    EXPECT_EQ(doc.planes[0].height, 2u);
    EXPECT_EQ(doc.planes[0].depth, 8);
    ASSERT_TRUE(doc.characterization);
    const auto& e = doc.characterization->patches.at(0);
    EXPECT_EQ(e.source, c.source);
    EXPECT_EQ(e.tier, qxd::ProfileTier::assumed);
    EXPECT_EQ(e.illuminant, 21);
    EXPECT_EQ(e.matrix, kSrgbToQxdRgb);
    EXPECT_EQ(got->orientation, c.orientation);
    const auto planes = planes_of(doc), expect = srgb_planes();
    if (c.exact) {
      EXPECT_EQ(planes, expect);
    } else {
      // Lossy coding moves a flat colour by a code value or two.
      for (std::size_t i = 0; i < 12; ++i) EXPECT_NEAR(planes[i], expect[i], 1200) << i;
    }
  }
}

TEST_F(PhotoSources, JxlLargerThanItsFeedAndSignalledEncodings) {
  // Noise codes to far more than the 4 KiB the decoder is fed at a time.
  const auto noise = root() / "noise.ppm", big = root() / "big.jxl", lin = root() / "lin.jxl", pq = root() / "pq.jxl";
  ASSERT_TRUE(run_tool("convert -size 160x120 xc: +noise Random -depth 8 " + quoted(noise)));
  const base::Bytes file = made("cjxl -d 0 " + quoted(noise) + " " + quoted(big), big);
  // More than 12288 bytes means the decoder must ask for input several times, so a feed that stops
  // after its first piece would fail here.
  ASSERT_GT(file.size(), 3u * 4096);
  const auto got = decode_jxl_photo(file);
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->document.planes[0].width, 160u);
  EXPECT_EQ(got->document.planes[0].height, 120u);
  // The lossless planes are the PPM's bytes through the sRGB table.
  const base::Bytes noise_bytes = read_whole(noise);
  // Taking the last 57600 bytes skips the PPM's text header without parsing it.
  const base::ByteView px = base::ByteView(noise_bytes).last(160 * 120 * 3);
  const auto planes = planes_of(got->document);
  // The planes follow one another, so the first 19200 entries are red, and entry p belongs to byte
  // 3 * p of the interleaved file. The step of 97 checks 198 of them.
  for (std::size_t p = 0; p < 160 * 120; p += 97) {
    EXPECT_NEAR(planes[p], srgb_byte_table()[px[3 * p]], 1) << p;
  }
  const auto in = ppm();
  // The encoder is told to treat the same pixels as linear light, so the decoder has to use the
  // signalled curve and not assume sRGB.
  const auto linear =
      decode_jxl_photo(made("cjxl -d 0 -x color_space=RGB_D65_SRG_Rel_Lin " + quoted(in) + " " + quoted(lin), lin));
  ASSERT_TRUE(linear) << linear.error();
  EXPECT_EQ(linear->document.characterization->patches[0].source, "jxl_colour_encoding");
  EXPECT_EQ(planes_of(linear->document)[0], 65535);  // red 255 is linear 1
  // The same primaries as an HDR file with the PQ curve are not converted but refused by name.
  const auto hdr =
      decode_jxl_photo(made("cjxl -d 0 -x color_space=RGB_D65_202_Rel_PeQ " + quoted(in) + " " + quoted(pq), pq));
  ASSERT_FALSE(hdr);
  EXPECT_TRUE(hdr.error().starts_with("unsupported JXL transfer function")) << hdr.error();
}

TEST_F(PhotoSources, IccProfileOfAJpegNamesTheEntry) {
  const auto in = ppm();
  const auto icc_path = root() / "g2.icc", jpg = root() / "icc.jpg";
  // A curve tag with a single entry is a gamma in 8.8 fixed point, so 0x0200 is 2.0.
  const base::Bytes curve = testing::icc_curv_tag({0x0200});
  const base::Bytes icc = testing::build_icc(testing::matrix_trc_tags(curve, curve, curve));
  testing::write_whole(icc_path, icc);
  ASSERT_TRUE(run_tool("cjpeg -quality 100 -icc " + quoted(icc_path) + " -outfile " + quoted(jpg) + " " + quoted(in)));
  const auto got = decode_jpeg_photo(read_whole(jpg));
  ASSERT_TRUE(got) << got.error();
  const auto& e = got->document.characterization->patches.at(0);
  // The expected text uses the description parsed from the same profile, so it follows whatever
  // build_icc writes. An embedded profile also lifts the tier from assumed to model.
  EXPECT_EQ(e.source, "icc:" + parse_icc_profile(icc)->description);
  EXPECT_EQ(e.tier, qxd::ProfileTier::model);
}

TEST_F(PhotoSources, BrokenAndRefusedFilesGiveTexts) {
  const auto in = ppm();
  const auto jpg = root() / "a.jpg", grey = root() / "g.jxl", p3 = root() / "p3.jxl";
  const base::Bytes jpeg = made("cjpeg -outfile " + quoted(jpg) + " " + quoted(in), jpg);
  // Forty bytes end long before the scan data, so no picture can come out, and the error must
  // still carry a text.
  const auto cut = decode_jpeg_photo(base::ByteView(jpeg).first(40));
  ASSERT_FALSE(cut);
  EXPECT_FALSE(cut.error().empty());
  EXPECT_FALSE(decode_webp_photo(base::ByteView(jpeg)));
  const auto grey_jxl = decode_jxl_photo(made("cjxl -q 100 " + quoted(pgm()) + " " + quoted(grey), grey));
  ASSERT_FALSE(grey_jxl);
  EXPECT_EQ(grey_jxl.error(), "1-channel JXL — RGB only");
  // These are P3 primaries with the ordinary sRGB curve, so only the primaries can be the reason
  // for the refusal.
  const auto p3_jxl =
      decode_jxl_photo(made("cjxl -q 100 -x color_space=RGB_D65_DCI_Rel_SRG " + quoted(in) + " " + quoted(p3), p3));
  ASSERT_FALSE(p3_jxl);
  EXPECT_TRUE(p3_jxl.error().starts_with("unsupported JXL primaries")) << p3_jxl.error();
  const base::Bytes jxl = read_whole(grey);
  // Five bytes of the grey file fail at the header, before its channel count could be known; the
  // file exists only because the grey case above has made it.
  const auto short_jxl = decode_jxl_photo(base::ByteView(jxl).first(5));
  ASSERT_FALSE(short_jxl);
  EXPECT_EQ(short_jxl.error(), "reader ended before parsing image header");
}

// An Exif block (after "Exif\0\0"): little-endian TIFF with IFD0 holding Orientation.
base::Bytes exif_block(std::uint16_t orientation, bool with_tag = true) {
  // Byte order, the number 42, and an IFD0 offset of 8, directly behind this header.
  base::Bytes b = {'I', 'I', 42, 0, 8, 0, 0, 0};
  b.insert(b.end(), {std::uint8_t(with_tag ? 1 : 0), 0});
  // Tag 0x0112, type SHORT, count 1, and the value at the front of its four-byte field. Only the
  // low byte is stored, which is enough for orientations 1 to 8.
  if (with_tag) b.insert(b.end(), {0x12, 0x01, 3, 0, 1, 0, 0, 0, std::uint8_t(orientation), 0, 0, 0});
  // A zero offset says that no further IFD follows. The block is 26 bytes with the tag and 14
  // without.
  b.insert(b.end(), {0, 0, 0, 0});
  return b;
}

base::Bytes segment(std::uint8_t marker, base::ByteView payload) {
  // The length includes its own two bytes but not the marker: a prefixed 26-byte block is 32 bytes
  // of payload and is written as 34.
  const std::size_t l = payload.size() + 2;
  base::Bytes s = {0xFF, marker, std::uint8_t(l >> 8), std::uint8_t(l)};
  s.insert(s.end(), payload.begin(), payload.end());
  return s;
}

base::Bytes with_exif_prefix(const base::Bytes& block) {
  base::Bytes p = {'E', 'x', 'i', 'f', 0, 0};
  p.insert(p.end(), block.begin(), block.end());
  return p;
}

// Parts are joined as they are, so a case can slip in raw bytes that segment would never produce.
base::Bytes jpeg_of(std::initializer_list<base::Bytes> parts) {
  base::Bytes f = {0xFF, 0xD8};
  for (const auto& p : parts) f.insert(f.end(), p.begin(), p.end());
  f.insert(f.end(), {0xFF, 0xD9});
  return f;
}

TEST(PhotoWalks, JpegMarkerWalk) {
  const std::string xmp_text = "http://ns.adobe.com/xap/1.0/\0<x/>";
  const base::Bytes xmp(xmp_text.begin(), xmp_text.end());
  // A first Exif block without the tag ends the search, although a later one holds 3. The fill
  // bytes before a marker are skipped, and TEM, which has no length, does not stop the walk, so
  // the 2 behind it is found. After a scan marker the 6 is no longer looked for.
  const struct {
    const char* name;
    base::Bytes file;
    std::optional<std::uint16_t> want;
  } cases[] = {
      {"xmp then exif", jpeg_of({segment(0xE1, xmp), segment(0xE1, with_exif_prefix(exif_block(8)))}), 8},
      {"only the first exif counts",
       jpeg_of({segment(0xE1, with_exif_prefix(exif_block(0, false))), segment(0xE1, with_exif_prefix(exif_block(3)))}),
       std::nullopt},
      // A length below 2 moves the walk onto its own length bytes, which are no marker.
      {"length 0", jpeg_of({{0xFF, 0xE0, 0, 0}, segment(0xE1, with_exif_prefix(exif_block(5)))}), std::nullopt},
      {"length 1", jpeg_of({{0xFF, 0xE0, 0, 1}, segment(0xE1, with_exif_prefix(exif_block(7)))}), std::nullopt},
      {"length 0 at the end", base::Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 0}, std::nullopt},
      {"fill bytes and TEM", jpeg_of({{0xFF, 0xFF, 0xFF, 0x01}, segment(0xE1, with_exif_prefix(exif_block(2)))}), 2},
      {"length past the end", base::Bytes{0xFF, 0xD8, 0xFF, 0xE1, 0x40, 0x00, 'E', 'x'}, std::nullopt},
      {"scan stops the walk", jpeg_of({{0xFF, 0xDA}, segment(0xE1, with_exif_prefix(exif_block(6)))}), std::nullopt},
      {"not a jpeg", base::Bytes{0xFF, 0xD9, 0xFF}, std::nullopt},
      {"two bytes", base::Bytes{0xFF, 0xD8}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(jpeg_exif_orientation(c.file), c.want) << c.name;
}

base::Bytes riff_of(std::initializer_list<std::pair<std::string, base::Bytes>> chunks) {
  base::Bytes body = {'W', 'E', 'B', 'P'};
  for (const auto& [fourcc, data] : chunks) {
    body.insert(body.end(), fourcc.begin(), fourcc.end());
    const auto s = static_cast<std::uint32_t>(data.size());
    body.insert(body.end(), {std::uint8_t(s), std::uint8_t(s >> 8), std::uint8_t(s >> 16), std::uint8_t(s >> 24)});
    body.insert(body.end(), data.begin(), data.end());
    // The stored size leaves the pad byte out, so a reader has to add it itself: five data bytes
    // are written as size 5 and take up six.
    if (s % 2) body.push_back(0);
  }
  // The RIFF size counts from "WEBP" on. One 26-byte EXIF chunk makes a body of 4 + 8 + 26 = 38
  // bytes in a file of 46.
  const auto total = static_cast<std::uint32_t>(body.size());
  base::Bytes f = {'R', 'I', 'F', 'F', std::uint8_t(total), std::uint8_t(total >> 8), std::uint8_t(total >> 16),
                   std::uint8_t(total >> 24)};
  f.insert(f.end(), body.begin(), body.end());
  return f;
}

TEST(PhotoWalks, WebpChunkWalk) {
  EXPECT_EQ(webp_exif_orientation(riff_of({{"VP8X", base::Bytes(10, 0)}, {"EXIF", with_exif_prefix(exif_block(6))}})),
            6);
  EXPECT_EQ(webp_exif_orientation(riff_of({{"EXIF", exif_block(3)}})), 3);  // no "Exif" prefix
  // A walk that forgot the pad byte would look for the EXIF chunk one byte too early and miss the
  // 4.
  EXPECT_EQ(webp_exif_orientation(riff_of({{"ODD ", base::Bytes(5, 1)}, {"EXIF", exif_block(4)}})), 4);
  base::Bytes cut = riff_of({{"EXIF", exif_block(4)}});
  // The three lost bytes belong to the closing IFD offset, so the orientation entry is still
  // whole. The chunk announces 26 bytes with only 23 left, and no value may be returned.
  cut.resize(cut.size() - 3);
  EXPECT_EQ(webp_exif_orientation(cut), std::nullopt);
  EXPECT_EQ(webp_exif_orientation(base::Bytes{'R', 'I', 'F', 'F'}), std::nullopt);
}

}  // namespace
}  // namespace farnu
