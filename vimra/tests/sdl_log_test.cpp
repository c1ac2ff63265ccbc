/*
 * Routes SDL's log into a recording library logger and checks each message's level, target and
 * formatted text.
 */
#include "vimra/sdl_log.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logging/library_log.hpp"

namespace vimra {
namespace {

struct Recorder final : logging::LibraryLogger {
  std::vector<std::string> seen;
  bool enabled(logging::LibraryLevel level, std::string_view) const override {
    // Lower numbers are more severe, so this lets errors, warnings and info through and stops
    // debug.
    return level <= logging::LibraryLevel::info;
  }
  void log(const logging::LibraryRecord& r) override {
    seen.push_back(std::to_string(static_cast<int>(r.level)) + " " + std::string(r.target) + " " +
                   std::string(r.message));
  }
  void flush() override {}
};

TEST(SdlLog, MessagesReachTheLibraryLogWithTheirLevel) {
  Recorder recorder;
  logging::set_library_logger(&recorder);
  route_sdl_log();
  // By default SDL itself drops video warnings, so they would never reach the route.
  SDL_LogSetAllPriority(SDL_LOG_PRIORITY_VERBOSE);
  SDL_LogWarn(SDL_LOG_CATEGORY_VIDEO, "no display %d", 3);
  SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "broken");
  SDL_LogDebug(SDL_LOG_CATEGORY_APPLICATION, "filtered out by the logger");
  // The recorder is a local, so the global pointer is cleared before it goes away.
  logging::set_library_logger(nullptr);
  EXPECT_EQ(recorder.seen, (std::vector<std::string>{"2 sdl no display 3", "1 sdl broken"}));
}

}  // namespace
}  // namespace vimra
