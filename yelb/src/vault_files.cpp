/*
 * Derives a vault's file names, opens and locks the block files behind them, and loads the install
 * secret kept beside the primary. A device id and an app name give a token, vault_paths turns the
 * token into paths, and open_vault_files turns the paths into one or two locked, sized devices.
 * When one file cannot serve, the result carries a problem text and the other device, so the
 * caller chooses how to run degraded. The device id cache and the trouble flag are shared by the
 * whole process.
 */
#include "yelb/vault_files.hpp"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/atomic_file.hpp"
#include "base/encoding.hpp"
#include "base/format.hpp"
#include "belmistrad/sealed_block.hpp"
#include "pemv/device_id.hpp"
#include "primitives/blake3.hpp"
#include "primitives/random.hpp"
#include "yelb/contexts.hpp"

namespace yelb {
namespace fs = std::filesystem;
namespace {

// Every access to id goes through mu; an empty id means nothing has been read or set yet.
struct DeviceIdCache {
  std::mutex mu;
  std::optional<DeviceIdBytes> id;
};

DeviceIdCache& id_cache() {
  static DeviceIdCache c;
  return c;
}

std::atomic<bool>& trouble() {
  static std::atomic<bool> flag{false};
  return flag;
}

// An unset, empty or relative value gives nothing, so vault_paths falls back to the folder under
// HOME.
std::optional<fs::path> absolute_env(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return std::nullopt;
  fs::path p(v);
  if (!p.is_absolute()) return std::nullopt;
  return p;
}

std::optional<fs::path> home_joined(const char* rest) {
  const char* home = std::getenv("HOME");
  if (!home || !*home) return std::nullopt;
  return fs::path(home) / rest;
}

bool is_token(std::string_view t) {
  // 32 bytes in unpadded base64url take 43 characters: 256 bits at 6 bits each round up to 43.
  if (t.size() != 43) return false;
  for (char c : t) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

// The lock is not held while the id is read and hashed, so two threads may both do that work on
// first use; the second lock below settles which result counts.
std::optional<DeviceIdBytes> cached_device_id() {
  {
    std::lock_guard lock(id_cache().mu);
    if (id_cache().id) return id_cache().id;
  }
  const base::Bytes text = pemv::read_device_id();
  const auto hash = primitives::blake3(text);
  DeviceIdBytes id;
  std::memcpy(id.data(), hash.data(), id.size());
  std::lock_guard lock(id_cache().mu);
  // An id stored in the meantime, by another thread or by set_cached_device_id, wins over the one
  // just computed, so callers agree on one value.
  if (!id_cache().id) id_cache().id = id;
  return id_cache().id;
}

// Replaces whatever is cached, unlike cached_device_id. Tokens already derived from the earlier id
// do not change with it.
void set_cached_device_id(const DeviceIdBytes& id) {
  std::lock_guard lock(id_cache().mu);
  id_cache().id = id;
}

std::string vault_path_token(std::string_view app, const DeviceIdBytes& device_id) {
  const EntryKey key = derive_entry_key(context_text(app, kVaultPathTail), device_id);
  return base::base64url_encode(key);
}

bool is_vault_file_name(std::string_view name) {
  for (std::string_view suffix : {".shadow.qxd", ".qxd", ".secret"}) {
    // The exact length makes the suffix order irrelevant: a shadow name has 43 + 11 = 54
    // characters, while a plain .qxd name must have 47.
    if (name.size() == 43 + suffix.size() && name.ends_with(suffix) && is_token(name.substr(0, 43))) {
      return true;
    }
  }
  return false;
}

// Only computes paths and creates nothing. A missing config folder is an error; a missing data
// folder just moves the mirror.
std::expected<VaultPaths, YelbError> vault_paths(std::string_view token) {
  auto config = absolute_env("XDG_CONFIG_HOME");
  if (!config) config = home_joined(".config");
  if (!config) return std::unexpected(YelbError::io("config directory not found"));
  auto data = absolute_env("XDG_DATA_HOME");
  if (!data) data = home_joined(".local/share");

  VaultPaths p;
  p.token = std::string(token);
  p.primary_dir = *config / "qorvat";
  if (data) p.data_dir = *data / "qorvat";
  // Without a data folder and with config at /c, the primary folder is /c/qorvat and the mirror
  // folder /c/qorvat/qorvat.
  p.mirror_dir = p.data_dir ? *p.data_dir : p.primary_dir / "qorvat";
  p.primary_file = p.primary_dir / (p.token + ".qxd");
  // Config and data may name the same folder, where both files would otherwise get one name. Only
  // the path text is compared; folders joined by a link are caught by same_file at open.
  p.mirror_file = p.mirror_dir == p.primary_dir ? p.primary_dir / (p.token + ".shadow.qxd")
                                                 : p.mirror_dir / (p.token + ".qxd");
  p.secret_file = p.primary_dir / (p.token + ".secret");
  return p;
}

namespace {

using belmistrad::PosixBlockFile;
using belmistrad::VaultError;

// Opens and locks a block file without judging its length.
belmistrad::VaultResult<std::unique_ptr<PosixBlockFile>> open_locked(const fs::path& path) {
  auto file = PosixBlockFile::open(path, PosixBlockFile::Create::if_missing);
  if (!file) return std::unexpected(VaultError::io(file.error()));
  auto locked = (*file)->try_lock();
  if (!locked) return std::unexpected(VaultError::io(locked.error()));
  // Busy stays distinct from Io because callers turn it into an in-use error, which the vault open
  // may retry, instead of falling back to one file.
  if (!*locked) return std::unexpected(VaultError::busy(path.string()));
  return std::move(*file);
}

// Grows a short file to the size of a new one and syncs; an unaligned length
// is refused unless `cut_unaligned`, which cuts it back to whole blocks.
// `found_blocks`, when given, hears the whole blocks the file held before.
belmistrad::VaultResult<std::unique_ptr<belmistrad::BlockDevice>> size_device(
    std::unique_ptr<PosixBlockFile> file, bool cut_unaligned,
    std::optional<std::uint64_t>* found_blocks = nullptr) {
  auto len = file->length();
  if (!len) return std::unexpected(VaultError::io(len.error()));
  // Taken before any growth and rounded down: with 4096-byte blocks, a file of 10000 bytes counts
  // as 2.
  if (found_blocks) *found_blocks = *len / belmistrad::kBlockSize;
  // Tested before alignment, so a short file is grown even when its length is uneven; an empty one
  // takes this path too.
  if (*len < kNewFileBytes) {
    if (auto r = file->set_length(kNewFileBytes); !r) return std::unexpected(VaultError::io(r.error()));
  } else if (*len % belmistrad::kBlockSize != 0) {
    if (!cut_unaligned) {
      return std::unexpected(VaultError::corrupt(base::format(
          "file length {} is not 4KB-aligned \xE2\x80\x94 not a belmistrad device", *len)));
    }
    const std::uint64_t whole = *len - *len % belmistrad::kBlockSize;
    if (auto r = file->set_length(whole); !r) return std::unexpected(VaultError::io(r.error()));
  }
  if (auto r = file->sync(); !r) return std::unexpected(VaultError::io(r.error()));
  return belmistrad::BlockDevice::open(std::move(file));
}

YelbError vault_in_use(const VaultPaths& paths, const VaultError& e) {
  return YelbError::in_use(base::format(
      "the vault {} is open in another process ({}) \xE2\x80\x94 one writer per vault",
      paths.token, e.text));
}

}  // namespace

belmistrad::VaultResult<std::unique_ptr<belmistrad::BlockDevice>> open_block_device(
    const fs::path& path) {
  auto file = open_locked(path);
  if (!file) return std::unexpected(file.error());
  return size_device(std::move(*file), false);
}

namespace {

// The mirror file by itself, when the primary cannot serve (`problem`
// says why); without a mirror file that can, the primary's `refusal`.
std::expected<VaultFiles, YelbError> mirror_alone(const VaultPaths& paths, std::string problem,
                                                  YelbError refusal) {
  auto mirror = open_locked(paths.mirror_file);
  if (!mirror) {
    // A busy mirror outranks the primary's refusal, since another process holding it may let go
    // soon.
    if (mirror.error().kind == belmistrad::VaultErrorKind::Busy) {
      return std::unexpected(vault_in_use(paths, mirror.error()));
    }
    return std::unexpected(std::move(refusal));
  }
  auto sized = size_device(std::move(*mirror), true);
  // The mirror's own error is dropped here; the caller hears why the primary was refused.
  if (!sized) return std::unexpected(std::move(refusal));
  VaultFiles out;
  out.mirror = std::move(*sized);
  out.primary_problem = std::move(problem);
  return out;
}

}  // namespace

std::expected<VaultFiles, YelbError> open_vault_files(const VaultPaths& paths) {
  VaultFiles out;
  auto primary = open_locked(paths.primary_file);
  if (!primary) {
    if (primary.error().kind == belmistrad::VaultErrorKind::Busy) {
      return std::unexpected(vault_in_use(paths, primary.error()));
    }
    return mirror_alone(paths,
                        base::format("it cannot be opened for writing: {}", primary.error().text),
                        YelbError::vault(primary.error().message()));
  }
  // Checked before the mirror path is opened: through a link both copies would be one file, and
  // damage to it would hit both.
  auto linked = (*primary)->same_file(paths.mirror_file);
  if (!linked) return std::unexpected(YelbError::io(linked.error()));
  // A primary off a whole number of blocks is cut back to one, as the mirror
  // file is, only while the mirror file is there to heal it.
  auto length = (*primary)->length();
  if (!length) return std::unexpected(YelbError::io(length.error()));
  // A primary shorter than a new file is left out, because size_device grows it and cuts nothing.
  const bool unaligned = *length >= kNewFileBytes && *length % belmistrad::kBlockSize != 0;
  std::unique_ptr<PosixBlockFile> mirror_file;
  if (unaligned && !*linked) {
    auto m = open_locked(paths.mirror_file);
    // Any other failure leaves mirror_file null, so size_device below refuses the uneven primary
    // and the open fails.
    if (!m && m.error().kind == belmistrad::VaultErrorKind::Busy) {
      return std::unexpected(vault_in_use(paths, m.error()));
    }
    if (m) mirror_file = std::move(*m);
  }
  auto device = size_device(std::move(*primary), mirror_file != nullptr, &out.primary_found_blocks);
  if (!device) return std::unexpected(YelbError::vault(device.error().message()));
  out.primary = std::move(*device);
  // Must come before mirror_file is moved from below, or it would read as null.
  out.primary_cut = unaligned && mirror_file;
  if (*linked) {
    out.mirror_problem = "it is a link to the primary file";
    return out;
  }
  auto mirror = mirror_file ? belmistrad::VaultResult<std::unique_ptr<PosixBlockFile>>(std::move(mirror_file))
                            : open_locked(paths.mirror_file);
  if (!mirror) {
    if (mirror.error().kind == belmistrad::VaultErrorKind::Busy) {
      return std::unexpected(vault_in_use(paths, mirror.error()));
    }
    // From here a mirror failure other than busy no longer fails the open: the primary is returned
    // with the reason beside it.
    out.mirror_problem = base::format("it cannot be opened for writing: {}", mirror.error().text);
    return out;
  }
  auto sized = size_device(std::move(*mirror), true, &out.mirror_found_blocks);
  if (!sized) {
    out.mirror_problem = sized.error().message();
    return out;
  }
  out.mirror = std::move(*sized);
  return out;
}

// The scan before a format relies on this: a block without a valid seal does not count as data.
bool has_valid_seal(const belmistrad::Block& block) {
  return belmistrad::seal_of_block(block).has_value();
}

std::expected<base::Secret<32>, YelbError> load_install_secret(const fs::path& file, base::FileSystem& files) {
  auto dir = files.open_folder(file.parent_path());
  if (!dir) return std::unexpected(YelbError::io(dir.error().message()));
  const std::string name = file.filename().string();
  auto fd = files.open_read(dir->get(), name, base::Access::any);
  // Only a missing file leads to a new secret. Any other open error fails the load, so an existing
  // but unreadable secret is not replaced.
  if (!fd && fd.error().kind == base::FileErrorKind::not_found) {
    // Written whole under a temporary name, then named without replacing: a second
    // opener that wins the race keeps its secret and this one reads it.
    base::Secret<32> fresh = primitives::random_secret<32>();
    const std::string temp_prefix = name + ".tmp-";
    auto written = base::write_file_atomically(files, dir->get(), name, fresh.span(), {.temp_prefix = temp_prefix},
                                               base::Existing::keep);
    // Exists means another opener named its secret first, which is no failure here.
    if (!written && written.error().kind != base::FileErrorKind::exists) {
      return std::unexpected(YelbError::io(written.error().message()));
    }
    // Winner and loser both read the named file back, so they hand out the same bytes and pass the
    // same length check.
    fd = files.open_read(dir->get(), name, base::Access::any);
  }
  if (!fd) return std::unexpected(YelbError::io(fd.error().message()));
  // One byte more than a secret, to tell a longer file from a whole one.
  base::Secret<33> buf;
  auto got = files.read(fd->get(), buf.span());
  // A 40-byte file fills all 33 bytes and is refused, as is one of 10 bytes.
  if (!got || *got != 32) {
    return std::unexpected(YelbError::io(base::format("install secret {} is damaged (not 32 bytes)", name)));
  }
  // Values get sealed under this secret as soon as it is handed out, so its name must
  // outlive a power loss first: a folder that cannot sync fails the load.
  if (auto synced = files.sync_folder(dir->get()); !synced) {
    return std::unexpected(YelbError::io(synced.error().message()));
  }
  return base::Secret<32>(buf.span().first<32>());
}

// The flag starts false and covers the whole process, not one vault; nothing here lowers it once
// raised.
bool vault_trouble() { return trouble().load(); }
void raise_vault_trouble() { trouble().store(true); }

}  // namespace yelb
