#include "yelb/vault_files.hpp"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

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

std::string errno_text(int code) {
  return base::format("{} (os error {})", std::strerror(code), code);
}

bool is_token(std::string_view t) {
  if (t.size() != 43) return false;
  for (char c : t) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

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
  if (!id_cache().id) id_cache().id = id;
  return id_cache().id;
}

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
    if (name.size() == 43 + suffix.size() && name.ends_with(suffix) && is_token(name.substr(0, 43))) {
      return true;
    }
  }
  return false;
}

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
  p.mirror_dir = p.data_dir ? *p.data_dir : p.primary_dir / "qorvat";
  p.primary_file = p.primary_dir / (p.token + ".qxd");
  p.mirror_file = p.mirror_dir == p.primary_dir ? p.primary_dir / (p.token + ".shadow.qxd")
                                                 : p.mirror_dir / (p.token + ".qxd");
  p.secret_file = p.primary_dir / (p.token + ".secret");
  return p;
}

belmistrad::VaultResult<std::unique_ptr<belmistrad::BlockDevice>> open_block_device(
    const fs::path& path) {
  using belmistrad::PosixBlockFile;
  using belmistrad::VaultError;
  {
    auto file = PosixBlockFile::open(path, PosixBlockFile::Create::if_missing);
    if (!file) return std::unexpected(VaultError::io(file.error()));
    auto len = (*file)->length();
    if (!len) return std::unexpected(VaultError::io(len.error()));
    if (*len < kNewFileBytes) {
      if (auto r = (*file)->set_length(kNewFileBytes); !r) return std::unexpected(VaultError::io(r.error()));
    }
    if (auto r = (*file)->sync(); !r) return std::unexpected(VaultError::io(r.error()));
  }
  auto file = PosixBlockFile::open(path, PosixBlockFile::Create::no);
  if (!file) return std::unexpected(VaultError::io(file.error()));
  auto len = (*file)->length();
  if (!len) return std::unexpected(VaultError::io(len.error()));
  if (*len % belmistrad::kBlockSize != 0) {
    return std::unexpected(VaultError::corrupt(base::format(
        "file length {} is not 4KB-aligned \xE2\x80\x94 not a belmistrad device", *len)));
  }
  return belmistrad::BlockDevice::open(std::move(*file));
}

bool has_valid_seal(const belmistrad::Block& block) {
  return belmistrad::seal_of_block(block).has_value();
}

std::expected<base::Secret<32>, YelbError> load_install_secret(const fs::path& file) {
  auto read_existing = [&]() -> std::expected<base::Secret<32>, YelbError> {
    int fd;
    do {
      fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::unexpected(YelbError::io(errno_text(errno)));
    base::Secret<32> out;
    std::uint8_t extra = 0;
    std::size_t got = 0;
    while (got < 32) {
      ssize_t n = ::read(fd, out.data() + got, 32 - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    ssize_t more;
    do {
      more = ::read(fd, &extra, 1);
    } while (more < 0 && errno == EINTR);
    ::close(fd);
    if (got != 32 || more != 0) {
      return std::unexpected(YelbError::io(
          base::format("install secret {} is damaged (not 32 bytes)", file.filename().string())));
    }
    return out;
  };

  std::error_code ec;
  if (fs::exists(file, ec)) return read_existing();

  // Written whole under a temporary name, then linked into place: a second
  // opener that wins the race keeps its secret and this one reads it.
  base::Secret<32> fresh = primitives::random_secret<32>();
  std::array<std::uint8_t, 8> tag{};
  primitives::random_bytes(tag);
  const fs::path temp = file.string() + ".tmp-" + base::to_hex(tag);
  int fd;
  do {
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(YelbError::io(errno_text(errno)));
  std::size_t put = 0;
  int failure = 0;
  while (put < 32) {
    ssize_t n = ::write(fd, fresh.data() + put, 32 - put);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failure = n < 0 ? errno : EIO;
      break;
    }
    put += static_cast<std::size_t>(n);
  }
  if (!failure && ::fsync(fd) != 0) failure = errno;
  ::close(fd);
  if (!failure && ::link(temp.c_str(), file.c_str()) != 0 && errno != EEXIST) failure = errno;
  ::unlink(temp.c_str());
  if (failure) return std::unexpected(YelbError::io(errno_text(failure)));
  if (int dir = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
  return read_existing();
}

bool vault_trouble() { return trouble().load(); }
void raise_vault_trouble() { trouble().store(true); }

}  // namespace yelb
