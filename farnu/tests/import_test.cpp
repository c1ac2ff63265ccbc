/*
 * Runs real image files through import_image_document and rasters through decode_tiff_photo, then
 * checks planes, profile, orientation and error texts. The files are made in a sandbox folder by
 * command-line tools or written byte by byte. ImportReaders carries the pluggable readers for
 * camera raw, image documents and headerless data; a counting stub stands in for the last, so a
 * test can tell whether a format's own decoder answered or the import fell back to guessing. The
 * TiffSource tests skip files and feed small rasters directly, and the last test drives
 * read_tiff_rgb alone.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "base/testing/sandbox.hpp"
#include "farnu/camera_matrix.hpp"
#include "farnu/convert.hpp"
#include "farnu/import.hpp"
#include "icc_builder.hpp"
#include "qxd/visual/open.hpp"
#include "tools.hpp"

namespace farnu {
namespace {

using testing::kFourPixels;
using testing::planes_of;
using testing::quoted;
using testing::read_whole;
using testing::run_tool;

// Read from the system, so the tests that embed or parse this profile need it installed at this
// path.
const char* const kSrgbProfile = "/usr/share/color/icc/sRGB.icc";

// An RGB profile of lookup tables only: not matrix/TRC.
base::Bytes table_profile() {
  base::Bytes icc = testing::build_icc({{"A2B0", testing::icc_tag("mft2", base::Bytes(48, 0)), {}}});
  const std::string device_class = "mntr";  // without one, exiftool will not embed it
  // Bytes 12 to 15 of an ICC header hold the device class signature; "mntr" marks a display
  // profile.
  std::copy(device_class.begin(), device_class.end(), icc.begin() + 12);
  return icc;
}

// Each test gets its own folder from the sandbox, and these helpers put their files there and hand
// back the paths, so calls can be nested inside a table of cases.
class ImportPipeline : public base::testing::SandboxTest {
 protected:
  std::filesystem::path four_pixels() {
    const auto p = root() / "in.ppm";
    testing::write_ppm(p, 2, 2, kFourPixels);
    return p;
  }
  // `command` makes `out`; a tool that is missing or refuses fails the test.
  std::filesystem::path made(const std::string& command, const std::filesystem::path& out) {
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and cannot
    // be used in a function that returns a path. The test therefore runs on after a failed tool,
    // and the later import error is a consequence of this one.
    EXPECT_TRUE(run_tool(command)) << command;
    return out;
  }
  std::filesystem::path write(const std::string& name, base::ByteView bytes) {
    const auto p = root() / name;
    testing::write_whole(p, bytes);
    return p;
  }
};

// A guesser that counts its calls and describes every file alike.
struct GuessStub {
  int calls = 0;
  std::optional<std::string> refusal;
  HeaderlessGuesser guesser() {
    // The closure holds a pointer to this stub, so the stub must outlive the readers that carry it
    // and must not be moved. The tests declare the stub first for that reason.
    return [this](const std::filesystem::path&, base::ByteView) -> std::expected<ImportedImage, std::string> {
      ++calls;
      if (refusal) return std::unexpected(*refusal);
      ImportedImage out;
      out.document.capture.emplace();
      out.document.capture->make = "headerless";
      out.document.capture->model = "8-bit, 1 ch";
      return out;
    };
  }
};

// Lets a wrong result without a capture show up as a readable mismatch instead of dereferencing an
// empty optional.
std::string model_of(const ImportedImage& image) {
  return image.document.capture ? image.document.capture->model : std::string("(no capture)");
}

// The same four pixels are written in each format and must come back as the same linear 16-bit
// planes, within a tolerance that depends on the coding. What differs per case is the stored
// depth, the label of the colour source, the tier and the view transform.
TEST_F(ImportPipeline, EachFormatImportsToItsPlanesLabelTierAndOrientation) {
  const auto in = four_pixels();
  const auto r = root();
  // The start of a shell command; each case appends its own options and output file.
  const std::string srgb_tiff = "convert " + quoted(in);
  testing::write_whole(r / "table.icc", table_profile());
  // The expected label is built from the profile's own description, so the test does not depend on
  // which sRGB profile the system ships.
  const std::string description = parse_icc_profile(read_whole(kSrgbProfile))->description;
  struct Case {
    std::string name;
    std::filesystem::path file;
    std::uint8_t depth;
    std::string source;
    qxd::ProfileTier tier;
    std::optional<std::uint16_t> orientation;
    int tolerance;  // in 16-bit code values; lossy coding moves a flat colour
    bool grey = false;
  };
  const auto assumed = qxd::ProfileTier::assumed;
  // The order matters: entries of a braced list are evaluated left to right, and the second and
  // third copy the a.jpg that the first one makes. The option -sample 1x1 keeps full colour
  // resolution; with the usual halving, the four differently coloured pixels would share one
  // chroma sample. Orientation 1 is expected to give no view transform, the same as a file without
  // the tag. Tag 274 in the tiffset call is the TIFF orientation.
  const std::vector<Case> cases = {
      {"jpeg", made("cjpeg -quality 100 -sample 1x1 -outfile " + quoted(r / "a.jpg") + " " + quoted(in), r / "a.jpg"),
       8, "jpeg_assumed_srgb", assumed, std::nullopt, 1200},
      {"jpeg turned", made("cp " + quoted(r / "a.jpg") + " " + quoted(r / "six.jpg") +
                               " && exiftool -q -overwrite_original -n -Orientation=6 " + quoted(r / "six.jpg"),
                           r / "six.jpg"),
       8, "jpeg_assumed_srgb", assumed, 6, 1200},
      {"jpeg upright", made("cp " + quoted(r / "a.jpg") + " " + quoted(r / "one.jpg") +
                                " && exiftool -q -overwrite_original -n -Orientation=1 " + quoted(r / "one.jpg"),
                            r / "one.jpg"),
       8, "jpeg_assumed_srgb", assumed, std::nullopt, 1200},
      {"webp", made("cwebp -quiet -lossless -exact " + quoted(in) + " -o " + quoted(r / "a.webp"), r / "a.webp"), 8,
       "webp_assumed_srgb", assumed, std::nullopt, 0},
      {"jxl", made("cjxl -d 0 " + quoted(in) + " " + quoted(r / "a.jxl"), r / "a.jxl"), 8, "jxl_colour_encoding",
       assumed, std::nullopt, 1},
      {"tiff 8-bit", made(srgb_tiff + " " + quoted(r / "a.tif"), r / "a.tif"), 8, "tiff_assumed_srgb", assumed,
       std::nullopt, 0},
      {"tiff 16-bit", made(srgb_tiff + " -depth 16 " + quoted(r / "b.tif"), r / "b.tif"), 16, "tiff_assumed_srgb",
       assumed, std::nullopt, 1},
      {"tiff turned", made(srgb_tiff + " " + quoted(r / "o.tif") + " && tiffset -s 274 8 " + quoted(r / "o.tif"),
                           r / "o.tif"),
       8, "tiff_assumed_srgb", assumed, 8, 0},
      {"tiff tiled, lzw", made(srgb_tiff + " -define tiff:tile-geometry=16x16 -compress lzw " + quoted(r / "t.tif"),
                               r / "t.tif"),
       8, "tiff_assumed_srgb", assumed, std::nullopt, 0},
      {"tiff planes apart", made(srgb_tiff + " -interlace plane " + quoted(r / "p.tif"), r / "p.tif"), 8,
       "tiff_assumed_srgb", assumed, std::nullopt, 0},
      {"tiff with sRGB profile",
       made(srgb_tiff + " -depth 16 " + quoted(r / "icc.tif") + " && exiftool -q -overwrite_original '-icc_profile<=" +
                kSrgbProfile + "' " + quoted(r / "icc.tif"),
            r / "icc.tif"),
       16, "icc:" + description, qxd::ProfileTier::model, std::nullopt, 40},
      {"tiff with table profile",
       made(srgb_tiff + " -depth 16 " + quoted(r / "lut.tif") + " && exiftool -q -overwrite_original '-icc_profile<=" +
                (r / "table.icc").string() + "' " + quoted(r / "lut.tif"),
            r / "lut.tif"),
       16, "tiff_assumed_srgb (embedded ICC not matrix/TRC — declined)", assumed, std::nullopt, 1},
  };
  const std::vector<std::uint16_t> want = testing::srgb_planes(kFourPixels);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GuessStub guess;
    ImportReaders readers;
    readers.headerless = guess.guesser();
    const auto got = import_image_document(c.file, readers);
    ASSERT_TRUE(got) << got.error();
    // Zero calls proves that the format's own decoder produced the image; a fallback to the stub
    // would also return a successful result.
    EXPECT_EQ(guess.calls, 0);
    const auto& doc = got->document;
    ASSERT_EQ(doc.planes.size(), 1u);
    EXPECT_EQ(doc.planes[0].width, 2u);
    EXPECT_EQ(doc.planes[0].height, 2u);
    EXPECT_EQ(doc.planes[0].depth, c.depth);
    ASSERT_TRUE(doc.characterization);
    EXPECT_EQ(doc.characterization->target, "qxd_rgb");
    ASSERT_EQ(doc.characterization->patches.size(), 1u);
    const auto& e = doc.characterization->patches[0];
    EXPECT_EQ(e.source, c.source);
    EXPECT_EQ(e.tier, c.tier);
    // The JPEG XL case has the assumed tier too, but its label names the file's colour encoding,
    // so its matrix and illuminant are not held to the sRGB constants.
    if (c.tier == assumed && c.source != "jxl_colour_encoding") {
      EXPECT_EQ(e.matrix, kSrgbToQxdRgb);
      EXPECT_EQ(e.illuminant, 21);
    }
    // An orientation that is absent from the case means no transform at all, not an identity one.
    EXPECT_EQ(got->view_transform, c.orientation ? orientation_view_transform(*c.orientation) : std::nullopt);
    const auto planes = planes_of(doc);
    ASSERT_EQ(planes.size(), want.size());
    // EXPECT_NEAR compares as doubles, so a sample below its expected value cannot wrap round as
    // an unsigned difference would.
    for (std::size_t i = 0; i < planes.size(); ++i) EXPECT_NEAR(planes[i], want[i], c.tolerance) << i;
  }
}

// Compares the planes with one another and not with fixed values, so the result does not hang on
// how the convert tool weighs colours into grey. Planes lie one after another: for four pixels,
// red is 0 to 3, green 4 to 7 and blue 8 to 11.
TEST_F(ImportPipeline, GreyTiffFillsAllThreePlanes) {
  const auto in = four_pixels();
  const auto file = made("convert " + quoted(in) + " -colorspace gray -depth 16 " + quoted(root() / "g.tif"),
                         root() / "g.tif");
  const auto got = import_image_document(file);
  ASSERT_TRUE(got) << got.error();
  const auto planes = planes_of(got->document);
  ASSERT_EQ(planes.size(), 12u);
  for (std::size_t p = 0; p < 4; ++p) {
    EXPECT_EQ(planes[p], planes[4 + p]) << p;
    EXPECT_EQ(planes[p], planes[8 + p]) << p;
  }
  EXPECT_GT(planes[3], 0);  // the grey pixel is not black
}

// Three outcomes are told apart. A file that cannot be read or is too short fails at once with no
// guess. A decoder failure is handed to the guess, and if that succeeds the decoder's error is
// appended in brackets to the guessed model text. If the guess refuses as well, the caller sees
// only the path and the guesser's reason.
TEST_F(ImportPipeline, FailuresReachTheCallerOnlyThroughTheGuess) {
  const auto in = four_pixels();
  const auto jpg = made("cjpeg -outfile " + quoted(root() / "a.jpg") + " " + quoted(in), root() / "a.jpg");
  const base::Bytes jpeg = read_whole(jpg);
  const base::Bytes cut(jpeg.begin(), jpeg.begin() + 200);
  // Decoding the same bytes directly yields the exact text that the import must carry along, so no
  // libjpeg wording is written into the test.
  const auto cut_error = decode_jpeg_photo(cut).error();
  ASSERT_FALSE(cut_error.empty());

  base::Bytes raf(64, 7);
  const std::string raf_magic = "FUJIFILMCCD-RAW";
  std::copy(raf_magic.begin(), raf_magic.end(), raf.begin());
  base::Bytes qxd(64, 3);
  // Only the leading signature is real; the filler after it makes the document fail to open, which
  // is the failure wanted here.
  std::copy_n(std::begin({0x52, 0xC3, 0x85, 0x3C}), 4, qxd.begin());
  const base::Bytes unknown(64, 0x5A);
  // Long enough to exist, too short for a layout: the import refuses it by size before the guesser
  // is asked, so its guess count is 0.
  const base::Bytes ten(10, 0xFF);

  const auto missing = root() / "missing.jpg";
  const auto cut_path = write("cut.jpg", cut), raf_path = write("a.raf", raf), qxd_path = write("a.qxd", qxd),
             unknown_path = write("a.bin", unknown), ten_path = write("ten.jpg", ten);
  struct Case {
    const char* name;
    std::filesystem::path file;
    std::optional<std::string> refusal;  // of the guesser
    std::string want;                    // the error, or the guessed image's model text
    int guesses;
    bool document_reader = true;  // false: none plugged in
  };
  const std::string qxd_error = qxd::open_visual_document(qxd).error().display();
  // The first two texts carry the Linux error numbers for a missing file and for a directory, 2
  // and 21. In the last entry the JPEG decoder fails too, but its error does not appear: the
  // guesser's refusal takes its place.
  const std::vector<Case> cases = {
      {"missing file", missing, std::nullopt, missing.string() + ": No such file or directory (os error 2)", 0},
      {"a folder", root(), std::nullopt, root().string() + ": Is a directory (os error 21)", 0},
      {"ten bytes", ten_path, std::nullopt, ten_path.string() + ": 10 bytes: too few to guess a layout", 0},
      {"truncated jpeg", cut_path, std::nullopt, "8-bit, 1 ch (jpeg: " + cut_error + ")", 1},
      {"unknown bytes", unknown_path, std::nullopt, "8-bit, 1 ch", 1},
      {"raf without a raw reader", raf_path, std::nullopt,
       "8-bit, 1 ch (raf: " + raf_path.string() + ": unable to decode)", 1},
      {"qxd that does not open", qxd_path, std::nullopt, "8-bit, 1 ch (qxd: " + qxd_error + ")", 1},
      {"qxd without a document reader", qxd_path, std::nullopt, "8-bit, 1 ch (qxd: no image document reader)", 1,
       false},
      {"guess refuses", cut_path, "4 pixels: no width to vote on",
       cut_path.string() + ": 4 pixels: no width to vote on", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GuessStub guess;
    guess.refusal = c.refusal;
    ImportReaders readers;
    readers.headerless = guess.guesser();
    // A null reader is a supported setting: the import reports that there is no document reader
    // and goes on to the guess.
    if (!c.document_reader) readers.visual_document = nullptr;
    const auto got = import_image_document(c.file, readers);
    EXPECT_EQ(got ? model_of(*got) : got.error(), c.want);
    EXPECT_EQ(guess.calls, c.guesses);
  }
  // With no guesser plugged in, the guess refuses by name.
  const auto plain = import_image_document(unknown_path);
  ASSERT_FALSE(plain);
  EXPECT_EQ(plain.error(), unknown_path.string() + ": " + std::string(kNoHeaderlessGuesser));
}

// A camera raw reader may return either a finished image or a bare RGB raster. The first must
// reach the caller with its title, transform and crop intact; the second still has to go through
// the TIFF colour handling.
TEST_F(ImportPipeline, PluggedReadersAnswerForTheirFormats) {
  ImportedImage raw_image;
  raw_image.document.title = "mosaic";
  raw_image.view_transform = orientation_view_transform(3);
  raw_image.crop = std::array<std::uint64_t, 4>{1, 2, 3, 4};

  base::Bytes cr3(64, 1);
  const std::string brand = "ftypcrx ";
  // The brand goes in at offset 4 because the first four bytes of such a container hold the size
  // of its first box.
  std::copy(brand.begin(), brand.end(), cr3.begin() + 4);
  base::Bytes qxd(64, 3);
  std::copy_n(std::begin({0x52, 0xC3, 0x85, 0x3C}), 4, qxd.begin());
  const auto cr3_path = write("a.cr3", cr3), qxd_path = write("a.qxd", qxd);

  std::vector<std::filesystem::path> raw_paths;
  ImportReaders readers;
  readers.camera_raw = [&](const std::filesystem::path& p,
                           base::ByteView bytes) -> std::expected<CameraRawImport, std::string> {
    raw_paths.push_back(p);
    // The reader is handed the whole 64-byte file along with its path.
    EXPECT_EQ(bytes.size(), 64u);
    return raw_image;
  };
  readers.visual_document = [&](base::ByteView bytes) -> std::expected<ImportedImage, std::string> {
    EXPECT_EQ(bytes.size(), 64u);
    ImportedImage out;
    out.document.title = "document";
    return out;
  };
  GuessStub guess;
  readers.headerless = guess.guesser();

  const auto mosaic = import_image_document(cr3_path, readers);
  ASSERT_TRUE(mosaic) << mosaic.error();
  EXPECT_EQ(mosaic->document.title, "mosaic");
  EXPECT_EQ(mosaic->view_transform, raw_image.view_transform);
  EXPECT_EQ(mosaic->crop, raw_image.crop);
  // Exactly one entry: the raw reader ran once, with the path as given.
  EXPECT_EQ(raw_paths, std::vector<std::filesystem::path>{cr3_path});

  const auto doc = import_image_document(qxd_path, readers);
  ASSERT_TRUE(doc) << doc.error();
  EXPECT_EQ(doc->document.title, "document");
  EXPECT_EQ(guess.calls, 0);

  // A raw reader's RGB goes through the TIFF source, with the file's own tags.
  const auto in = four_pixels();
  const auto tif = made("convert " + quoted(in) + " -depth 16 " + quoted(root() / "icc.tif") +
                            " && exiftool -q -overwrite_original '-icc_profile<=" + kSrgbProfile + "' " +
                            quoted(root() / "icc.tif"),
                        root() / "icc.tif");
  // The raster deliberately disagrees with the file, which is 2 × 2 and 16-bit. Depth 12 and a
  // single pixel afterwards show that the samples came from the reader, while the "icc:" label
  // shows that the profile came from the file.
  readers.camera_raw = [](const std::filesystem::path&, base::ByteView) -> std::expected<CameraRawImport, std::string> {
    RgbRaster r;
    r.width = 1;
    r.height = 1;
    r.samples = {4095, 0, 4095};
    r.effective_bits = 12;
    r.orientation = 5;
    return r;
  };
  const auto rgb = import_image_document(tif, readers);
  ASSERT_TRUE(rgb) << rgb.error();
  EXPECT_EQ(rgb->document.planes.at(0).depth, 12);
  EXPECT_TRUE(rgb->document.characterization->patches.at(0).source.starts_with("icc:"));
  // 4095 is the top of the 12-bit range and so becomes 65535; the three values are the one-pixel
  // red, green and blue planes.
  EXPECT_EQ(planes_of(rgb->document), (std::vector<std::uint16_t>{65535, 0, 65535}));
  EXPECT_EQ(rgb->view_transform, orientation_view_transform(5));

  // A raw reader's refusal of a TIFF photograph leaves it to libtiff.
  readers.camera_raw = [](const std::filesystem::path& p,
                          base::ByteView) -> std::expected<CameraRawImport, std::string> {
    return std::unexpected(p.string() + ": unable to decode");
  };
  const auto photo = import_image_document(tif, readers);
  ASSERT_TRUE(photo) << photo.error();
  // Depth 16 is the file's own, so the pixels now come from libtiff and not from the 12-bit raster
  // used before. The guess count is still 0 after all the imports in this test.
  EXPECT_EQ(photo->document.planes.at(0).depth, 16);
  EXPECT_EQ(guess.calls, 0);
}

// A 2×1 raster: a pixel at full scale and a black one.
RgbRaster two_pixels(std::uint16_t full, std::uint8_t bits) {
  RgbRaster r;
  r.width = 2;
  r.height = 1;
  r.samples = {full, full, full, 0, 0, 0};
  r.effective_bits = bits;
  return r;
}

TEST(TiffSource, BitDepthSetsTheTableLength) {
  const struct {
    std::uint8_t bits;
    std::uint16_t full;
    std::uint8_t depth;
  } cases[] = {{0, 65535, 16}, {255, 65535, 16}, {17, 65535, 16}, {16, 65535, 16}, {12, 4095, 12}, {8, 255, 8}};
  for (const auto& c : cases) {
    // Widened to int so that the trace prints a number; a std::uint8_t would be streamed as a
    // character.
    SCOPED_TRACE(int{c.bits});
    const auto got = decode_tiff_photo(two_pixels(c.full, c.bits), nullptr);
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(got->document.planes.at(0).depth, c.depth);
    EXPECT_EQ(planes_of(got->document), (std::vector<std::uint16_t>{65535, 0, 65535, 0, 65535, 0}));
  }
  // Codes above a 12-bit range read as its top.
  const auto over = decode_tiff_photo(two_pixels(65535, 12), nullptr);
  ASSERT_TRUE(over);
  EXPECT_EQ(planes_of(over->document)[0], 65535);
  // The sRGB curve of a mid code: 2048 / 4095.
  RgbRaster mid = two_pixels(2048, 12);
  const auto half = decode_tiff_photo(std::move(mid), nullptr);
  ASSERT_TRUE(half);
  // The input is about 0.5, which the curve takes to about 0.214, or roughly 14000 of 65535. The
  // comparison is exact, so the decoder has to round as this float expression does.
  EXPECT_EQ(planes_of(half->document)[0],
            static_cast<std::uint16_t>(std::round(65535.0f * srgb_decode(2048.0f / 4095.0f))));
}

TEST(TiffSource, SampleCountIsACheckedProduct) {
  RgbRaster short_one = two_pixels(255, 8);
  short_one.samples.pop_back();
  const auto got = decode_tiff_photo(std::move(short_one), nullptr);
  ASSERT_FALSE(got);
  // The message prints the three factors and not their product, so it stays readable even when the
  // product does not fit.
  EXPECT_EQ(got.error(), "RGB source pixel count 5 != 2×1×3");
  // 2^63 × 2 × 3 wraps to 0 in 64 bits: an empty raster must not pass for it.
  RgbRaster wraps;
  wraps.width = std::uint64_t{1} << 63;
  wraps.height = 2;
  const auto wrapped = decode_tiff_photo(std::move(wraps), nullptr);
  ASSERT_FALSE(wrapped);
  EXPECT_EQ(wrapped.error(), "RGB source pixel count 0 != 9223372036854775808×2×3");
}

// Checks what the tags beside the pixels contribute: the profile sets label, tier, matrix and
// illuminant, the baseline tag sets the exposure, and the raster's camera texts are cleaned.
TEST(TiffSource, ProfileBaselineAndCameraTextsFromTheFile) {
  const base::Bytes srgb = read_whole(kSrgbProfile);
  const auto info = parse_icc_profile(srgb);
  ASSERT_TRUE(info);
  const struct {
    const char* name;
    std::optional<base::Bytes> icc;
    std::string source;
    qxd::ProfileTier tier;
    Mat3 matrix;
    std::uint16_t illuminant;
  } cases[] = {
      {"no profile", std::nullopt, "tiff_assumed_srgb", qxd::ProfileTier::assumed, kSrgbToQxdRgb, 21},
      {"matrix/TRC profile", srgb, "icc:" + info->description, qxd::ProfileTier::model,
       mat3_mul(kXyzToQxdRgb, info->to_xyz), nearest_illuminant_code(info->white[0], info->white[2])},
      {"table profile", table_profile(), "tiff_assumed_srgb (embedded ICC not matrix/TRC — declined)",
       qxd::ProfileTier::assumed, kSrgbToQxdRgb, 21},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TiffCharacterization tags;
    tags.icc_profile = c.icc;
    const auto got = decode_tiff_photo(two_pixels(65535, 16), &tags);
    ASSERT_TRUE(got) << got.error();
    const auto& e = got->document.characterization->patches.at(0);
    EXPECT_EQ(e.source, c.source);
    EXPECT_EQ(e.tier, c.tier);
    EXPECT_EQ(e.matrix, c.matrix);
    EXPECT_EQ(e.illuminant, c.illuminant);
    EXPECT_EQ(e.idt_class, qxd::IdtClass::absolute);
  }

  const struct {
    std::optional<SignedRational> baseline;
    float want;
  } baselines[] = {{SignedRational{-3, 2}, -1.5f}, {SignedRational{1, 0}, 0.0f}, {std::nullopt, 0.0f}};
  for (const auto& b : baselines) {
    TiffCharacterization tags;
    tags.baseline_exposure = b.baseline;
    const auto got = decode_tiff_photo(two_pixels(65535, 16), &tags);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->baseline_exposure, b.want);
  }

  RgbRaster camera = two_pixels(65535, 16);
  // The length is passed explicitly because a plain string literal would end at the first NUL, and
  // the padding under test would be lost: 17 characters plus two NULs make 19. The model text also
  // checks that spaces are trimmed at both ends.
  camera.make = std::string("NIKON CORPORATION\0\0", 19);
  camera.model = std::string("  D850 \0", 8);
  // Exif orientations run from 1 to 8, so 9 must come out as no orientation.
  camera.orientation = 9;
  const auto got = decode_tiff_photo(std::move(camera), nullptr);
  ASSERT_TRUE(got);
  ASSERT_TRUE(got->document.capture);
  EXPECT_EQ(got->document.capture->make, "NIKON CORPORATION");
  EXPECT_EQ(got->document.capture->model, "D850");
  EXPECT_EQ(got->orientation, std::nullopt);
}

TEST_F(ImportPipeline, LibtiffRefusesWhatIsNoPhotograph) {
  const auto in = four_pixels();
  const auto r = root();
  // Tag 254 is the subfile type, and its lowest bit marks a reduced-resolution copy such as a
  // thumbnail.
  const auto reduced = made("convert " + quoted(in) + " " + quoted(r / "s.tif") + " && tiffset -s 254 1 " +
                                quoted(r / "s.tif"),
                            r / "s.tif");
  const auto wide = made("convert " + quoted(in) + " -depth 32 " + quoted(r / "w.tif"), r / "w.tif");
  // Its size alone says 70000 × 70000: refused before anything that size is made.
  const auto huge = made("convert " + quoted(in) + " " + quoted(r / "h.tif") + " && tiffset -s 256 70000 " +
                             quoted(r / "h.tif") + " && tiffset -s 257 70000 " + quoted(r / "h.tif"),
                         r / "h.tif");
  base::Bytes big(64 * 64 * 3);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
  testing::write_ppm(r / "big.ppm", 64, 64, big);
  const base::Bytes whole = read_whole(made("convert " + quoted(r / "big.ppm") + " " + quoted(r / "big.tif"),
                                            r / "big.tif"));
  // The uncut file has to read first; otherwise the two cut cases below could fail for a reason
  // other than the cut.
  ASSERT_TRUE(read_tiff_rgb(whole)) << read_tiff_rgb(whole).error();
  const struct {
    const char* name;
    base::Bytes file;
    std::optional<std::string> want;  // none: libtiff's own text
  } cases[] = {
      {"reduced resolution", read_whole(reduced), "the first directory is a reduced-resolution image"},
      {"32-bit samples", read_whole(wide), "32 bits per sample: only 8 or 16 are read"},
      {"over the picture cap", read_whole(huge), "70000×70000 picture exceeds the limit of 268435456 pixels"},
      {"cut in its pixels", base::Bytes(whole.begin(), whole.begin() + whole.size() / 2), std::nullopt},
      {"header alone", base::Bytes(whole.begin(), whole.begin() + 8), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = read_tiff_rgb(c.file);
    ASSERT_FALSE(got);
    if (c.want) {
      EXPECT_EQ(got.error(), *c.want);
    } else {
      EXPECT_FALSE(got.error().empty());
    }
  }
}

}  // namespace
}  // namespace farnu
