/*
 * Turns spool files left on disk by an earlier run back into open spools. The search touches only
 * the files and returns its finds by value, so it can run on the spool writer; taking them in
 * changes the application's tables and belongs to the tick, with the found-spools channel between
 * the two. Partial spools are asked for their missing slots, and whole ones go straight to
 * landing. A batch taken in without a fleet key or live session is dropped, and its files stay.
 */
#include "qorvat/app/pigeons/spool_resume.hpp"

#include <algorithm>
#include <system_error>

#include "base/secret.hpp"
#include "base/utf8.hpp"
#include "logging/log.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/fleet/fleet_spawners.hpp"
#include "qorvat/app/pigeons/pigeon_landing.hpp"
#include "qorvat/app/pigeons/pigeon_spool.hpp"

namespace qorvat::app::sync {
namespace {

namespace fs = std::filesystem;
using logging::LogValue;

std::string spool_label(const std::string& name) { return name.empty() ? std::string("a nameless spool") : name; }

std::optional<FoundSpool> found_at(const fs::path& path) {
  const std::string file = path.filename().string();
  // A name that is not valid UTF-8 changes in the conversion and is refused before the file is
  // opened.
  if (base::utf8_lossy(file) != file || !file.starts_with("pigeon-") || !file.ends_with(".spool")) return std::nullopt;
  auto decoded = storage::decode_spool_register(path);
  if (!decoded || !*decoded || !(*decoded)->reg.from) return std::nullopt;
  // Only the file its hash names is that pigeon's spool.
  if (file != pigeon_spool_name((*decoded)->reg.hash)) return std::nullopt;
  FoundSpool found{std::move(**decoded), path, 0, {}};
  if (auto missing = storage::missing_spool_slots(found.spool.file.get(), found.spool.layout)) {
    found.missing = std::move(*missing);
    // `missing` holds true for an empty slot: false, true, false counts as 2 held.
    found.filled = static_cast<std::uint32_t>(std::ranges::count(found.missing, false));
  }
  return found;
}

}  // namespace

// A folder that cannot be opened gives an empty list, and an error partway ends the walk with what
// was found so far.
std::vector<FoundSpool> find_earlier_spools(const fs::path& folder) {
  std::vector<FoundSpool> out;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return out;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (std::optional<FoundSpool> found = found_at(it->path())) out.push_back(std::move(*found));
  }
  return out;
}

void take_found_spools(AppState& app) {
  if (!app.worker_channels) return;
  while (auto finds = app.worker_channels->found_spools.rx.try_recv()) {
    if (finds->empty()) continue;
    const std::optional<base::Secret<32>> fleet_key = load_fleet_key(app);
    if (!fleet_key || !app.live_session) {
      logging::info("PIGEON: {} spool(s) of an earlier run found after our session ended \u2014 not resumed",
                    {LogValue::of_unsigned(finds->size())});
      continue;
    }
    PigeonHash key{};
    std::copy(fleet_key->span().begin(), fleet_key->span().end(), key.begin());
    std::vector<std::pair<PigeonHash, std::vector<bool>>> partial;
    std::vector<PigeonHash> whole;
    for (FoundSpool& f : *finds) {
      // Hash and sender are copied out first, because the register is moved into the table below.
      const PigeonHash hash = f.spool.reg.hash;
      if (app.pigeon_spools.contains(hash)) continue;  // opened again since: that opening holds it
      const DeviceKey from = *f.spool.reg.from;
      const storage::SpoolCounts counts =
          storage::record_open_spool(app.pigeon_spools, hash, std::move(f.spool.reg), std::move(f.spool.layout),
                                     std::move(f.spool.file), std::move(f.path), key, from, f.filled, app.clock());
      if (counts.filled < counts.total) {
        partial.emplace_back(hash, std::move(f.missing));
      } else {
        whole.push_back(hash);
      }
    }
    base::wipe(key);
    const base::Clock::Monotonic now = app.clock().monotonic_now();
    // Runs after the whole batch is recorded, and reads name and counts from the table, since the
    // finds were moved from.
    for (const auto& [hash, missing] : partial) {
      const PigeonSpool& s = app.pigeon_spools.at(hash);
      logging::info("PIGEON: resumed {} from a previous session \u2014 {} of {} held, asking {} for the rest",
                    {LogValue::of_text(spool_label(s.reg.name)), LogValue::of_unsigned(s.filled),
                     LogValue::of_unsigned(spool_slot_count(s)), LogValue::of_text(pigeon_short(s.second))});
      app.pigeon_progress.insert_or_assign(
          hash, PigeonProgress{s.reg.name, now, s.second, s.filled, spool_slot_count(s)});
      send_pigeon_want(app, hash, missing);
    }
    // A spool that was whole when an earlier landing failed lands now.
    for (const PigeonHash& hash : whole) land_pigeon(app, hash, true);
  }
}

}  // namespace qorvat::app::sync
