/*
 * Checks how a finished file gets a name that is still free. The fixture's publish goes the whole
 * way: it opens the folder, writes a pending file under a temporary prefix, then asks
 * publish_numbered for the final name, returning any failure to open or create as text.
 */
#include "base/numbered_file.hpp"

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/testing/sandbox.hpp"

namespace base {
namespace {

namespace fs = std::filesystem;

TEST(NumberedFile, NumbersGoBeforeTheExtension) {
  EXPECT_EQ(numbered_name("photo.jpg", 0), "photo.jpg");
  EXPECT_EQ(numbered_name("photo.jpg", 1), "photo (1).jpg");
  EXPECT_EQ(numbered_name("my.trip.jpg", 12), "my.trip (12).jpg");
  EXPECT_EQ(numbered_name("scan", 3), "scan (3)");
}

class NumberedFolder : public testing::SandboxTest {
 protected:
  fs::path folder() const { return root() / "out"; }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder())) out.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted for comparison; a space
    // sorts before a dot, which puts "a (1).wav" ahead of "a.wav".
    std::sort(out.begin(), out.end());
    return out;
  }
  std::expected<fs::path, std::string> publish(const std::string& text) {
    fs::create_directories(folder());
    auto dir = posix_file_system().open_folder(folder());
    if (!dir) return std::unexpected(dir.error().message());
    auto pending = PendingFile::create(posix_file_system(), dir->get(), {.temp_prefix = ".part."});
    if (!pending) return std::unexpected(pending.error().message());
    (void)pending->append(ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    return publish_numbered(*pending, folder() / "a.wav");
  }
};

TEST_F(NumberedFolder, ATakenNameIsKeptAndTheNextFreeNumberTaken) {
  fs::create_directories(folder());
  // Only number 1 is taken beforehand: the first publish still gets the plain name, and the second
  // has to pass both a.wav and 1 to reach 2. The temporary stream closes at the end of this
  // statement, so the text is in the file before publishing starts.
  std::ofstream(folder() / "a (1).wav") << "older";
  auto first = publish("1");
  auto second = publish("2");
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(first->filename(), "a.wav");
  EXPECT_EQ(second->filename(), "a (2).wav");
  // The full listing also proves that no temporary file stays behind.
  EXPECT_EQ(names(), (std::vector<std::string>{"a (1).wav", "a (2).wav", "a.wav"}));
  std::ifstream kept(folder() / "a (1).wav");
  std::string text;
  kept >> text;
  EXPECT_EQ(text, "older");
}

}  // namespace
}  // namespace base
