/*
 * Checks what read_tiff_characterization makes of TIFF tags, first on whole files written by
 * common tools and then on small ones put together in memory. The tool-made pair holds the same
 * metadata in both byte orders, so the two records must be equal and the field checks need just
 * one of them. The later cases add entries to a TiffBuilder, build it to bytes and read those
 * through a BytesFile, mostly by way of walk, which expects success. Together they tell a value
 * that is merely absent from a walk that fails.
 */
#include <gtest/gtest.h>
#include <lcms2.h>

#include "base/testing/sandbox.hpp"
#include "farnu/bytes_file.hpp"
#include "farnu/tiff_walk.hpp"
#include "tiff_builder.hpp"
#include "tools.hpp"

namespace farnu {
namespace {

using testing::quoted;
using testing::run_tool;
using testing::TiffBuilder;

class TiffWalk : public base::testing::SandboxTest {
 protected:
  // A 4 x 2 TIFF by ImageMagick in the byte order asked for, with DNG tags set by
  // tiffset and exiftool, Exif and GPS by exiftool, and an lcms2 sRGB profile.
  std::filesystem::path tool_made_tiff(const std::string& name, bool big_endian) {
    const auto path = root() / (name + ".tif");
    const auto icc = root() / "srgb.icc";
    if (!std::filesystem::exists(icc)) {  // one profile for every file (its header carries a time)
      cmsHPROFILE h = cmsCreate_sRGBProfile();
      EXPECT_TRUE(cmsSaveProfileToFile(h, icc.c_str()));
      cmsCloseProfile(h);
    }
    const auto xmp = root() / "packet.xmp";
    testing::write_whole(xmp, base::as_bytes(std::string(
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
        "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:format>image/tiff</dc:format>"
        "</rdf:Description></rdf:RDF></x:xmpmeta>")));
    EXPECT_TRUE(run_tool("convert -size 4x2 xc:gray -define tiff:endian=" + std::string(big_endian ? "msb" : "lsb") +
                         " " + quoted(path)));
    EXPECT_TRUE(run_tool("tiffset -s 50730 -0.5 " + quoted(path)));
    // The inner quotes are for the shell, which would take the < of the profile and packet
    // arguments as a redirection. The spaces around the profile name must be trimmed on reading.
    // The # makes exiftool take 1 as the raw altitude reference, below sea level, so 50 reads back
    // as -50.
    EXPECT_TRUE(run_tool(
        "exiftool -q -overwrite_original '-ProfileName=  Studio Look ' '-CameraCalibrationSig=com.example cal' "
        "'-ProfileCalibrationSig=profile sig' -ExposureTime=1/250 -FNumber=2.8 -FocalLength=50 -ISO=400 "
        "'-DateTimeOriginal=2024:05:06 07:08:09' -GPSLatitude=10.5 -GPSLatitudeRef=S -GPSLongitude=20.25 "
        "-GPSLongitudeRef=W -GPSAltitude=50 '-GPSAltitudeRef#=1' '-ICC_Profile<=" + icc.string() + "' " +
        "'-XMP<=" + xmp.string() + "' " + quoted(path)));
    return path;
  }
};

TEST_F(TiffWalk, ToolMadeFilesOfBothByteOrdersGiveOneRecord) {
  const auto be_path = tool_made_tiff("be", true);
  const auto le_path = tool_made_tiff("le", false);
  // Without these two checks both files could share a byte order, and equal records would prove
  // nothing.
  ASSERT_EQ(testing::read_whole(be_path)[0], 'M');
  ASSERT_EQ(testing::read_whole(le_path)[0], 'I');
  auto be = read_tiff_characterization(be_path);
  auto le = read_tiff_characterization(le_path);
  ASSERT_TRUE(be.has_value()) << be.error();
  ASSERT_TRUE(le.has_value()) << le.error();
  EXPECT_EQ(*be, *le);

  const TiffCharacterization& t = *be;
  EXPECT_EQ(t.profile_name, "Studio Look");
  EXPECT_EQ(t.camera_calibration_signature, "com.example cal");
  EXPECT_EQ(t.profile_calibration_signature, "profile sig");
  EXPECT_EQ(t.baseline_exposure, (SignedRational{-1, 2}));
  EXPECT_EQ(t.exposure_time, (Rational{1, 250}));
  // The tool picks the fraction that stands for 2.8, so the quotient is compared, and a zero
  // denominator ends the test before the division.
  ASSERT_TRUE(t.f_number && t.f_number->den != 0);
  EXPECT_FLOAT_EQ(static_cast<float>(t.f_number->num) / static_cast<float>(t.f_number->den), 2.8f);
  ASSERT_TRUE(t.focal_length && t.focal_length->den != 0);
  EXPECT_EQ(t.focal_length->num / t.focal_length->den, 50u);
  EXPECT_EQ(t.iso, 400u);
  EXPECT_EQ(t.taken_at, "2024:05:06 07:08:09");
  ASSERT_TRUE(t.gps_position.has_value());
  EXPECT_NEAR(t.gps_position->first, -10.5, 1e-9);
  EXPECT_NEAR(t.gps_position->second, -20.25, 1e-9);
  EXPECT_EQ(t.altitude_m, -50.0f);
  ASSERT_TRUE(t.icc_profile.has_value());
  EXPECT_EQ(*t.icc_profile, testing::read_whole(root() / "srgb.icc"));
  ASSERT_TRUE(t.xmp.has_value());
  EXPECT_NE(base::as_chars(*t.xmp).find("image/tiff"), std::string_view::npos);
}

TEST_F(TiffWalk, OpenAndHeaderFailures) {
  auto missing = read_tiff_characterization(root() / "none.tif");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), (root() / "none.tif").string() + ": No such file or directory");

  // The byte order mark is good, but the version is 43, where a classic TIFF has 42.
  const base::Bytes bigtiff = {'I', 'I', 43, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  BytesFile big(bigtiff);
  EXPECT_EQ(read_tiff_characterization(big).error(), "not a TIFF/DNG");
  const base::Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0, 0, 0};
  BytesFile j(jpeg);
  EXPECT_EQ(read_tiff_characterization(j).error(), "not a TIFF/DNG");
}

// A failed walk is recorded as a test failure and gives an empty record, so callers can read
// fields without checking first.
TiffCharacterization walk(const TiffBuilder& t) {
  const base::Bytes bytes = t.build();
  BytesFile f(bytes);
  auto r = read_tiff_characterization(f);
  EXPECT_TRUE(r.has_value()) << r.error();
  return r.value_or(TiffCharacterization{});
}

// A SHORT sits in the first two bytes of the four-byte value field: 800 is 03 20 00 00 in a
// big-endian file, which read as a LONG would be 52428800. 70000 does not fit a SHORT, so it shows
// that LONG is read in full. Two values under the tag give no ISO.
TEST(TiffWalkCases, IsoAsShortInABigEndianFileReadsTheFirstTwoBytes) {
  TiffBuilder t(true);
  t.ascii(TiffBuilder::exif, 36867, "x");
  t.short1(TiffBuilder::exif, 34855, 800);
  EXPECT_EQ(walk(t).iso, 800u);
  TiffBuilder as_long(false);
  as_long.long1(TiffBuilder::exif, 34855, 70000);
  EXPECT_EQ(walk(as_long).iso, 70000u);
  TiffBuilder two(false);
  two.add(TiffBuilder::exif, 34855, 3, 2, base::Bytes{1, 0, 2, 0});
  EXPECT_EQ(walk(two).iso, std::nullopt);
}

TEST(TiffWalkCases, GpsPositionAndAltitude) {
  struct Case {
    const char* name;
    bool latitude, longitude;
    std::uint32_t seconds_den;
    std::pair<std::uint32_t, std::uint32_t> altitude;
    std::uint8_t altitude_ref;
    std::optional<std::pair<double, double>> position;
    std::optional<float> altitude_m;
  };
  // Latitude is 10 + 30/60 = 10.5 and longitude 20 + 15/60 = 20.25, both negated by S and W.
  // Seconds of 0/0 add nothing and keep the position, while an altitude of 7/0 is absent. 100/2
  // gives 50, negative when the reference is 1.
  const Case cases[] = {
      {"south and west", true, true, 1, {100, 2}, 1, std::pair{-10.5, -20.25}, -50.0f},
      {"seconds over zero", true, true, 0, {100, 2}, 0, std::pair{-10.5, -20.25}, 50.0f},
      {"latitude alone", true, false, 1, {100, 2}, 1, std::nullopt, -50.0f},
      {"longitude alone", false, true, 1, {7, 0}, 1, std::nullopt, std::nullopt},
  };
  for (bool be : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (be ? " BE" : " LE"));
      TiffBuilder t(be);
      t.ascii(TiffBuilder::gps, 1, "S");
      // The reference letters are written even when the coordinate is not, so a letter alone must
      // not produce a position.
      if (c.latitude) t.rationals(TiffBuilder::gps, 2, 5, {{10, 1}, {30, 1}, {0, c.seconds_den}});
      t.ascii(TiffBuilder::gps, 3, "W");
      if (c.longitude) t.rationals(TiffBuilder::gps, 4, 5, {{20, 1}, {15, 1}, {0, 1}});
      t.add(TiffBuilder::gps, 5, 1, 1, base::Bytes{c.altitude_ref});
      t.rationals(TiffBuilder::gps, 6, 5, {c.altitude});
      const auto r = walk(t);
      EXPECT_EQ(r.gps_position, c.position);
      EXPECT_EQ(r.altitude_m, c.altitude_m);
    }
  }
}

TEST(TiffWalkCases, ValuesOfTheWrongShapeAreAbsent) {
  TiffBuilder t(false);
  t.bytes(TiffBuilder::ifd0, 50936, 1, base::Bytes{'N', 'a', 'm', 'e', 0});   // ProfileName as BYTE
  t.bytes(TiffBuilder::ifd0, 50931, 1, base::Bytes{'S', 'i', 'g', ' ', 0});   // signature as BYTE is fine
  t.bytes(TiffBuilder::ifd0, 34675, 7, base::Bytes{1, 2, 3, 4});              // ICC of 4 bytes
  t.rationals(TiffBuilder::ifd0, 50730, 5, {{1, 2}});                          // baseline as RATIONAL
  t.rationals(TiffBuilder::exif, 33434, 5, {{1, 100}, {1, 200}});              // two exposure times
  // Eight bytes of 1 would read as a valid 1/1, so the type alone makes this value absent.
  t.add(TiffBuilder::exif, 33437, 10, 1, base::Bytes(8, 1));                   // FNumber as SRATIONAL
  const auto r = walk(t);
  EXPECT_EQ(r.profile_name, std::nullopt);
  EXPECT_EQ(r.camera_calibration_signature, "Sig");
  EXPECT_EQ(r.icc_profile, std::nullopt);
  EXPECT_EQ(r.baseline_exposure, std::nullopt);
  EXPECT_EQ(r.exposure_time, std::nullopt);
  EXPECT_EQ(r.f_number, std::nullopt);

  // Five bytes is the shortest value that no longer fits inside the entry, so this is the other
  // side of the four-byte limit above.
  TiffBuilder icc5(true);
  icc5.bytes(TiffBuilder::ifd0, 34675, 7, base::Bytes{1, 2, 3, 4, 5});
  EXPECT_EQ(walk(icc5).icc_profile, (base::Bytes{1, 2, 3, 4, 5}));
}

TEST(TiffWalkCases, ALaterTagReplacesAnEarlierOneButAFailedIccReadDoesNot) {
  TiffBuilder t(false);
  t.ascii(TiffBuilder::ifd0, 50936, "First");
  // The wrong type gives no name, and that result still replaces "First".
  t.bytes(TiffBuilder::ifd0, 50936, 1, base::Bytes{'x', 0});  // yields nothing
  t.bytes(TiffBuilder::ifd0, 34675, 7, base::Bytes{9, 8, 7, 6, 5, 4});
  // The entry claims 1000 bytes at offset 4000; the failed read leaves the profile found before
  // it.
  t.add_raw(TiffBuilder::ifd0, 34675, 7, 1000, 4000);  // past the end of the file
  t.ascii(TiffBuilder::ifd0, 50931, "old");
  t.ascii(TiffBuilder::ifd0, 50931, "new");
  const auto r = walk(t);
  EXPECT_EQ(r.profile_name, std::nullopt);
  EXPECT_EQ(r.icc_profile, (base::Bytes{9, 8, 7, 6, 5, 4}));
  EXPECT_EQ(r.camera_calibration_signature, "new");
}

// A bad pointer to the Exif directory is an error for the whole file, even though the profile name
// before it is readable, unlike a bad tag value, which is just left out.
TEST(TiffWalkCases, AnExifPointerPastTheFileFailsTheWalk) {
  TiffBuilder t(true);
  t.ascii(TiffBuilder::ifd0, 50936, "Name");
  t.add_raw(TiffBuilder::ifd0, 34665, 4, 1, 90000);
  const base::Bytes bytes = t.build();
  BytesFile f(bytes);
  auto r = read_tiff_characterization(f);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "read at 90000: failed to fill whole buffer");
}

// Offset 8 is inside the file, so the counts alone are out of range. In 32 bits 8 + 0xFFFFFFFF
// wraps to 7, which would look like a small end. The walk must still succeed with these values
// absent.
TEST(TiffWalkCases, CountsPastTheFileReadNothing) {
  TiffBuilder t(false);
  t.add_raw(TiffBuilder::ifd0, 700, 7, 0xFFFFFFFFu, 8);
  t.add_raw(TiffBuilder::ifd0, 34675, 7, 0xFFFFFFF0u, 8);
  t.add_raw(TiffBuilder::ifd0, 50931, 2, 0x7FFFFFFFu, 8);
  const auto r = walk(t);
  EXPECT_EQ(r.xmp, std::nullopt);
  EXPECT_EQ(r.icc_profile, std::nullopt);
  EXPECT_EQ(r.camera_calibration_signature, std::nullopt);
}

}  // namespace
}  // namespace farnu
