/*
 * Runs viewer_decode_job on the test's own thread against an in-memory blob store and records what
 * it reports. A picture is either decoded directly or written to the runtime folder and imported
 * by the pipeline, and the progress steps show which way was taken. Each run ends with kDone, one
 * result on the channel and, after the pipeline, an empty runtime folder. view stores the bytes
 * and passes their hash to view_hash, which can also be called with a hash that is not stored.
 */
#include "qorvat/attachments/viewer_job.hpp"

#include <gtest/gtest.h>

#include "base/testing/sandbox.hpp"
#include "blob_fakes.hpp"
#include "picture_samples.hpp"

namespace qorvat::attachments {
namespace {

namespace fs = std::filesystem;
using types::AttachKind;
namespace vp = viewer_progress;

class ViewerJob : public base::testing::SandboxTest {
 protected:
  // What one job did: `steps` holds the values passed to the progress callback in order, `shared`
  // the final value of the atomic, and `woken` the number of wake calls.
  struct Run {
    std::vector<std::uint32_t> steps;
    std::uint32_t shared = 0;
    std::optional<ViewerResult> result;
    int woken = 0;
  };

  Run view(base::Bytes bytes, std::string name, AttachKind kind, bool with_runtime = true) {
    // The hash is taken before the bytes are moved into the store, where it is their key.
    const types::Hash32 hash = primitives::blake3(bytes);
    store.blobs[hash] = std::move(bytes);
    return view_hash(hash, std::move(name), kind, with_runtime);
  }

  Run view_hash(const types::Hash32& hash, std::string name, AttachKind kind, bool with_runtime = true) {
    Run run;
    auto [tx, rx] = base::channel<ViewerResult>();
    // The starting value is set here and not through the callback, so kPosted never shows up in
    // `steps`.
    auto progress = std::make_shared<std::atomic<std::uint32_t>>(vp::kPosted);
    // Both callbacks hold a reference to the local `run`, so they must not be called after this
    // function returns.
    viewer_decode_job(ViewerRequest{std::move(tx), std::move(name), progress, store.access(), hash, kind,
                                    with_runtime ? std::optional<fs::path>(runtime()) : std::nullopt,
                                    [&run] { ++run.woken; }, [&run](std::uint32_t v) { run.steps.push_back(v); }});
    run.shared = progress->load();
    if (auto got = rx.try_recv()) run.result = std::move(*got);
    // A second receive must find nothing: a job sends at most one result.
    EXPECT_FALSE(rx.try_recv());
    return run;
  }

  fs::path runtime() {
    const fs::path dir = root() / "run";
    fs::create_directories(dir);
    return dir;
  }

  testing::MemoryBlobs store;
};

TEST_F(ViewerJob, APngIsDecodedDirectlyAsAssumedSrgb) {
  // 40 × 30 pixels of three samples, all 200.
  const Run run = view(testing::png_of(base::Bytes(40 * 30 * 3, 200), 40, 30), "p.png", AttachKind::Image);
  EXPECT_EQ(run.steps, (std::vector<std::uint32_t>{vp::kDecodingDirect, vp::kDecodedDirect, vp::kDone}));
  EXPECT_EQ(run.shared, vp::kDone);
  ASSERT_TRUE(run.result);
  ASSERT_TRUE(run.result->outcome) << run.result->outcome.error();
  const farnu::RenderedImage& img = *run.result->outcome;
  EXPECT_EQ(img.display_width, 40u);
  EXPECT_EQ(img.display_height, 30u);
  // Fatal, because the next line reads the second entry.
  ASSERT_GE(img.info_lines.size(), 2u);
  EXPECT_TRUE(img.info_lines[1].starts_with(" assumed_srgb")) << img.info_lines[1];
  EXPECT_EQ(run.woken, 1);
}

TEST_F(ViewerJob, AJpegGoesThroughThePipelineAndItsFileIsRemoved) {
  // A real JPEG made by the sandbox's image tool, since the pipeline has to be able to import it.
  const base::Bytes jpeg = testing::magick(root(), "-size 64x48 gradient:red-blue -quality 90", "p.jpg");
  const Run run = view(jpeg, "HOLIDAY.JPG", AttachKind::Image);
  EXPECT_EQ(run.steps, (std::vector<std::uint32_t>{vp::kImporting, vp::kImported, vp::kDone}));
  ASSERT_TRUE(run.result);
  ASSERT_TRUE(run.result->outcome) << run.result->outcome.error();
  EXPECT_EQ(run.result->outcome->display_width, 64u);
  // The picture takes its name from the temporary file, not from the blob, and the upper-case
  // extension comes out as .jpg.
  EXPECT_TRUE(run.result->outcome->name.starts_with("attach-view-")) << run.result->outcome->name;
  EXPECT_TRUE(run.result->outcome->name.ends_with(".jpg")) << run.result->outcome->name;
  EXPECT_TRUE(fs::is_empty(runtime()));
}

TEST_F(ViewerJob, Failures) {
  struct Case {
    const char* name;
    base::Bytes bytes;
    AttachKind kind;
    bool runtime;
    std::string error;
    std::vector<std::uint32_t> steps;
  };
  // Below the 21 bytes the pipeline's headerless guess needs, so its import fails.
  const base::Bytes tiff_junk = {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6};
  const base::Bytes jpeg = testing::magick(root(), "-size 16x16 xc:red", "small.jpg");
  // In the second case the import is tried and fails, so kImported is missing and the direct
  // decoder gets its turn before the error. In the third the JPEG is valid, but without a folder
  // to write to the job stops before any decoding step.
  const Case cases[] = {
      {"text", base::Bytes{'h', 'i'}, AttachKind::Text, true, "no decoder opened these bytes",
       {vp::kDecodingDirect, vp::kDone}},
      {"a raw the pipeline declines", tiff_junk, AttachKind::RawImage, true, "no decoder opened these bytes",
       {vp::kImporting, vp::kDecodingDirect, vp::kDone}},
      {"no runtime folder", jpeg, AttachKind::Image, false, "no runtime dir for the decode", {vp::kDone}},
      {"a document that is no PDF", base::Bytes{0x52, 0xC3, 0x85, 0x3D}, AttachKind::Document, true,
       "no decoder opened these bytes", {vp::kDecodingDirect, vp::kDone}},
  };
  for (const Case& c : cases) {
    // Every case has the same name without an extension, so the differences come from the bytes,
    // the kind and the runtime folder.
    const Run run = view(c.bytes, "x", c.kind, c.runtime);
    ASSERT_TRUE(run.result) << c.name;
    ASSERT_FALSE(run.result->outcome) << c.name;
    EXPECT_EQ(run.result->outcome.error(), c.error) << c.name;
    EXPECT_EQ(run.steps, c.steps) << c.name;
    // kDone means finished, not succeeded: failures reach it too.
    EXPECT_EQ(run.shared, vp::kDone) << c.name;
  }
  // Nothing is stored under this hash. The result still carries it, so the receiver can tell which
  // request failed.
  const Run missing = view_hash(types::Hash32{3}, "gone.png", AttachKind::Image);
  ASSERT_TRUE(missing.result);
  EXPECT_EQ(missing.result->hash, types::Hash32{3});
  EXPECT_EQ(missing.result->outcome.error(), "the blob would not open");
  EXPECT_EQ(missing.steps, (std::vector<std::uint32_t>{vp::kDone}));
  // Failed imports must clean up their temporary files as well.
  EXPECT_TRUE(fs::is_empty(runtime()));
}

}  // namespace
}  // namespace qorvat::attachments
