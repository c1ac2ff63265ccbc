// Files dropped onto the window, screen by screen, and the avatar file's read.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "dispatch_fixture.hpp"
#include "qorvat/ui/qorvat_app/input/file_drop.hpp"

namespace qorvat::ui {
namespace {

namespace ce = vimra::host::chrome_event;

// Replaces the app's three file seams with recorders, so each test can see which one a drop
// reached and with what. Drops enter through on_chrome_event, and background reads wait in started
// until take_read runs them.
class FileDrops : public DispatchTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because the following lines write into app.
    DispatchTest::SetUp();
    app->dispatch_seams.attach_file_from_path = [this](QorvatApp&, const std::filesystem::path& p) {
      attached.push_back(p.string());
    };
    app->dispatch_seams.send_file_to_sibling = [this](QorvatApp&, const std::filesystem::path& p) {
      sent.push_back(p.string());
    };
    app->dispatch_seams.on_avatar_picked = [this](QorvatApp&, base::Bytes b) { avatars.push_back(std::move(b)); };
  }
  void drop(const std::string& path) { (void)app->on_chrome_event(ce::FileDropped{path}, ctx); }
  std::filesystem::path write_file(const std::string& name, std::string_view bytes) {
    const std::filesystem::path p = root() / name;
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // before the path is returned.
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  // Runs the reader the drop started and takes its answer in.
  void take_read() {
    // A failed ASSERT leaves only this helper and the calling test carries on, so callers check
    // the recorded avatars themselves.
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].first, "avatar-drop");
    run(0);
    TickPass pass;
    avatar_drop_intake(*app, pass);
  }

  std::vector<std::string> attached, sent;
  std::vector<base::Bytes> avatars;
};

TEST_F(FileDrops, EachScreenDoesItsOwnThing) {
  app->screen = Screen::settings(0);
  drop("/tmp/a.png");
  EXPECT_TRUE(attached.empty() && sent.empty() && started.empty()) << "Settings takes no file";

  app->screen = Screen::conversation();
  open_conversation_of(kSibling);
  drop("/tmp/b.png");
  open_conversation_of(kFriend);
  drop("/tmp/c.png");
  // Comparing whole lists also proves the separation: each path reached one seam and did not
  // appear in the other.
  EXPECT_EQ(sent, std::vector<std::string>{"/tmp/b.png"});
  EXPECT_EQ(attached, std::vector<std::string>{"/tmp/c.png"});
  EXPECT_TRUE(started.empty());
}

TEST_F(FileDrops, OnReadyTheFileBecomesTheAvatarOnceReadOnAWorker) {
  app->screen = Screen::ready();
  drop(write_file("me.png", "picture").string());
  // Checked before take_read, while the read is still queued; afterwards the test could not tell a
  // direct read from a queued one.
  EXPECT_TRUE(avatars.empty()) << "nothing is read on the UI thread";
  take_read();
  ASSERT_EQ(avatars.size(), 1u);
  EXPECT_EQ(std::string(avatars[0].begin(), avatars[0].end()), "picture");
}

TEST_F(FileDrops, AnUnreadableFileIsLoggedAndTheAvatarStays) {
  app->screen = Screen::ready();
  // The drop itself does not fail for a missing file: a reader is still started, and the failure
  // shows up only once its answer is taken in.
  drop((root() / "missing.png").string());
  take_read();
  EXPECT_TRUE(avatars.empty());
  EXPECT_EQ(lines_starting("avatar drop: read failed: ").size(), 1u);
}

TEST_F(FileDrops, APipeAndAnOversizedFileAreRefusedWithoutWaiting) {
  const std::filesystem::path fifo = root() / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A reader that waited for a writer would hang here.
  const auto from_pipe = read_avatar_drop(base::posix_file_system(), fifo, kAvatarDropCap);
  EXPECT_FALSE(from_pipe);

  const std::filesystem::path big = write_file("big.png", "");
  // Resizing sets the length without writing the content out, so a file one byte over the limit is
  // cheap to make.
  std::filesystem::resize_file(big, kAvatarDropCap + 1);
  const auto from_big = read_avatar_drop(base::posix_file_system(), big, kAvatarDropCap);
  ASSERT_FALSE(from_big);
  EXPECT_EQ(from_big.error(), "larger than 32 MiB");

  // The limit is inclusive: the same file cut back to exactly the cap must be read in full.
  std::filesystem::resize_file(big, kAvatarDropCap);
  const auto at_cap = read_avatar_drop(base::posix_file_system(), big, kAvatarDropCap);
  ASSERT_TRUE(at_cap) << at_cap.error();
  EXPECT_EQ(at_cap->size(), kAvatarDropCap);
}

}  // namespace
}  // namespace qorvat::ui
