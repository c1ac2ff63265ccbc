#pragma once
// Where updates come from and how they are trusted: the one place of the
// updater's build-time settings. The program always runs with these; tests point
// the jobs elsewhere through the API, never through the environment.
//
// Until a real update server exists the base URL is a closed port on the
// loopback address: every check fails at once and nothing leaves the machine.
// The pinned key is the public half of a key pair made for the project; its
// secret half is not in the repository.

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace qorvat::network {

inline constexpr const char* kShippedUpdateUrl = "https://127.0.0.1:1";
// Ed25519 public key every update manifest must be signed with.
inline constexpr std::array<std::uint8_t, 32> kShippedUpdateSigningKey = {
    0x7a, 0xdc, 0x8e, 0x31, 0x04, 0xc3, 0xc1, 0x96, 0x97, 0xe5, 0xc6, 0x33, 0xaf, 0x82, 0x94, 0xe5,
    0xbd, 0x8a, 0xc3, 0xa4, 0xf7, 0x62, 0x4c, 0xa2, 0x62, 0x2d, 0xc7, 0x79, 0x3e, 0xd6, 0xbd, 0x72};

inline constexpr std::chrono::milliseconds kManifestTimeout{20'000};  // manifests and release notes
inline constexpr std::chrono::milliseconds kArtefactTimeout{300'000};
// The largest manifest or release notes taken; more is a read failure.
inline constexpr std::uint64_t kMaxManifestBytes = std::uint64_t{16} << 20;
// The largest artefact taken when its manifest row gives no size.
inline constexpr std::uint64_t kMaxArtefactBytes = std::uint64_t{512} << 20;

struct UpdateVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  friend auto operator<=>(const UpdateVersion&, const UpdateVersion&) = default;
};

// "1.4.2".
std::string version_text(const UpdateVersion& v);

// The file steps of putting a verified artefact in place; tests make them fail.
class StagingSteps {
 public:
  virtual ~StagingSteps() = default;
  // Makes the open staged file rwxr-xr-x; an error text on failure.
  virtual std::expected<void, std::string> make_executable(int fd);
  // Moves the staged file over the executable; an error text on failure.
  virtual std::expected<void, std::string> swap(const std::filesystem::path& staged,
                                                const std::filesystem::path& exe);
};

struct UpdateConfig {
  // "https://HOST[:PORT]" with no path (a lone trailing "/" is allowed).
  std::string base_url = kShippedUpdateUrl;
  // Certificate authorities: PEM text, or a PEM file; with neither, the system's store.
  std::string ca_pem;
  std::string ca_file;
  std::array<std::uint8_t, 32> signing_key = kShippedUpdateSigningKey;
  // The version this program runs: nothing older or equal is installed.
  UpdateVersion running;
  std::chrono::milliseconds manifest_timeout = kManifestTimeout;
  std::chrono::milliseconds artefact_timeout = kArtefactTimeout;
  std::uint64_t max_artefact_bytes = kMaxArtefactBytes;
  // The running executable's path (current_exe_path in the program).
  std::function<std::expected<std::filesystem::path, std::string>()> exe_path;
  std::shared_ptr<StagingSteps> staging = std::make_shared<StagingSteps>();
};

// The settings the program is built with.
UpdateConfig shipped_update_config();

}  // namespace qorvat::network
