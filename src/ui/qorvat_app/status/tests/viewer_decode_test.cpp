// The image viewer's picture through the program as init leaves it: a JPEG
// attachment held on this device is imported, rendered and turned upright on the
// seal worker, shown by the render hook's viewer frame, a file that is no
// picture marks the viewer failed, and the viewer's "save" button exports the
// picture beside the downloads without replacing a file.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "base/testing/eventually.hpp"
#include "dispatch_fixture.hpp"
#include "qorvat/text/ui_text.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/storage/blob_census.hpp"
#include "qorvat/ui/qorvat_app/driver/conversation_actions.hpp"
#include "qorvat/storage/blob_store.hpp"
#include "qorvat/app/network_events/status_drain.hpp"
#include "../../../../../hespur/tests/tiff_writer.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {
namespace {

namespace fs = std::filesystem;

class ViewerDecodeProgram : public DispatchTest {
 protected:
  conversation::Id32 keep(const base::Bytes& bytes) {
    const conversation::Id32 hash = primitives::blake3(bytes);
    EXPECT_TRUE(storage::save_blob(*app->services, blob_secret, hash, bytes));
    (void)storage::probe_blob_state(*app->services, hash);
    return hash;
  }
  void open_viewer(const conversation::Id32& hash, std::string caption) {
    app->screen = Screen::conversation();
    ImageViewer v;
    v.hash = hash;
    v.peer = app->contacts[kFriend].id;
    v.caption = std::move(caption);
    app->conversation_screen.image_viewer.emplace(std::move(v));
  }
  // The viewer decodes the seal worker has finished, as logged.
  static std::size_t decodes_done() {
    return testing::log_lines_starting("attach: original decoded for the viewer").size() +
           testing::log_lines_starting("attach: viewer decode failed").size();
  }
  // A JPEG of `width` × `height`, red on its left half and blue on its right,
  // made by ImageMagick with the Exif orientation set by exiftool.
  base::Bytes jpeg(unsigned width, unsigned height, int orientation) {
    const fs::path ppm = root() / "half.ppm", out = root() / "half.jpg";
    {
      std::ofstream f(ppm, std::ios::binary);
      f << "P6\n" << width << " " << height << "\n255\n";
      for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
          const bool left = x < width / 2;
          const char px[3] = {static_cast<char>(left ? 220 : 20), 20, static_cast<char>(left ? 20 : 220)};
          f.write(px, 3);
        }
      }
    }
    const std::string command = "convert '" + ppm.string() + "' -quality 95 '" + out.string() +
                                "' && exiftool -q -overwrite_original -n -Orientation=" + std::to_string(orientation) +
                                " '" + out.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << "ImageMagick and exiftool make the sample";
    std::ifstream in(out, std::ios::binary);
    return base::Bytes(std::istreambuf_iterator<char>(in), {});
  }
  // Opens the viewer on a decoded JPEG of `name`.
  void shown_jpeg(std::string name) {
    open_viewer(keep(jpeg(64, 32, 1)), std::move(name));
    (void)check_status_updates(*app);
    drain_worker();
    (void)check_status_updates(*app);
    ASSERT_TRUE(app->conversation_screen.image_viewer->has_image);
  }
  // Presses the viewer's "save" button through the chrome hook and runs the
  // save of the attachment it asks for.
  std::size_t export_once() {
    ImageViewer& v = *app->conversation_screen.image_viewer;
    EXPECT_EQ(v.controls.at(viewer_slot::kExport).label, "save");
    app->screen = Screen::conversation();
    vimra::host::fill_hit_rect(app->chrome->mask, 10, 300, 14, 304, v.controls.at(viewer_slot::kExport).hit_id());
    ctx.pointer_x = 12;
    ctx.pointer_y = 302;
    (void)app->on_chrome_event(vimra::host::chrome_event::MouseButton{0, 0, false}, ctx);
    (void)app->on_chrome_event(vimra::host::chrome_event::MouseButton{0, 0, true}, ctx);
    EXPECT_FALSE(v.save_requested) << "the application took the request";
    std::size_t i = started.size();
    while (i > 0 && started[i - 1].first != "attach-save") --i;
    EXPECT_GT(i, 0u) << "the attachment is saved on its own thread";
    if (i > 0) run(i - 1);
    tick();
    return i;
  }
  // A window pixel's channel as the screen shows it: the canvas stores 255 minus
  // the value until the painter's last pass.
  static int shown(std::uint32_t p, int shift) { return 255 - static_cast<int>((p >> shift) & 0xFF); }
  static bool reddish(std::uint32_t p) { return shown(p, 16) > shown(p, 0) + 80; }
  static bool bluish(std::uint32_t p) { return shown(p, 0) > shown(p, 16) + 80; }
};

TEST_F(ViewerDecodeProgram, TappingAPictureShowsItInTheViewersFrameOnTheNextTick) {
  const conversation::Id32 hash = keep(jpeg(64, 32, 1));
  app->screen = Screen::conversation();
  open_image_viewer(*app, kFriend, conversation::RowFile{0, hash, 100, "dune.jpg", std::nullopt});
  ASSERT_TRUE(app->conversation_screen.image_viewer);
  EXPECT_FALSE(app->conversation_screen.image_viewer->has_image) << "waiting";
  std::vector<std::uint32_t> pixels;
  std::vector<std::uint8_t> coverage;
  render_whole_frame(pixels, coverage);  // the waiting screen
  ASSERT_TRUE(base::testing::eventually([&] {
    (void)check_status_updates(*app);
    drain_worker();
    return app->conversation_screen.image_viewer && app->conversation_screen.image_viewer->has_image;
  }));
  ImageViewer& v = *app->conversation_screen.image_viewer;
  EXPECT_TRUE(v.fit_pending);
  ASSERT_EQ(v.controls.size(), viewer_slot::kCount);
  render_whole_frame(pixels, coverage);
  EXPECT_FALSE(v.fit_pending) << "the render hook drew the viewer's frame";
  EXPECT_GT(v.zoom, 0.0f);
  EXPECT_EQ(v.width, static_cast<float>(ctx.viewport.width)) << "its rectangle set by the hook";
  EXPECT_GT(v.controls[viewer_slot::kFit].width, 1.0f) << "the panel's buttons were placed";
  EXPECT_GT(v.controls[viewer_slot::kFit].centre_x, v.left + (1.0f - v.split) * v.width);
}

TEST_F(ViewerDecodeProgram, AJpegOpensUprightInItsColours) {
  const conversation::Id32 hash = keep(jpeg(64, 32, 6));
  open_viewer(hash, "photo.jpg");
  const std::size_t before = decodes_done();
  hold_worker();
  (void)check_status_updates(*app);
  ASSERT_TRUE(app->conversation_screen.image_viewer->loading) << "the decode was posted";
  release_hold();
  (void)check_status_updates(*app);

  const ImageViewer& v = *app->conversation_screen.image_viewer;
  ASSERT_TRUE(v.has_image);
  EXPECT_FALSE(v.failed);
  // Orientation 6 turns the picture clockwise: 32 wide and 64 high, the left
  // half (red) on top.
  std::string lines;
  for (const std::string& line : v.info_lines) lines += line + "\n";
  EXPECT_EQ(v.image_width, 32u) << lines;
  EXPECT_EQ(v.image_height, 64u);
  ASSERT_EQ(v.display_pixels.size(), std::size_t{32} * 64);
  EXPECT_TRUE(reddish(v.display_pixels[8 * 32 + 16])) << std::hex << v.display_pixels[8 * 32 + 16];
  EXPECT_TRUE(bluish(v.display_pixels[56 * 32 + 16]));
  EXPECT_NE(v.title.find("photo.jpg"), std::string::npos) << v.title;
  EXPECT_EQ(v.rotation, 6) << "the orientation the image is shown in";
  EXPECT_EQ(v.linear_rgb.size(), std::size_t{32} * 64 * 3);
  (void)check_status_updates(*app);
  drain_worker();
  EXPECT_EQ(decodes_done(), before + 1) << "one decode for the viewer";
}

// A DNG attachment from a camera: its mosaic is demosaiced into a picture of
// the scene, a smooth ramp, not the colour filter's checkerboard.
TEST_F(ViewerDecodeProgram, ADngOpensAsAPictureNotNoise) {
  hespur::testing::DngSpec spec;
  spec.width = 64;
  spec.height = 48;
  for (std::uint32_t y = 0; y < spec.height; ++y) {
    for (std::uint32_t x = 0; x < spec.width; ++x) {
      spec.samples.push_back(static_cast<std::uint16_t>(2000 + 150 * x));
    }
  }
  open_viewer(keep(hespur::testing::make_dng(spec)), "camera.dng");
  (void)check_status_updates(*app);
  drain_worker();
  (void)check_status_updates(*app);
  const ImageViewer& v = *app->conversation_screen.image_viewer;
  ASSERT_TRUE(v.has_image) << "the DNG opened";
  ASSERT_GT(v.image_width, 8u);
  ASSERT_GT(v.image_height, 8u);
  // Left to right the ramp brightens; neighbours in a row differ little.
  const auto grey = [](std::uint32_t p) { return shown(p, 16) + shown(p, 8) + shown(p, 0); };
  const std::uint32_t row = v.image_height / 2;
  const std::uint32_t* line = &v.display_pixels[std::size_t{row} * v.image_width];
  EXPECT_LT(grey(line[1]), grey(line[v.image_width - 2]));
  int rough = 0;
  for (std::uint32_t x = 2; x + 1 < v.image_width - 1; ++x) {
    rough = std::max(rough, std::abs(grey(line[x + 1]) - grey(line[x])));
  }
  EXPECT_LT(rough, 60) << "a checkerboard would jump between neighbours";
}

TEST_F(ViewerDecodeProgram, AFileThatIsNoPictureMarksTheViewerFailed) {
  const conversation::Id32 hash = keep(base::Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'});
  open_viewer(hash, "notes.txt");
  const std::size_t before = decodes_done();
  (void)check_status_updates(*app);
  drain_worker();
  (void)check_status_updates(*app);
  const ImageViewer& v = *app->conversation_screen.image_viewer;
  EXPECT_TRUE(v.failed);
  EXPECT_FALSE(v.has_image);
  EXPECT_FALSE(v.loading);
  (void)check_status_updates(*app);
  drain_worker();
  EXPECT_EQ(decodes_done(), before + 1) << "a failure is not retried";
}

TEST_F(ViewerDecodeProgram, SaveStoresThePictureInTheDownloadsAndNeverReplacesAFile) {
  const fs::path downloads = root() / "downloads";
  fs::create_directories(downloads);
  app->download_folder = [downloads] { return downloads; };
  {
    std::ofstream(downloads / "photo.jpg") << "the user's own file";
  }
  ASSERT_NO_FATAL_FAILURE(shown_jpeg("../../photo.jpg"));
  export_once();
  const fs::path first = downloads / "photo (1).jpg";
  EXPECT_EQ(app->status_notice, text::ui_text(text::ui_key<571>(first.string())).to_string());
  ASSERT_TRUE(fs::exists(first));
  std::ifstream in(first, std::ios::binary);
  char head[3] = {};
  in.read(head, 3);
  EXPECT_EQ(std::string(head, 3), "\xFF\xD8\xFF");
  std::ifstream own(downloads / "photo.jpg");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(own), {}), "the user's own file");

  export_once();
  EXPECT_TRUE(fs::exists(downloads / "photo (2).jpg"));
  EXPECT_FALSE(fs::exists(root() / "photo.jpg")) << "the sender's path stays out of the name";
}

}  // namespace
}  // namespace qorvat::ui
