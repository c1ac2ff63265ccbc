#pragma once
// Update manifests: a signed document listing the published builds of one
// channel, one section per artefact. An entry exists only as read from a
// manifest whose signature verified against the pinned key, so whatever a
// download is given was named by that key.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "qorvat/network/updates/update_config.hpp"

namespace qorvat::network {

// 0 is the release channel, any other value the development channel.
inline constexpr std::string_view kReleaseManifestPath = "/qorvat/manifest-release.qxd";
inline constexpr std::string_view kDevManifestPath = "/qorvat/manifest-dev.qxd";
inline constexpr std::string_view kReleaseSection = "manifest.qorvat.release";
inline constexpr std::string_view kDevSection = "manifest.qorvat.development";
inline constexpr std::string_view kReleaseNotesPath = "/qorvat/release-notes.md";
// The section whose `hash` (hb) is BLAKE3 of the release notes the manifest vouches for.
inline constexpr std::string_view kReleaseNotesSection = "notes.qorvat.release";

std::string_view manifest_path(std::uint8_t channel);
std::string_view manifest_section(std::uint8_t channel);

class ManifestEntry {
 public:
  const std::string& platform() const { return platform_; }
  const std::string& arch() const { return arch_; }
  const base::Bytes& commit() const { return commit_; }
  const std::string& url() const { return url_; }
  std::uint64_t major() const { return version_.major; }
  std::uint64_t minor() const { return version_.minor; }
  std::uint64_t patch() const { return version_.patch; }
  const UpdateVersion& version() const { return version_; }
  // BLAKE3 of the artefact file.
  const std::array<std::uint8_t, 32>& hash() const { return hash_; }
  // The artefact's size in bytes; 0 when the manifest gives none.
  std::uint64_t size() const { return size_; }

  friend bool operator==(const ManifestEntry&, const ManifestEntry&) = default;

 private:
  friend struct ManifestReader;
  ManifestEntry() = default;

  std::string platform_;
  std::string arch_;
  base::Bytes commit_;
  std::string url_;
  UpdateVersion version_;
  std::array<std::uint8_t, 32> hash_{};
  std::uint64_t size_ = 0;
};

struct UpdateManifest {
  // The document's creation time in OrvenTime ticks when its header carries a
  // 64-bit integer time, else 0.
  std::uint64_t created = 0;
  std::vector<ManifestEntry> entries;  // in document order
  // BLAKE3 of the release notes, when the manifest names them.
  std::optional<std::array<std::uint8_t, 32>> notes_hash;
};

// Verifies `doc` against `signing_key` and reads the channel's rows. Errors:
// "manifest verification: {}", "manifest sections: {}", and "manifest carried no
// artefact sections for this channel".
std::expected<UpdateManifest, std::string> read_update_manifest(base::ByteView doc, std::uint8_t channel,
                                                                const std::array<std::uint8_t, 32>& signing_key);

// The first row, in document order, for this build's platform and architecture.
std::optional<ManifestEntry> pick_platform_entry(std::span<const ManifestEntry> entries);

}  // namespace qorvat::network
