#include "yelb/vault_open.hpp"

#include <algorithm>
#include <functional>
#include <utility>
#include <variant>

#include "base/format.hpp"
#include "belmistrad/bootstrap.hpp"
#include "belmistrad/heal.hpp"
#include "logging/library_log.hpp"
#include "yelb_log.hpp"
#include "yelb/storage_thread.hpp"

namespace yelb {
namespace fs = std::filesystem;
namespace {

using belmistrad::BlockDevice;
using belmistrad::Mirror;
using belmistrad::Vault;
using belmistrad::VaultError;
using belmistrad::VaultErrorKind;
using logging::LibraryLevel;


YelbError engine_error(const VaultError& e) { return YelbError::vault(e.message()); }

// How the first open of the files went, for the repair open that may follow.
struct PairState {
  bool first = true;          // log and heal
  bool diverged = false;      // the heal copied blocks
  bool mirror_only = false;   // the primary is behind and could not be healed
  // Why the primary could not be opened or read, the mirror file serving alone.
  std::optional<std::string> primary_refused;
  bool mirrored = false;      // the first open had both files
  // What the engine told it mended, over every open of the files here.
  std::shared_ptr<RepairTally> repairs = std::make_shared<RepairTally>();
  InUseRetry retry;  // for the first open of the files
  // Whether a file found lost or behind is rebuilt while the vault serves;
  // the file to rebuild then, with its device.
  bool rebuild_later = false;
  std::unique_ptr<BlockDevice> rebuild;
  belmistrad::VaultFile rebuild_file = belmistrad::VaultFile::secondary;
  std::optional<std::uint64_t> rebuild_found;  // its length when found
};

// The mirror over the vault's files, healed on the first open. Without a
// usable mirror file the vault runs from the primary alone, degraded. A
// primary that is behind the mirror file and could not be brought up to it
// never serves: the vault then runs from the mirror file alone, so nothing
// is committed on top of the older state.
// Opens both files of a vault.
using FilesOpener = std::function<std::expected<VaultFiles, YelbError>(const VaultPaths&)>;

// Opens the files, trying again while another process holds them and the
// retry's time lasts.
std::expected<VaultFiles, YelbError> open_files_patiently(const VaultPaths& p,
                                                          const FilesOpener& open_files,
                                                          const InUseRetry& retry) {
  auto files = open_files(p);
  if (files || files.error().kind != YelbError::Kind::InUse || !retry.clock ||
      retry.wait.count() <= 0) {
    return files;
  }
  yelb_log(LibraryLevel::warn,
           base::format("yelb: the vault {} is held by another process \xE2\x80\x94 trying again "
                        "for up to {} ms (a process just stopped may not have let go of it yet)",
                        p.token, retry.wait.count()));
  const auto until = retry.clock->monotonic_now() + retry.wait;
  const auto every = std::max(retry.every, std::chrono::milliseconds(1));
  while (retry.clock->monotonic_now() < until) {
    retry.clock->sleep_for(every);
    files = open_files(p);
    if (files || files.error().kind != YelbError::Kind::InUse) return files;
  }
  return files;
}

// The lengths the files had before the opener grew them, when it told both.
std::optional<belmistrad::FoundLengths> found_lengths(const VaultFiles& files) {
  if (!files.primary_found_blocks || !files.mirror_found_blocks) return std::nullopt;
  return belmistrad::FoundLengths{*files.primary_found_blocks, *files.mirror_found_blocks};
}

std::expected<Mirror, YelbError> open_pair(const VaultPaths& p, const FilesOpener& open_files,
                                           PairState& state) {
  auto files = state.first ? open_files_patiently(p, open_files, state.retry) : open_files(p);
  if (!files) return std::unexpected(files.error());
  const bool first = std::exchange(state.first, false);
  if (files->primary_problem) {
    Mirror alone(std::move(files->mirror), nullptr);
    alone.set_sink(std::make_unique<LogEventSink>(state.repairs));
    if (first) {
      yelb_log(LibraryLevel::warn,
               base::format("yelb: primary vault file {} refused ({}) \xE2\x80\x94 running from "
                            "the mirror file alone; the primary is rebuilt at an open that can "
                            "write it",
                            p.primary_file.string(), *files->primary_problem));
    }
    alone.run_alone();
    state.repairs->serving_alone(belmistrad::VaultFile::secondary);
    state.primary_refused = files->primary_problem;
    return alone;
  }
  if (first && files->primary_cut) {
    yelb_log(LibraryLevel::warn,
             base::format("yelb: primary vault file {} was not a whole number of blocks "
                          "\xE2\x80\x94 cut back to one; the mirror file heals it",
                          p.primary_file.string()));
  }
  if (files->mirror_problem) {
    Mirror alone(std::move(files->primary), nullptr);
    alone.set_sink(std::make_unique<LogEventSink>(state.repairs));
    if (first) {
      yelb_log(LibraryLevel::warn,
               base::format("yelb: mirror file {} refused ({}) \xE2\x80\x94 running from the "
                            "primary alone; it is rebuilt at an open that can write it",
                            p.mirror_file.string(), *files->mirror_problem));
    }
    alone.degrade();
    return alone;
  }
  if (first && state.rebuild_later) {
    auto direction = belmistrad::divergence(*files->primary, *files->mirror, found_lengths(*files));
    const bool to_primary =
        direction && *direction == belmistrad::HealDirection::secondary_to_primary;
    // Only a newer file that holds a vault serves alone; two blank files
    // are formatted together.
    auto source = direction && *direction != belmistrad::HealDirection::none
                      ? belmistrad::probe_device(to_primary ? *files->mirror : *files->primary)
                      : belmistrad::VaultResult<belmistrad::ProbeResult>{};
    if (direction && *direction != belmistrad::HealDirection::none && source && source->found) {
      // The vault serves from the newer file alone while the storage thread
      // rebuilds the other.
      state.rebuild_file = to_primary ? belmistrad::VaultFile::primary
                                      : belmistrad::VaultFile::secondary;
      state.rebuild_found = to_primary ? files->primary_found_blocks : files->mirror_found_blocks;
      state.rebuild = std::move(to_primary ? files->primary : files->mirror);
      state.diverged = true;
      yelb_log(LibraryLevel::info,
               base::format("yelb: the {} vault file is behind the other \xE2\x80\x94 serving "
                            "from the {} while it is rebuilt",
                            to_primary ? "primary" : "mirror",
                            to_primary ? "mirror file" : "primary"));
      Mirror alone(std::move(to_primary ? files->mirror : files->primary), nullptr);
      alone.set_sink(std::make_unique<LogEventSink>(state.repairs));
      alone.run_alone();
      return alone;
    }
  }
  if (first) {
    LogEventSink progress(state.repairs);
    const belmistrad::HealOutcome heal =
        belmistrad::heal_mirror(*files->primary, *files->mirror, &progress, found_lengths(*files));
    if (auto line = heal.log_line()) {
      yelb_log(heal.error ? LibraryLevel::warn : LibraryLevel::info, *line);
      state.diverged = !heal.error;
    }
    if (heal.error && heal.direction == belmistrad::HealDirection::secondary_to_primary) {
      yelb_log(LibraryLevel::warn,
               "yelb: the primary file is behind the mirror file and could not be healed "
               "\xE2\x80\x94 running from the mirror file alone");
      state.mirror_only = true;
    }
  }
  if (state.mirror_only && files->mirror) {
    Mirror alone(std::move(files->mirror), nullptr);
    alone.set_sink(std::make_unique<LogEventSink>(state.repairs));
    // A primary that could not be read was told of in its own line.
    if (state.primary_refused) {
      alone.run_alone();
    } else {
      alone.degrade();
    }
    // The one device here is the mirror file, whatever the mirror's event said.
    state.repairs->serving_alone(belmistrad::VaultFile::secondary);
    return alone;
  }
  state.mirrored = !state.mirror_only && files->primary && files->mirror;
  Mirror mirror(std::move(files->primary), std::move(files->mirror));
  mirror.set_sink(std::make_unique<LogEventSink>(state.repairs));
  return mirror;
}

// Blocks the blank-file scan reads in one transfer.
constexpr std::uint64_t kScanRun = 256;

// Whether a block may hold data: sealed, and no spine or root record (which
// is all a format cut off leaves).
bool may_hold_data(const belmistrad::Block& block) {
  return has_valid_seal(block) && !belmistrad::is_spine_or_root(block);
}

// Formats only files that hold no data: any other sealed block means a vault
// that lost its spines.
belmistrad::VaultResult<Vault> format_if_blank(Mirror mirror, std::int64_t now) {
  std::vector<belmistrad::Block> run(kScanRun);
  for (BlockDevice* device : {mirror.primary(), mirror.secondary()}) {
    if (!device) continue;
    for (std::uint64_t b = 0; b < device->length_blocks(); b += kScanRun) {
      const std::size_t n =
          static_cast<std::size_t>(std::min(kScanRun, device->length_blocks() - b));
      auto span = std::span<belmistrad::Block>(run).first(n);
      if (auto r = device->read_blocks_into(b, span); !r) return std::unexpected(r.error());
      for (const belmistrad::Block& block : span) {
        if (!may_hold_data(block)) continue;
        return std::unexpected(VaultError::corrupt(
            "sealed blocks exist but no spine bootstraps: real vault needing recovery "
            "\xE2\x80\x94 refusing to format"));
      }
    }
  }
  return Vault::format(std::move(mirror), now);
}

// Formats blank files, unless `refused` (why the primary could not serve):
// a mirror file alone holding no vault never becomes a new one, which the
// primary's data would meet at the next open.
belmistrad::VaultResult<Vault> open_or_format(Mirror mirror, std::int64_t now,
                                              belmistrad::RepairReport& report, IndexRead index,
                                              const std::optional<std::string>& refused) {
  auto opened = belmistrad::open_existing(std::move(mirror), &report,
                                          index == IndexRead::in_background
                                              ? belmistrad::OpenMode::deferred
                                              : belmistrad::OpenMode::ordinary);
  if (!opened) return std::unexpected(opened.error());
  if (auto* v = std::get_if<Vault>(&*opened)) return std::move(*v);
  if (refused) {
    return std::unexpected(VaultError::io(base::format(
        "primary vault file refused ({}) and the mirror file holds no vault", *refused)));
  }
  return format_if_blank(std::move(std::get<Mirror>(*opened)), now);
}

void log_pruned(const belmistrad::RepairReport& report) {
  for (const auto& d : report.dangling) {
    yelb_log(LibraryLevel::warn,
             base::format("yelb: pruned dangling \xE2\x80\x94 lba {} hash {} key {} route {}: {}", d.pos,
                          belmistrad::short_hex(d.seal),
                          d.key ? belmistrad::short_hex(*d.key) : std::string("?"),
                          belmistrad::short_hex(d.route), d.message));
  }
  for (const auto& s : report.stale) {
    yelb_log(LibraryLevel::info,
             base::format("yelb: unlinked stale \xE2\x80\x94 lba {} hash {} route {} (fast-deleted, no "
                          "data behind it)",
                          s.pos, belmistrad::short_hex(s.seal), belmistrad::short_hex(s.route)));
  }
}

void log_repair(const belmistrad::RepairReport& report) {
  yelb_log(LibraryLevel::warn,
           base::format("yelb: repair open succeeded \xE2\x80\x94 {} stale pointer(s) unlinked, {} "
                        "dangling pointer(s) pruned (those values are LOST)",
                        report.stale.size(), report.dangling.size()));
  log_pruned(report);
}

// What any open lost: nothing the program writes is ever blank on both files,
// so even an ordinary open that unlinked pointers to blank blocks lost data.
void log_losses(const belmistrad::RepairReport& report) {
  if (report.values_lost != 0) {
    yelb_log(LibraryLevel::warn,
             base::format("yelb: {} value(s) LOST at open \xE2\x80\x94 their blocks are damaged or "
                          "blank on both vault files",
                          report.values_lost));
  }
  if (report.root_rebuilt) {
    yelb_log(LibraryLevel::warn,
             "yelb: root record damaged on both vault files \xE2\x80\x94 written again from its "
             "spine ring");
  }
  if (report.root_mended) {
    yelb_log(LibraryLevel::warn,
             "yelb: root record damaged on one vault file \xE2\x80\x94 written again from the "
             "other");
  }
  if (report.newer_spine_lost) {
    yelb_log(LibraryLevel::warn,
             "yelb: the last commit may be LOST \xE2\x80\x94 the spine slot after the newest one "
             "is damaged on both vault files");
  }
}

std::expected<OpenedVault, YelbError> open_engine(const VaultPaths& p, const FilesOpener& open_files,
                                                 IndexRead index, InUseRetry retry,
                                                 Rebuild rebuild) {
  std::error_code ec;
  fs::create_directories(p.primary_file.parent_path(), ec);
  if (ec) return std::unexpected(YelbError::io(ec.message()));
  // A mirror folder that cannot be made leaves the mirror file unopenable,
  // which the open reports as a degraded mirror.
  fs::create_directories(p.mirror_file.parent_path(), ec);
  PairState state;
  state.retry = retry;
  state.rebuild_later = rebuild == Rebuild::while_serving;
  auto pair = open_pair(p, open_files, state);
  if (!pair) return std::unexpected(pair.error());
  belmistrad::RepairReport report;
  auto vault = open_or_format(std::move(*pair), unix_time_secs(), report, index, state.primary_refused);
  if (state.rebuild) {
    if (!vault) {
      // The newer file alone does not open: the files are healed first and
      // the open decides on both, as it does without a rebuild to come.
      state.rebuild.reset();
      return open_engine(p, open_files, index, {}, Rebuild::before_open);
    }
    vault->restore_beside(std::move(state.rebuild), state.rebuild_file, state.rebuild_found);
  }
  // Every read of the open goes to the primary: one that fails leaves the
  // mirror file to serve alone, as a primary that cannot be opened does.
  if (!vault && vault.error().kind == VaultErrorKind::Io && state.mirrored) {
    yelb_log(LibraryLevel::warn,
             base::format("yelb: primary vault file {} could not be read ({}) \xE2\x80\x94 running "
                          "from the mirror file alone; the primary is rebuilt at an open that can "
                          "read it",
                          p.primary_file.string(), vault.error().message()));
    state.mirror_only = true;
    state.primary_refused = "it could not be read: " + vault.error().message();
    pair = open_pair(p, open_files, state);
    if (!pair) return std::unexpected(pair.error());
    report = {};
    vault = open_or_format(std::move(*pair), unix_time_secs(), report, index, state.primary_refused);
  }
  if (vault) {
    if (!report.stale.empty()) {
      yelb_log(LibraryLevel::warn,
               base::format("yelb: open unlinked {} pointer(s) to blocks blank on both vault files",
                            report.stale.size()));
      log_pruned(report);
    }
    log_losses(report);
    vault->set_one_sync_commits(true);
    return OpenedVault{std::move(*vault), report.values_lost, state.diverged, state.repairs};
  }

  const VaultError& refused = vault.error();
  if (refused.kind != VaultErrorKind::Corrupt && refused.kind != VaultErrorKind::SealVerification) {
    return std::unexpected(engine_error(refused));
  }
  yelb_log(LibraryLevel::warn,
           base::format("yelb: vault open refused ({}) \xE2\x80\x94 retrying with the pruning repair "
                        "open",
                        refused.message()));
  auto again = open_pair(p, open_files, state);
  if (!again) return std::unexpected(again.error());
  auto repaired = Vault::repair_open(std::move(*again), unix_time_secs());
  if (!repaired) return std::unexpected(engine_error(repaired.error()));
  log_repair(repaired->second);
  log_losses(repaired->second);
  repaired->first.set_one_sync_commits(true);
  return OpenedVault{std::move(repaired->first), repaired->second.values_lost, state.diverged,
                     state.repairs};
}

}  // namespace

void log_settled(const belmistrad::RepairReport& found) {
  if (found.stale.empty() && found.dangling.empty() && found.values_lost == 0) return;
  yelb_log(LibraryLevel::warn,
           base::format("yelb: reading the index after the open pruned {} pointer(s) to blocks "
                        "lost on both vault files",
                        found.stale.size() + found.dangling.size()));
  log_pruned(found);
  log_losses(found);
}

std::expected<OpenedVault, YelbError> open_vault_engine(const VaultPaths& p, IndexRead index,
                                                      InUseRetry retry, Rebuild rebuild) {
  return open_engine(p, open_vault_files, index, retry, rebuild);
}

std::expected<OpenedVault, YelbError> open_vault_engine(const VaultPaths& p, const BlockDeviceOpener& open_device,
                                                      IndexRead index, InUseRetry retry,
                                                      Rebuild rebuild) {
  return open_engine(p, [&open_device](const VaultPaths& paths) -> std::expected<VaultFiles, YelbError> {
    VaultFiles files;
    auto primary = open_device(paths.primary_file);
    if (!primary) return std::unexpected(engine_error(primary.error()));
    auto mirror = open_device(paths.mirror_file);
    if (!mirror) return std::unexpected(engine_error(mirror.error()));
    files.primary = std::move(*primary);
    files.mirror = std::move(*mirror);
    return files;
  }, index, retry, rebuild);
}

}  // namespace yelb
