#pragma once
// Where the device vault lives and what it is made of: the device id, the
// 43-character file token naming its files, the primary and mirror block
// files, the per-install secret beside the primary, and the block file open
// that sizes a new file.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/file_system.hpp"
#include "base/secret.hpp"
#include "belmistrad/block_device.hpp"
#include "yelb/error.hpp"

namespace yelb {

using DeviceIdBytes = std::array<std::uint8_t, 32>;

// A new block file is sized to this many bytes (4,352 blocks) at once.
inline constexpr std::uint64_t kNewFileBytes = 17'825'792;

// The cached device id, else BLAKE3 of the device identity text (cached).
std::optional<DeviceIdBytes> cached_device_id();
void set_cached_device_id(const DeviceIdBytes& id);

// base64url (unpadded) of derive_key(app + "-device vault path-v1", device id).
std::string vault_path_token(std::string_view app, const DeviceIdBytes& device_id);

// True for the names of vault files of any device: the token form followed by
// ".qxd", ".shadow.qxd" or ".secret".
bool is_vault_file_name(std::string_view name);

struct VaultPaths {
  std::filesystem::path primary_dir;              // config folder + "qorvat"
  std::filesystem::path mirror_dir;
  std::optional<std::filesystem::path> data_dir;  // data folder + "qorvat"
  std::filesystem::path primary_file;
  std::filesystem::path mirror_file;
  std::filesystem::path secret_file;              // beside the primary file
  std::string token;
};

// The folders and files from XDG_CONFIG_HOME / XDG_DATA_HOME (when absolute)
// or HOME; an Io error "config directory not found" without either.
std::expected<VaultPaths, YelbError> vault_paths(std::string_view token);

// Opens (creating it 0600) and sizes a block file; an unaligned file longer
// than a new one is not a vault. The file is locked for the device's life: a
// file another open holds fails with a Busy error naming it.
belmistrad::VaultResult<std::unique_ptr<belmistrad::BlockDevice>> open_block_device(
    const std::filesystem::path& path);

// The two files of a vault, each locked for its device's life. The mirror is
// left out (and `mirror_problem` says why) when it cannot serve as a second
// copy: it cannot be opened for writing, it is the primary itself through a
// link, or its length cannot be mended. A mirror whose length is off a whole
// number of blocks is cut back to one, so the heal can rebuild it. A
// primary that cannot be opened for writing is left out the same way (and
// `primary_problem` says why) while the mirror file can be; a primary whose
// length is off a whole number of blocks is cut back while the mirror file
// is there to heal it (`primary_cut`).
struct VaultFiles {
  std::unique_ptr<belmistrad::BlockDevice> primary;
  std::unique_ptr<belmistrad::BlockDevice> mirror;
  std::optional<std::string> mirror_problem;
  std::optional<std::string> primary_problem;
  bool primary_cut = false;
  // The whole blocks each file held before a short one was grown to a new
  // file's size (a file cut short keeps its cut here for the heal to see);
  // none from an opener that does not grow files.
  std::optional<std::uint64_t> primary_found_blocks;
  std::optional<std::uint64_t> mirror_found_blocks;
};
// Fails when neither file can be opened (with the primary's error), and
// with an InUse error naming the vault when another open holds either file.
std::expected<VaultFiles, YelbError> open_vault_files(const VaultPaths& paths);

// Whether a 4096-byte block carries a valid seal.
bool has_valid_seal(const belmistrad::Block& block);

// The install secret in `file`, created once (32 random bytes, 0600) when it
// does not exist yet. A file of another length is an error, never replaced.
std::expected<base::Secret<32>, YelbError> load_install_secret(
    const std::filesystem::path& file, base::FileSystem& files = base::posix_file_system());

// Raised by a failed or lossy open; never cleared within a run.
bool vault_trouble();
void raise_vault_trouble();

}  // namespace yelb
