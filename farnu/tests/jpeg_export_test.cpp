/*
 * Checks view export end to end: linear render-RGB samples go through encode_view_jpeg into a
 * sandbox folder, and the file on disk is read back with read_jpeg or compared byte for byte. The
 * expected colours come from a separate calculation here that borrows only the kRenderRgbToSrgb
 * matrix. Other tests look at the folder rather than the picture: after a refusal, a name clash or
 * an injected fault, names_in shows which files are left. The fault test first runs without faults
 * to count the file-system steps, then repeats the same encode with each step failing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <set>

#include "base/testing/fault_file_system.hpp"
#include "base/testing/sandbox.hpp"
#include "farnu/jpeg_export.hpp"
#include "jpeg_reader.hpp"
#include "tools.hpp"

namespace farnu {
namespace {

using testing::read_jpeg;
using testing::read_whole;

// The byte a linear render-RGB pixel should become, computed apart from the
// export's own conversion.
std::array<int, 3> expected_srgb(const std::int32_t* px, float ev) {
  // A sample of 65535 is linear 1.0 and each EV doubles the gain, so 32768 is 0.5 at 0 EV and just
  // over 1.0 at +1 EV.
  const double gain = std::exp2(ev) / 65535.0;
  std::array<int, 3> out{};
  for (int k = 0; k < 3; ++k) {
    double v = 0;
    for (int i = 0; i < 3; ++i) v += kRenderRgbToSrgb[3 * k + i] * px[i] * gain;
    // The matrix, the exposure or the input itself can leave 0..1, and without the clamp the
    // result would not fit a byte.
    v = std::clamp(v, 0.0, 1.0);
    // Linear 0.5 takes the power branch and gives 0.7354, which is byte 188; 205 / 65535 =
    // 0.003128 is still on the straight part and gives 10.
    const double e = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    out[k] = static_cast<int>(std::lround(e * 255));
  }
  return out;
}

// A smooth coloured gradient of w × h pixels.
std::vector<std::int32_t> gradient(std::uint32_t w, std::uint32_t h) {
  std::vector<std::int32_t> s;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      // At 48 × 32 the peaks are 28200, 29900 and 40000, so no input sample is out of range. Blue
      // would turn negative from x = 134.
      s.insert(s.end(), {static_cast<std::int32_t>(600 * x), static_cast<std::int32_t>(900 * y + 2000),
                         static_cast<std::int32_t>(40000 - 300 * x)});
    }
  }
  return s;
}

std::vector<std::int32_t> noise(std::uint32_t w, std::uint32_t h) {
  // The constant seed gives the same samples for the same size on each call, which the fault test
  // needs for its step count to stay valid.
  std::mt19937 rng(11);
  std::vector<std::int32_t> s(std::size_t{w} * h * 3);
  // Values run from -2000 to 67999, past both ends of 0..65535.
  for (auto& v : s) v = static_cast<std::int32_t>(rng() % 70000) - 2000;
  return s;
}

std::set<std::string> names_in(const std::filesystem::path& folder) {
  std::set<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) out.insert(e.path().filename().string());
  return out;
}

class JpegExport : public base::testing::SandboxTest {};

TEST_F(JpegExport, WritesAJfifFileOfTheRenderedPixels) {
  const std::uint32_t w = 48, h = 32;
  const auto samples = gradient(w, h);
  const auto path = root() / "view.jpg";
  auto written = encode_view_jpeg(samples, w, h, false, 0.0f, path);
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(*written, path);
  const base::Bytes file = read_whole(path);
  // Start of image, then an APP0 segment of length 16 with the JFIF name and version 1.02.
  const base::Bytes head = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x02,
                            0x00, 0x00, 0x01, 0x00, 0x01};  // density unit none, 1:1
  ASSERT_GE(file.size(), head.size());
  EXPECT_EQ(base::Bytes(file.begin(), file.begin() + head.size()), head);

  auto jpeg = read_jpeg(file);
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->width, w);
  EXPECT_EQ(jpeg->height, h);
  EXPECT_TRUE(jpeg->jfif);
  EXPECT_EQ(jpeg->jfif_minor, 2);
  EXPECT_EQ(jpeg->density_unit, 0);
  EXPECT_EQ(jpeg->x_density, 1);
  EXPECT_EQ(jpeg->y_density, 1);
  // 1×1 for all three components means chroma is stored at full resolution.
  EXPECT_EQ(jpeg->sampling, (std::vector<std::pair<int, int>>{{1, 1}, {1, 1}, {1, 1}}));
  EXPECT_EQ(jpeg->app_markers_beyond_jfif, 0);
  EXPECT_FALSE(jpeg->progressive);
  // Quality 95 without subsampling keeps a smooth picture within a few levels.
  int worst = 0;
  double total = 0;
  for (std::size_t p = 0; p < std::size_t{w} * h; ++p) {
    const auto want = expected_srgb(&samples[3 * p], 0.0f);
    for (int k = 0; k < 3; ++k) {
      const int d = std::abs(int(jpeg->rgb[3 * p + k]) - want[k]);
      worst = std::max(worst, d);
      total += d;
    }
  }
  EXPECT_LE(worst, 16);
  EXPECT_LE(total / (w * h * 3), 1.0) << worst;
}

TEST_F(JpegExport, ExposureAndToneCurveShapeTheBytes) {
  struct Case {
    const char* name;
    std::int32_t grey;
    float ev;
    bool tone;
    int byte;
  };
  // 65535 at -1 EV is linear 0.5 and so lands on the same 188 as 32768 at 0 EV; with the tone
  // curve on, that grey rises to 216.
  const Case cases[] = {
      {"+1 EV turns mid grey white", 32768, 1.0f, false, 255},
      {"the linear toe: 0.0031308 is about 10", 205, 0.0f, false, 10},
      {"mid grey", 32768, 0.0f, false, 188},
      {"mid grey through the shoulder", 32768, 0.0f, true, 216},
      {"-1 EV halves", 65535, -1.0f, false, 188},
      {"below black clamps", -5000, 0.0f, false, 0},
      {"above white clamps", 90000, 0.0f, true, 255},
  };
  for (const Case& c : cases) {
    // A flat 8 × 8 picture is a single block per component with no detail to lose, so one level of
    // tolerance is enough.
    const std::vector<std::int32_t> flat(8 * 8 * 3, c.grey);
    const auto path = root() / (std::string(c.name) + ".jpg");
    ASSERT_TRUE(encode_view_jpeg(flat, 8, 8, c.tone, c.ev, path)) << c.name;
    auto jpeg = read_jpeg(read_whole(path));
    ASSERT_TRUE(jpeg) << c.name;
    for (std::uint8_t b : jpeg->rgb) ASSERT_NEAR(b, c.byte, 1) << c.name;
  }
}

TEST_F(JpegExport, RefusesBadSizesBeforeTouchingTheDisk) {
  // Eleven samples are one short of 2×2×3, while the wide buffer has exactly 70000×1×3, so there
  // only the dimension limit can refuse.
  const std::vector<std::int32_t> eleven(11, 0), wide(70000 * 3, 0);
  struct Case {
    std::span<const std::int32_t> samples;
    std::uint32_t w, h;
    std::string error;
  };
  const Case cases[] = {
      {eleven, 2, 2, "linear buffer 11 != 2×2×3"},
      {wide, 70000, 1, "70000×1 exceeds JPEG's 65535 dimension limit"},
      {wide, 1, 70000, "1×70000 exceeds JPEG's 65535 dimension limit"},
  };
  for (const Case& c : cases) {
    auto r = encode_view_jpeg(c.samples, c.w, c.h, false, 0.0f, root() / "out.jpg");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
  }
  // Searching for the name inside each entry also catches a temporary file whose name is built
  // around out.jpg.
  for (const std::string& name : names_in(root())) EXPECT_EQ(name.find("out.jpg"), std::string::npos) << name;
  EXPECT_TRUE(encode_view_jpeg(std::vector<std::int32_t>(12, 0), 2, 2, false, 0.0f, root() / "ok.jpg"));
}

TEST_F(JpegExport, NeverWritesOverAFile) {
  // Exporting a photograph beside itself under its own name: the photograph
  // stays as it was and each export takes the next free number.
  const auto dir = root() / "pictures";
  std::filesystem::create_directory(dir);
  const auto photo = dir / "photo.jpg";
  const std::vector<std::int32_t> px = gradient(16, 16);
  // The existing photo holds noise and the exports hold a gradient, so an overwrite would change
  // its bytes.
  ASSERT_TRUE(encode_view_jpeg(noise(16, 16), 16, 16, false, 0.0f, photo));
  const base::Bytes original = read_whole(photo);
  // The second round finds both photo.jpg and photo (1).jpg taken and has to count on to 2.
  for (const char* next : {"photo (1).jpg", "photo (2).jpg"}) {
    auto written = encode_view_jpeg(px, 16, 16, false, 0.0f, photo);
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(*written, dir / next);
    EXPECT_TRUE(read_jpeg(read_whole(*written)));
  }
  EXPECT_EQ(read_whole(photo), original);
  EXPECT_EQ(names_in(dir), (std::set<std::string>{"photo.jpg", "photo (1).jpg", "photo (2).jpg"}));

  // A name without an extension, and a folder in the way, are not replaced either.
  std::filesystem::create_directory(dir / "scan");
  // With no extension the number goes at the end of the name, and a folder counts as a taken name
  // just as a file does.
  auto scan = encode_view_jpeg(px, 16, 16, false, 0.0f, dir / "scan");
  ASSERT_TRUE(scan) << scan.error();
  EXPECT_EQ(*scan, dir / "scan (1)");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "scan"));
}

TEST_F(JpegExport, AFailedStepLeavesNoPartialFile) {
  // Several buffer writes, then the sync, close, rename and folder sync: each
  // step fails in turn, and the folder holds either nothing or the whole file.
  const std::uint32_t w = 96, h = 96;
  const auto samples = noise(w, h);
  std::size_t steps = 0;
  {
    base::testing::FaultFileSystem fs;
    const auto dir = root() / "clean";
    std::filesystem::create_directory(dir);
    ASSERT_TRUE(encode_view_jpeg(samples, w, h, false, 0.0f, dir / "noise.jpg", fs));
    // The clean run sets the loop bound below, so a change in how many writes the export makes
    // needs no edit here.
    steps = fs.steps();
  }
  ASSERT_GE(steps, 6u);  // a create, at least two writes, sync, close, rename
  for (std::size_t step = 0; step < steps; ++step) {
    SCOPED_TRACE(step);
    // Each step gets its own folder, so leftovers of one failure cannot be mistaken for those of
    // another.
    const auto dir = root() / ("fail" + std::to_string(step));
    std::filesystem::create_directory(dir);
    base::testing::FaultFileSystem fs;
    fs.fail_step(step);
    auto r = encode_view_jpeg(samples, w, h, false, 0.0f, dir / "noise.jpg", fs);
    // Both outcomes are accepted, but each has its own rule: an error must leave the folder empty,
    // and a success must leave one complete, readable file and nothing beside it.
    if (!r) {
      // The message names the path the caller asked for, not that of any temporary file.
      EXPECT_TRUE(r.error().starts_with((dir / "noise.jpg").string() + ": ")) << r.error();
      EXPECT_NE(r.error().find("os error 5"), std::string::npos) << r.error();
      EXPECT_TRUE(names_in(dir).empty());
    } else {
      EXPECT_EQ(names_in(dir), std::set<std::string>{"noise.jpg"});
      auto jpeg = read_jpeg(read_whole(dir / "noise.jpg"));
      ASSERT_TRUE(jpeg);
      EXPECT_EQ(jpeg->width, w);
    }
  }
}

TEST_F(JpegExport, AMissingFolderFailsWithThePathAndTheReason) {
  // The folder "gone" is never created, so the export must report the system's error rather than
  // make the folder itself.
  const auto path = root() / "gone" / "view.jpg";
  auto r = encode_view_jpeg(std::vector<std::int32_t>(12, 100), 2, 2, false, 0.0f, path);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), path.string() + ": No such file or directory (os error 2)");
}

}  // namespace
}  // namespace farnu
