#pragma once
// What this build is, fixed when it was built; written into the log's banner.

#include <cstdint>
#include <string>
#include <string_view>

namespace qorvat::startup {

struct BuildInfo {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string_view commit;         // 12 hex digits of the source revision, or "unknown"
  std::string_view update_target;  // "os/arch" as update manifests name this platform
  std::string_view build_target;   // "os-arch" the program was built for
  // Orven ticks when the build was configured: update manifests stamped at or
  // before it are replays.
  std::int64_t floor_stamp = 0;
};

const BuildInfo& build_info();

// "v0.118.0 · 0123456789ab · linux x86_64": version, commit, then the build
// target's system and architecture; what a pong tells our own other devices.
std::string build_description(const BuildInfo& b = build_info());

}  // namespace qorvat::startup
