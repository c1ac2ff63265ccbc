#include "yelb/process_vault.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "logging/log.hpp"
#include "yelb/census.hpp"
#include "yelb/contexts.hpp"
#include "yelb/storage_thread.hpp"
#include "yelb/vault_files.hpp"
#include "yelb/vault_open.hpp"

namespace yelb {
namespace {

// Set by a vault thread once it dropped its vault and so unlocked its files.
struct Closing {
  std::mutex mu;
  std::condition_variable cv;
  bool closed = false;
  void set() {
    {
      std::lock_guard lock(mu);
      closed = true;
    }
    cv.notify_all();
  }
  bool done() {
    std::lock_guard lock(mu);
    return closed;
  }
  // Waits for the close; a thread that some other sender keeps serving is
  // given up on after a while (the open then finds the files held).
  void wait() {
    std::unique_lock lock(mu);
    if (cv.wait_for(lock, std::chrono::seconds(10), [&] { return closed; })) return;
    closed = true;  // given up on: not waited for again
  }
};

// The handle the process shares out: when its last copy goes, the vault's
// thread is waited for until it has closed the files, so whoever opens them
// next (this process or another) finds them unlocked.
struct ClosingHandle {
  std::shared_ptr<DeviceVault> vault;
  std::shared_ptr<Closing> closing;
  ~ClosingHandle() {
    vault.reset();
    if (closing) closing->wait();
  }
};

struct Entry {
  std::string token;
  std::weak_ptr<DeviceVault> vault;
  std::shared_ptr<Closing> closing;
};

struct Registry {
  std::mutex mu;
  std::vector<Entry> entries;
};

Registry& registry() {
  static Registry r;
  return r;
}

void open_failed(const YelbError& e) {
  logging::log_record(logging::Level::info, "STORAGE: device vault open failed: {}",
                      {logging::LogValue::of_text(yelb_error_fmt(e))});
  raise_vault_trouble();
}

// Steps from the registry to a running storage thread; the registry lock is
// held throughout so no second handle is built for the same files.
std::expected<std::pair<std::shared_ptr<DeviceVault>, std::optional<VaultPaths>>, YelbError>
find_or_build(const DeviceIdBytes& id) {
  const std::string token = vault_path_token(kAppName, id);
  std::lock_guard lock(registry().mu);
  auto& entries = registry().entries;
  for (const Entry& e : entries) {
    if (e.token != token) continue;
    if (auto held = e.vault.lock()) return std::pair{held, std::optional<VaultPaths>{}};
  }
  // A handle of these files that was let go may still have its thread
  // closing them: the files are locked until it is done.
  for (const Entry& e : entries) {
    if (e.token == token && e.vault.expired()) e.closing->wait();
  }
  std::erase_if(entries, [](const Entry& e) { return e.vault.expired() && e.closing->done(); });
  auto paths = vault_paths(token);
  if (!paths) return std::unexpected(paths.error());
  // The program reads the index below its top while it serves: an open of a
  // large vault costs what its first lookups read.
  // A previous run of the program just killed may still hold the files. A
  // file found lost or behind is rebuilt while the vault serves.
  auto opened = open_vault_engine(*paths, IndexRead::in_background,
                                  InUseRetry{&base::system_clock(), kStartInUseWait},
                                  Rebuild::while_serving);
  if (!opened) return std::unexpected(opened.error());
  auto secret = load_install_secret(paths->secret_file);
  if (!secret) return std::unexpected(secret.error());
  auto closing = std::make_shared<Closing>();
  auto found_lost = std::make_shared<std::atomic<std::uint64_t>>(0);
  auto on_settled = [found_lost](std::uint64_t lost) {
    if (lost == 0) return;
    found_lost->fetch_add(lost);
    logging::log_record(logging::Level::info,
                        "STORAGE: device vault index read \xE2\x80\x94 {} value(s) lost to pruned "
                        "dangling pointers (identities in the yelb log lines above)",
                        {logging::LogValue::of_unsigned(lost)});
    raise_vault_trouble();
  };
  auto mailbox = start_vault_thread(engine_pass_vault(std::move(opened->vault), on_settled),
                                    [closing] { closing->set(); });
  if (!mailbox) return std::unexpected(YelbError::io(mailbox.error()));

  DeviceVaultOptions options;
  options.app_name = std::string(kAppName);
  options.device_id = id;
  options.values_lost = opened->values_lost;
  options.mirror_diverged = opened->mirror_diverged;
  options.found_lost = found_lost;
  options.repairs = opened->repairs;
  options.install_secret = *secret;
  auto holder = std::make_shared<ClosingHandle>();
  holder->vault = DeviceVault::create(std::move(*mailbox), std::move(options));
  holder->closing = closing;
  std::shared_ptr<DeviceVault> vault(holder, holder->vault.get());
  entries.push_back({token, vault, std::move(closing)});
  return std::pair{vault, std::optional<VaultPaths>(std::move(*paths))};
}

}  // namespace

std::shared_ptr<DeviceVault> open_device_vault() {
  const auto id = cached_device_id();
  if (!id) return nullptr;
  auto found = find_or_build(*id);
  if (!found) {
    open_failed(found.error());
    return nullptr;
  }
  auto& [vault, paths] = *found;
  if (!paths) return vault;  // found again: opened, checked and tidied already
  if (vault->values_lost() != 0) {
    logging::log_record(logging::Level::info,
                        "STORAGE: device vault opened via repair \xE2\x80\x94 {} value(s) lost to "
                        "pruned dangling pointers (identities in the yelb log lines above)",
                        {logging::LogValue::of_unsigned(vault->values_lost())});
    raise_vault_trouble();
  }
  run_census(*paths);
  return vault;
}

std::expected<base::Secret<32>, YelbError> process_install_secret() {
  const auto id = cached_device_id();
  if (!id) return std::unexpected(YelbError::io("no device id"));
  auto paths = vault_paths(vault_path_token(kAppName, *id));
  if (!paths) return std::unexpected(paths.error());
  std::error_code ec;
  std::filesystem::create_directories(paths->secret_file.parent_path(), ec);
  if (ec) return std::unexpected(YelbError::io(ec.message()));
  return load_install_secret(paths->secret_file);
}

}  // namespace yelb
