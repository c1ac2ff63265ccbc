/*
 * Routes SDL's log messages into the program's library log under a single target, translating
 * priorities to levels and dropping messages whose level is not enabled.
 */
#include "vimra/sdl_log.hpp"

#include <SDL.h>

#include "logging/library_log.hpp"

namespace vimra {
namespace {

constexpr std::string_view kTarget = "sdl";

logging::LibraryLevel level_of(SDL_LogPriority priority) {
  switch (priority) {
    case SDL_LOG_PRIORITY_VERBOSE:
      return logging::LibraryLevel::trace;
    case SDL_LOG_PRIORITY_DEBUG:
      return logging::LibraryLevel::debug;
    case SDL_LOG_PRIORITY_INFO:
      return logging::LibraryLevel::info;
    case SDL_LOG_PRIORITY_WARN:
      return logging::LibraryLevel::warn;
    default:
      return logging::LibraryLevel::error;  // error and critical
  }
}

void sdl_output(void*, int, SDL_LogPriority priority, const char* message) {
  auto level = level_of(priority);
  if (!logging::library_log_enabled(level, kTarget)) return;
  // A null message is logged as empty text.
  logging::library_log(level, kTarget, message != nullptr ? message : "");
}

}  // namespace

// SDL has one output function, so this one receives every category; the callback needs no user
// data.
void route_sdl_log() noexcept { SDL_LogSetOutputFunction(&sdl_output, nullptr); }

}  // namespace vimra
