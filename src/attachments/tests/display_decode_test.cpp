/*
 * Makes small pictures in many formats, passes their bytes to decode_for_display and checks the
 * size, the source size and a few pixels of the result. The DisplayDecode tests write their
 * samples into the sandbox with outside tools, or build them in memory, then decode them with a
 * name, a kind, an optional path and the longest side wanted. A DisplayImage holds rows of
 * interleaved floats, three a pixel, each the square root of a linear working-space value. The
 * DisplayCameraRaw tests skip the file formats and give display_camera_raw a mosaic built by
 * bayer(), changing one property at a time.
 */
#include "qorvat/attachments/display_image.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "base/testing/sandbox.hpp"
#include "hespur/tests/tiff_writer.hpp"
#include "picture_samples.hpp"
#include "qorvat/attachments/working_colour.hpp"

namespace qorvat::attachments {
namespace {

namespace fs = std::filesystem;
using testing::magick;
using types::AttachKind;

class DisplayDecode : public base::testing::SandboxTest {};

// The component c of pixel (x, y) as a display byte.
std::uint8_t at(const DisplayImage& img, std::uint64_t x, std::uint64_t y, int c) {
  // Rows lie one after another without padding. In a picture 512 wide, component 0 of pixel (256,
  // 2) is rgb[(2 * 512 + 256) * 3] = rgb[3840]. There is no bounds check, so x, y and c must lie
  // inside the picture.
  return display_byte(img.rgb[(y * img.width + x) * 3 + static_cast<std::uint64_t>(c)]);
}

TEST_F(DisplayDecode, ALargeJpegIsShownAtTheTargetSize) {
  const base::Bytes jpeg = magick(root(), "-size 4000x3000 gradient:red-blue -quality 85", "big.jpg");
  const auto img = decode_for_display(jpeg, "big.jpg", AttachKind::Image, std::nullopt, kPreviewSide);
  ASSERT_TRUE(img);
  // The longer side is brought to 512 and the other follows in proportion: 3000 * 512 / 4000 =
  // 384.
  EXPECT_EQ(img->width, 512u);
  EXPECT_EQ(img->height, 384u);
  EXPECT_EQ(img->rgb.size(), 512u * 384 * 3);
  EXPECT_EQ(img->source_width, 4000u);
  EXPECT_EQ(img->source_height, 3000u);
  // The gradient runs red at the top to blue at the foot.
  // sRGB red is 0.543 of working red, shown as its root: about 188.
  EXPECT_GT(at(*img, 256, 2, 0), 170);
  // Row 2 of 384 stands for about rows 16 to 23 of the 3000 in the source, where the gradient has
  // hardly left red. The bounds are loose because JPEG is lossy and the root lifts small values.
  EXPECT_LT(at(*img, 256, 2, 2), 60);
  EXPECT_GT(at(*img, 256, 381, 2), 200);
}

TEST_F(DisplayDecode, ExifOrientationTurnsThePicture) {
  // Stored 400 × 300, left half red and right half blue; orientation 6 turns it a
  // quarter clockwise, so the red half comes on top.
  magick(root(), "-size 200x300 xc:red -size 200x300 xc:blue +append -quality 95", "turned.jpg");
  // The # makes exiftool take 6 as the raw tag value. The tag is added after magick() has returned
  // its bytes, so the file must be read again below.
  testing::run_tool("exiftool -overwrite_original -Orientation#=6 '" + (root() / "turned.jpg").string() + "'");
  const base::Bytes jpeg = testing::read_file(root() / "turned.jpg");
  const auto img = decode_for_display(jpeg, "turned.jpg", AttachKind::Image, std::nullopt, 200);
  ASSERT_TRUE(img);
  // The size is fitted after the turn: 400 × 300 becomes 300 × 400, and 200 / 400 halves it to 150
  // × 200. The source size is reported as turned too.
  EXPECT_EQ(img->width, 150u);
  EXPECT_EQ(img->height, 200u);
  EXPECT_EQ(img->source_width, 300u);
  EXPECT_EQ(img->source_height, 400u);
  // Rows 10 and 190 lie far from the colour border at row 100, so blending there cannot reach
  // them.
  EXPECT_GT(at(*img, 75, 10, 0), 170);
  EXPECT_LT(at(*img, 75, 10, 2), 80);
  EXPECT_GT(at(*img, 75, 190, 2), 200);
}

TEST_F(DisplayDecode, TheGeneralFormatsDecode) {
  struct Case {
    const char* name;
    base::Bytes bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"png", magick(root(), "-size 300x200 xc:'rgb(255,255,255)'", "white.png")});
  cases.push_back({"gif", magick(root(), "-size 300x200 xc:white", "white.gif")});
  cases.push_back({"tiff", magick(root(), "-size 300x200 xc:white -depth 8 -compress none", "white.tif")});
  // ImageMagick is not asked for WebP; cwebp converts white.png, so the png case above has to be
  // made first.
  testing::run_tool("cwebp -quiet -lossless '" + (root() / "white.png").string() + "' -o '" +
                    (root() / "white.webp").string() + "'");
  cases.push_back({"webp", testing::read_file(root() / "white.webp")});
  for (const Case& c : cases) {
    // The name is empty, so the format has to be recognised from the bytes.
    const auto img = decode_for_display(c.bytes, "", AttachKind::Image, std::nullopt, kPreviewSide);
    ASSERT_TRUE(img) << c.name;
    EXPECT_EQ(img->width, 300u) << c.name;  // fits: not reduced
    EXPECT_EQ(img->height, 200u) << c.name;
    EXPECT_EQ(img->source_width, 300u) << c.name;
    // White stays 1 through a transfer curve and through the root, so this catches a lost channel
    // or a wrong scale but not a wrong curve. Only the first pixel is looked at.
    for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(img->rgb[ch], 1.0f, 1e-5f) << c.name;
  }
}

TEST_F(DisplayDecode, AShortPictureKeepsOneRow) {
  const base::Bytes png = testing::png_of(base::Bytes(3000 * 1 * 3, 90), 3000, 1);
  const auto img = decode_for_display(png, "", AttachKind::Image, std::nullopt, kPreviewSide);
  ASSERT_TRUE(img);
  // In proportion the height would be 512 / 3000, about 0.17 of a row. It is held at 1, since a
  // height of 0 would leave no picture.
  EXPECT_EQ(img->width, 512u);
  EXPECT_EQ(img->height, 1u);
  const base::Bytes wide = testing::png_of(base::Bytes(1000 * 10 * 3, 90), 1000, 10);
  const auto img2 = decode_for_display(wide, "", AttachKind::Image, std::nullopt, kPreviewSide);
  ASSERT_TRUE(img2);
  EXPECT_EQ(img2->width, 512u);
  // Above one row the height is rounded as usual: 10 * 512 / 1000 = 5.12 gives 5.
  EXPECT_EQ(img2->height, 5u);
}

TEST_F(DisplayDecode, APictureDeclaringMorePixelsThanTheCapsIsRefusedUnread) {
  const base::Bytes small = testing::png_of(base::Bytes(8 * 8 * 3, 10), 8, 8);
  const base::Bytes huge = testing::png_declaring(small, 60000, 60000);
  // The file stays tiny while declaring 60000 * 60000 = 3.6 billion pixels, so its byte count
  // cannot be the ground for refusing it.
  ASSERT_LT(huge.size(), 1024u);
  EXPECT_FALSE(decode_for_display(huge, "huge.png", AttachKind::Image, std::nullopt, kViewerSide));
  // The same bytes declaring their own size still decode: the rewrite is sound.
  EXPECT_TRUE(decode_for_display(testing::png_declaring(small, 8, 8), "", AttachKind::Image, std::nullopt, 512));
}

TEST_F(DisplayDecode, AJpegOfEndlessScansIsRefused) {
  // A progressive JPEG of four scans, then its last scan repeated: each repeat is
  // one more pass over the picture (libjpeg only warns about the progression).
  testing::magick(root(), "-size 32x32 gradient: -colorspace Gray -type Grayscale", "grey.jpg");
  // Each line is one scan of component 0: the DC term, then coefficients 1 to 63 without their two
  // lowest bits, then one line for each of those bits. The temporary stream closes at the end of
  // the statement, so the script is on disk before jpegtran opens it.
  std::ofstream(root() / "scans.txt") << "0: 0 0 0 0;\n0: 1 63 0 2;\n0: 1 63 2 1;\n0: 1 63 1 0;\n";
  testing::run_tool("jpegtran -scans '" + (root() / "scans.txt").string() + "' -outfile '" +
                    (root() / "few.jpg").string() + "' '" + (root() / "grey.jpg").string() + "'");
  const base::Bytes few = testing::read_file(root() / "few.jpg");
  // The four-scan file must decode first; otherwise the refusal below could come from the scan
  // script and not from the number of scans.
  ASSERT_TRUE(decode_for_display(few, "", AttachKind::Image, std::nullopt, kPreviewSide));
  // Searches backwards from the end marker for FF DA, the start of a scan. Inside coded data an FF
  // is followed by a stuffed 0 or a restart marker, so the pair found is a real scan header.
  std::size_t last_scan = few.size() - 2;
  while (last_scan > 0 && !(few[last_scan] == 0xFF && few[last_scan + 1] == 0xDA)) --last_scan;
  const base::Bytes scan(few.begin() + std::ptrdiff_t(last_scan), few.end() - 2);
  // Both copies leave out the two-byte end marker, which would stop a decoder before the repeats.
  // It is put back once after the last repeat, so the stream is complete with 4 + 600 = 604 scans.
  base::Bytes many(few.begin(), few.end() - 2);
  for (int i = 0; i < 600; ++i) many.insert(many.end(), scan.begin(), scan.end());
  many.insert(many.end(), {0xFF, 0xD9});
  EXPECT_FALSE(decode_for_display(many, "", AttachKind::Image, std::nullopt, kPreviewSide));
}

TEST_F(DisplayDecode, BytesNoDecoderReadsGiveNoPicture) {
  const base::Bytes png = testing::png_of(base::Bytes(16 * 16 * 3, 10), 16, 16);
  // Forty bytes cover the 8-byte signature, the 25-byte IHDR chunk and 7 bytes of the next chunk:
  // the size is known but no pixel data follows.
  const base::Bytes cut(png.begin(), png.begin() + 40);
  struct Case {
    const char* name;
    base::Bytes bytes;
    AttachKind kind;
  };
  // The last three rows carry a whole PNG, so what fails there is the kind, or for RawImage the
  // absent path, and not damaged bytes.
  const Case cases[] = {
      {"empty", {}, AttachKind::Image},
      {"cut png", cut, AttachKind::Image},
      {"jpeg head only", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16}, AttachKind::Image},
      {"gif head only", {'G', 'I', 'F', '8', '9', 'a', 1, 0}, AttachKind::Image},
      {"riff webp head", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'}, AttachKind::Image},
      {"bare jxl head", {0xFF, 0x0A, 0x01}, AttachKind::Image},
      {"qxd as document", {0x52, 0xC3, 0x85, 0x3C, 1, 2}, AttachKind::Document},
      {"pdf head only", {'%', 'P', 'D', 'F', '-', '1'}, AttachKind::Document},
      {"png as text", png, AttachKind::Text},
      {"png as file", png, AttachKind::File},
      {"raw without a path", png, AttachKind::RawImage},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(decode_for_display(c.bytes, "x", c.kind, std::nullopt, kPreviewSide)) << c.name;
  }
}

TEST_F(DisplayDecode, JpegXl) {
  magick(root(), "-size 64x48 xc:'rgb(255,128,0)'", "rgb.png");
  magick(root(), "-size 64x48 xc:gray50 -colorspace Gray -type Grayscale", "grey.png");
  for (const char* n : {"rgb", "grey"}) {
    // Quality 100 is lossless in cjxl, so the colour can be compared closely below.
    testing::run_tool(std::string("cjxl -q 100 '") + (root() / n).string() + ".png' '" + (root() / n).string() + ".jxl'");
  }
  const base::Bytes rgb = testing::read_file(root() / "rgb.jxl");
  // The extension is in capitals here, and the call after the colour check gives no name at all;
  // both must reach the JPEG XL decoder.
  const auto img = decode_for_display(rgb, "PHOTO.JXL", AttachKind::Image, std::nullopt, 32);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->width, 32u);
  EXPECT_EQ(img->height, 24u);
  EXPECT_EQ(img->source_width, 64u);
  // ImageMagick's PNG states gamma 0.45455, which cjxl keeps as the transfer: the
  // values come back through that power, not the sRGB curve.
  const float lin[3] = {1.0f, std::pow(128.0f / 255.0f, 1.0f / 0.45455f), 0.0f};
  // Each row of the matrix gives one working component as a weighted sum of linear red, green and
  // blue, and the picture stores its root. Green 128 is about 0.22 linear under this gamma. The
  // colour is flat, so the first pixel speaks for the whole picture.
  for (std::size_t c = 0; c < 3; ++c) {
    const auto& m = kSrgbToWorking[c];
    EXPECT_NEAR(img->rgb[c], std::sqrt(m[0] * lin[0] + m[1] * lin[1] + m[2] * lin[2]), 2e-3f) << c;
  }
  // Told apart by its bytes alone too.
  EXPECT_TRUE(decode_for_display(rgb, "", AttachKind::Image, std::nullopt, 32));
  // A grey JPEG XL gives no picture, even with a matching name.
  EXPECT_FALSE(decode_for_display(testing::read_file(root() / "grey.jxl"), "grey.jxl", AttachKind::Image,
                                  std::nullopt, 32));
}

TEST_F(DisplayDecode, PdfFirstPage) {
  // The scale is pixels per point, set by the longer side: 512 / 841.89 is about 0.608. For 4096
  // it would be about 4.87, so the cap of 4 applies.
  EXPECT_NEAR(pdf_render_scale(595.276, 841.89, 512), 512 / 841.89, 1e-9);
  EXPECT_EQ(pdf_render_scale(595.276, 841.89, 4096), 4.0);
  const base::Bytes a4 = testing::one_page_pdf("595.276", "841.89");
  const auto img = decode_for_display(a4, "paper.pdf", AttachKind::Document, std::nullopt, kPreviewSide);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->height, 512u);
  // The width comes to about 362 pixels; the tolerance leaves room for rounding to whole pixels.
  EXPECT_NEAR(double(img->width), 595.276 * 512 / 841.89, 1.5);
  // A page has no pixels of its own, so its size in points, rounded to whole numbers, stands as
  // the source size.
  EXPECT_EQ(img->source_width, 595u);
  EXPECT_EQ(img->source_height, 842u);
  // White paper at the top right, the blue square at the bottom left.
  EXPECT_EQ(at(*img, img->width - 2, 2, 0), 255);
  // PDF counts from the bottom left and the square covers points 10 to 110 both ways. Twenty
  // pixels in from that corner is about 33 points at this scale, well inside it.
  EXPECT_LT(at(*img, 20, img->height - 20, 0), 60);  // working red of sRGB blue: 0.029
  EXPECT_GT(at(*img, 20, img->height - 20, 2), 200);
  // For the viewer an A4 page is drawn at the cap of four pixels a point.
  const auto sheet = decode_for_display(a4, "paper.pdf", AttachKind::Document, std::nullopt, kViewerSide);
  ASSERT_TRUE(sheet);
  EXPECT_NEAR(double(sheet->width), 595.276 * 4, 2.0);
  EXPECT_NEAR(double(sheet->height), 841.89 * 4, 2.0);
  // A small page is never drawn above four pixels a point.
  const auto stamp = decode_for_display(testing::one_page_pdf("50", "20"), "", AttachKind::Document, std::nullopt,
                                        kViewerSide);
  ASSERT_TRUE(stamp);
  EXPECT_EQ(stamp->width, 200u);
  EXPECT_EQ(stamp->height, 80u);
}

TEST_F(DisplayDecode, ACameraRawIsReadFromItsFile) {
  hespur::testing::DngSpec spec;
  spec.width = 64;
  spec.height = 48;
  // One sample a pixel: this is a mosaic, not a three-component picture.
  spec.samples.assign(64 * 48, 4000);
  const base::Bytes dng = hespur::testing::make_dng(spec);
  const fs::path path = root() / "shot.dng";
  // The temporary stream is closed, and so flushed, when the statement ends; the decoder opens the
  // file by its path on the next line.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(dng.data()), std::streamsize(dng.size()));
  const auto img = decode_for_display(dng, "shot.dng", AttachKind::RawImage, path, kPreviewSide);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->width, 32u);  // the half-size picture
  EXPECT_EQ(img->height, 24u);
  // The source size remains that of the full mosaic, although the decoded picture has half as many
  // pixels each way.
  EXPECT_EQ(img->source_width, 64u);
  EXPECT_EQ(img->source_height, 48u);
  // Without its file the raw reader has nothing to read.
  EXPECT_FALSE(decode_for_display(dng, "shot.dng", AttachKind::RawImage, std::nullopt, kPreviewSide));
  // The DNG bytes are passed here too, but they do not stand in for a file that is not there.
  EXPECT_FALSE(decode_for_display(dng, "shot.dng", AttachKind::RawImage, root() / "gone.dng", kPreviewSide));
}

// Builds a mosaic of one flat colour: each 2 × 2 block is the same, so neither halving nor further
// reduction changes a pixel's value, and the tests can check just the first one.
hespur::RawImage bayer(std::uint64_t w, std::uint64_t h) {
  hespur::RawImage raw;
  raw.width = w;
  raw.height = h;
  raw.cfa_cols = raw.cfa_rows = 2;
  raw.cfa_pattern = {0, 1, 1, 2};  // RGGB
  raw.black_level = 100;
  raw.white_level = 4100;
  raw.samples.assign(w * h, 0);
  for (std::uint64_t y = 0; y < h; ++y) {
    for (std::uint64_t x = 0; x < w; ++x) {
      // Numbers the places in a block 0 to 3 row by row, in step with cfa_pattern: 0 is red, 1 and
      // 2 green, 3 blue. With black at 100 and a range of 4000, a sample of 2100 becomes 2000 /
      // 4000 = 0.5.
      const int site = int(y % 2) * 2 + int(x % 2);
      raw.samples[y * w + x] = site == 0 ? 2100 : site == 3 ? 600 : 1100;  // R 0.5, G 0.25, B 0.125
    }
  }
  return raw;
}

TEST(DisplayCameraRaw, AMosaicIsShownFromItsHalfSizePicture) {
  const auto img = display_camera_raw(bayer(6000, 4000), kPreviewSide);
  ASSERT_TRUE(img);
  // The mosaic is first halved to 3000 × 2000, then fitted: 2000 * 512 / 3000 = 341.3 gives 341
  // rows.
  EXPECT_EQ(img->width, 512u);
  EXPECT_EQ(img->height, 341u);
  EXPECT_EQ(img->source_width, 6000u);
  EXPECT_EQ(img->source_height, 4000u);
  // No matrix: the camera triple, the brightest component (red) made 1.
  EXPECT_NEAR(img->rgb[0], 1.0f, 1e-5f);
  // The triple 0.5, 0.25, 0.125 divided by its largest is 1, 0.5, 0.25, and the roots of those are
  // stored.
  EXPECT_NEAR(img->rgb[1], std::sqrt(0.5f), 1e-5f);
  EXPECT_NEAR(img->rgb[2], std::sqrt(0.25f), 1e-5f);
}

TEST(DisplayCameraRaw, ASingularMatrixKeepsTheCameraTriples) {
  hespur::RawImage raw = bayer(8, 8);
  raw.color_matrix_1 = hespur::Matrix3{1, 2, 3, 2, 4, 6, 0, 0, 1};  // determinant 0
  const auto img = display_camera_raw(raw, kPreviewSide);
  ASSERT_TRUE(img);
  // Half of 8 is 4, and a picture below the wanted side is not enlarged.
  EXPECT_EQ(img->width, 4u);
  EXPECT_NEAR(img->rgb[1], std::sqrt(0.5f), 1e-5f);
  // The identity through XYZ: the working space's own rows.
  raw.color_matrix_2 = hespur::Matrix3{1, 0, 0, 0, 1, 0, 0, 0, 1};
  const auto turned = display_camera_raw(raw, kPreviewSide);
  ASSERT_TRUE(turned);
  // color_matrix_1 is still singular here, so the change in green shows that color_matrix_2 is
  // taken into account. Only a difference is required, not a certain value.
  EXPECT_NE(turned->rgb[1], img->rgb[1]);
}

TEST(DisplayCameraRaw, RefusedShapes) {
  struct Case {
    const char* name;
    void (*spoil)(hespur::RawImage&);
  };
  // Each entry breaks one property of a good 8 × 8 mosaic. Setting rgb leaves 64 samples where
  // three a pixel need 192. In the one-column case the 8 samples do match 1 × 8, so the width
  // itself is refused: no 2 × 2 block fits.
  const Case cases[] = {
      {"too few samples", [](hespur::RawImage& r) { r.samples.pop_back(); }},
      {"3x3 pattern", [](hespur::RawImage& r) { r.cfa_cols = r.cfa_rows = 3; }},
      {"short pattern", [](hespur::RawImage& r) { r.cfa_pattern.resize(3); }},
      {"rgb without its samples", [](hespur::RawImage& r) { r.rgb = true; }},
      {"one column", [](hespur::RawImage& r) { r.width = 1; r.samples.resize(8); }},
  };
  for (const Case& c : cases) {
    // A fresh mosaic for each case, so that one fault is not carried into the next.
    hespur::RawImage raw = bayer(8, 8);
    c.spoil(raw);
    EXPECT_FALSE(display_camera_raw(raw, kPreviewSide)) << c.name;
  }
}

}  // namespace
}  // namespace qorvat::attachments
