/*
 * Runs export jobs into a sandbox directory and reads the JPEG back to check its size. A job
 * reports to a sink: fractions of the work while it runs, then an ExportFinished that holds the
 * written path or an error. Recorded collects these messages, whether the job has its own thread
 * through start_export_job or runs in the caller through run_export_job. The last test covers
 * export_rendered_view, which takes ready pixels and returns its ExportFinished directly.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "base/testing/sandbox.hpp"
#include "base/thread.hpp"
#include "farnu/export_job.hpp"
#include "farnu/plane_set.hpp"
#include "jpeg_reader.hpp"
#include "tools.hpp"

namespace farnu {
namespace {

using testing::read_jpeg;
using testing::read_whole;

// Shapes are rows before columns, so {2, 4} with eight colours is a tile two rows high and four
// wide.
std::shared_ptr<const qxd::VisualDocument> mosaic(std::uint32_t w, std::uint32_t h, std::vector<std::uint8_t> tile,
                                                  qxd::Shape64 shape) {
  qxd::VisualPlane p;
  p.width = w;
  p.height = h;
  p.channels = {qxd::PlaneChannel{"cfa", std::nullopt}};
  p.black = {0.0f};
  p.white = {65535.0f};
  p.cfa = qxd::CfaPattern{std::move(shape), std::move(tile)};
  p.depth = 16;
  p.samples = qxd::BitPackedTensor::from_u16_samples({h, w}, 16, std::vector<std::uint16_t>(std::size_t{w} * h, 20000));
  auto d = std::make_shared<qxd::VisualDocument>();
  d->planes.push_back(std::move(p));
  return d;
}

// What the job told the sink, in order, with the thread it was told on.
struct Recorded {
  std::mutex lock;
  std::vector<ExportProgress> messages;
  std::vector<std::string> threads;
  // The sink keeps a pointer to this object, which must outlive the job. fractions() and
  // finished() read without the lock, so a job on its own thread has to be joined first.
  ExportSink sink() {
    return [this](const ExportProgress& m) {
      std::lock_guard g(lock);
      messages.push_back(m);
      threads.push_back(base::thread_name());
    };
  }
  std::vector<float> fractions() const {
    std::vector<float> out;
    for (const auto& m : messages) {
      if (const auto* f = std::get_if<ExportFraction>(&m)) out.push_back(f->done);
    }
    return out;
  }
  // Looks at the last message only, so progress reported after the end gives null and fails the
  // test.
  const ExportFinished* finished() const {
    return messages.empty() ? nullptr : std::get_if<ExportFinished>(&messages.back());
  }
};

class ExportJobTest : public base::testing::SandboxTest {};

TEST_F(ExportJobTest, RendersCropsAndWritesOnTheExportThread) {
  Recorded seen;
  ExportJob job;
  job.visual = mosaic(40, 30, {0, 1, 1, 2}, {2, 2});
  // 10 of the view's 20 columns become 20 of the mosaic's 40, and all 15 rows become 30.
  job.crop = CropSelection{0, 0, 10, 15, 20, 15};  // drawn on the half-size view: the left half
  job.sink = seen.sink();
  job.path = root() / "raw.jpg";
  // A weak pointer watches the document without keeping it alive, and is taken before the job is
  // moved away.
  std::weak_ptr<const qxd::VisualDocument> visual = job.visual;
  std::thread t = start_export_job(std::move(job));
  t.join();

  EXPECT_EQ(seen.fractions(), (std::vector<float>{0.04f, 0.12f, 0.60f, 0.76f, 0.80f, 0.85f}));
  const ExportFinished* end = seen.finished();
  ASSERT_TRUE(end);
  ASSERT_TRUE(end->written) << end->written.error();
  EXPECT_EQ(*end->written, root() / "raw.jpg");
  for (const std::string& name : seen.threads) EXPECT_EQ(name, "farnu-export");
  EXPECT_TRUE(visual.expired());  // the job let go of the document

  auto jpeg = read_jpeg(read_whole(root() / "raw.jpg"));
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->width, 20u);  // full resolution, cut to the left half
  EXPECT_EQ(jpeg->height, 30u);
}

TEST_F(ExportJobTest, ReportsWhatWentWrongLastAndWritesNothing) {
  struct Case {
    const char* name;
    std::shared_ptr<const qxd::VisualDocument> visual;
    std::vector<float> fractions;
    std::string error;
  };
  // The document is built with three channels and then loses one, so rendering has to refuse it.
  auto two_channels = [] {
    std::vector<std::uint16_t> planes(3 * 4, 0);
    auto d = std::make_shared<qxd::VisualDocument>(build_rgb_plane_set(2, 2, planes, std::nullopt, 16));
    d->planes[0].channels.pop_back();
    return d;
  };
  const Case cases[] = {
      {"a rendering that fails", two_channels(), {}, "need ≥3 channels for an RGB rendering, got 2"},
      {"no document", nullptr, {}, "no document to export"},
  };
  for (const Case& c : cases) {
    Recorded seen;
    ExportJob job;
    job.visual = c.visual;
    job.sink = seen.sink();
    job.path = root() / "never.jpg";
    run_export_job(std::move(job));
    EXPECT_EQ(seen.fractions(), c.fractions) << c.name;
    ASSERT_TRUE(seen.finished()) << c.name;
    ASSERT_FALSE(seen.finished()->written) << c.name;
    EXPECT_EQ(seen.finished()->written.error(), c.error) << c.name;
    EXPECT_FALSE(std::filesystem::exists(root() / "never.jpg")) << c.name;
  }
}

TEST_F(ExportJobTest, OtherTilesExportBinnedWithOnlyTheLastStages) {
  Recorded seen;
  ExportJob job;
  job.visual = mosaic(16, 8, {0, 1, 0, 1, 1, 2, 1, 2}, {2, 4});
  job.sink = seen.sink();
  job.path = root() / "wide.jpg";
  run_export_job(std::move(job));
  // A 2 × 4 tile skips the five earlier steps that the 2 × 2 mosaic reports. Its picture has one
  // pixel per tile: 16 / 4 = 4 wide and 8 / 2 = 4 high.
  EXPECT_EQ(seen.fractions(), (std::vector<float>{0.85f}));
  ASSERT_TRUE(seen.finished() && seen.finished()->written);
  auto jpeg = read_jpeg(read_whole(root() / "wide.jpg"));
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->width, 4u);
  EXPECT_EQ(jpeg->height, 4u);
}

TEST_F(ExportJobTest, TheViewerExportsItsShownPixelsAndSaysWhatHappened) {
  // Exporting the photo it shows, beside itself: the photo stays, the export
  // takes the next name, and the viewer's line names the file written.
  const auto photo = root() / "holiday.jpg";
  // The photo's bytes are no real picture; they only have to show later that nothing overwrote
  // them.
  testing::write_whole(photo, base::Bytes(100, 7));
  const std::vector<std::int32_t> shown(4 * 2 * 3, 30000);
  // export_path_for swaps the extension for .jpg, which for holiday.jpg gives the photo's own
  // path. That name is taken, so the export moves on to (1).
  const ExportFinished done =
      export_rendered_view(CropSelection{0, 0, 2, 2, 4, 2}, shown, 4, 2, export_path_for(photo), 0.0f, false);
  ASSERT_TRUE(done.written) << done.written.error();
  EXPECT_EQ(*done.written, root() / "holiday (1).jpg");
  EXPECT_EQ(export_outcome_text(done), "farnu: wrote " + (root() / "holiday (1).jpg").string());
  EXPECT_EQ(read_whole(photo), base::Bytes(100, 7));
  auto jpeg = read_jpeg(read_whole(*done.written));
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->width, 2u);

  EXPECT_EQ(export_path_for("/a/b/scan.tif"), std::filesystem::path("/a/b/scan.jpg"));
  EXPECT_EQ(export_path_for("/a/b/raw"), std::filesystem::path("/a/b/raw.jpg"));
  // Eleven values are one short of 2 × 2 × 3 = 12, so the size check refuses them.
  const ExportFinished failed = export_rendered_view(std::nullopt, std::span(shown).first(11), 2, 2, photo, 0.0f, false);
  EXPECT_EQ(export_outcome_text(failed), "farnu: JPEG export failed: linear buffer 11 != 2×2×3");
}

}  // namespace
}  // namespace farnu
