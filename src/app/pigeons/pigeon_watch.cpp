// Pigeon spools between runs and while they stall: the spools an earlier run
// left are resumed once, a spool that stopped moving is prodded every 20 s,
// eight times at most, then given up with a notice on the sibling's
// conversation (its file stays for the next run).

#include <chrono>
#include <filesystem>
#include <system_error>

#include "base/secret.hpp"
#include "base/utf8.hpp"
#include "logging/log.hpp"
#include "qorvat/conversation/row_kinds.hpp"
#include "qorvat/storage/spool.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/app/messaging/post_message.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/network_events/network_duties.hpp"
#include "qorvat/app/fleet/fleet_spawners.hpp"
#include "qorvat/app/pigeons/pigeon_landing.hpp"
#include "qorvat/app/pigeons/pigeon_spool.hpp"

namespace qorvat::app {
namespace {

namespace fs = std::filesystem;
using logging::LogValue;
using Monotonic = base::Clock::Monotonic;
using sync::PigeonHash;

constexpr auto kProdEvery = std::chrono::seconds(20);
constexpr std::uint8_t kProdsAtMost = 8;

std::string spool_label(const std::string& name) { return name.empty() ? std::string("a nameless spool") : name; }

// A spool file of an earlier run, registered as it lies on disk: its counts, or none.
std::optional<storage::SpoolCounts> register_spool_file(AppState& app, const fs::path& path,
                                                        const base::Secret<32>& fleet_key, PigeonHash& hash) {
  const std::string file = path.filename().string();
  if (base::utf8_lossy(file) != file || !file.starts_with("pigeon-") || !file.ends_with(".spool")) return std::nullopt;
  auto decoded = storage::decode_spool_register(path);
  if (!decoded || !*decoded || !(*decoded)->reg.from) return std::nullopt;
  storage::OpenSpool& spool = **decoded;
  hash = spool.reg.hash;
  // Only the file its hash names is that pigeon's spool.
  if (file != sync::pigeon_spool_name(hash) || app.pigeon_spools.contains(hash)) return std::nullopt;
  const sync::DeviceKey from = *spool.reg.from;
  PigeonHash key{};
  std::copy(fleet_key.span().begin(), fleet_key.span().end(), key.begin());
  storage::SpoolCounts counts = storage::track_open_spool(app.pigeon_spools, hash, std::move(spool.reg),
                                                          std::move(spool.layout), std::move(spool.file), path, key,
                                                          from, app.clock());
  base::wipe(key);
  return counts;
}

void resume_earlier_spools(AppState& app) {
  if (app.pigeon_resume_done) return;
  const std::optional<base::Secret<32>> fleet_key = sync::load_fleet_key(app);
  if (!fleet_key) return;
  app.pigeon_resume_done = true;
  const auto folder = sync::pigeon_spool_folder();
  if (!folder) return;
  std::error_code ec;
  fs::directory_iterator it(*folder, ec);
  if (ec) return;
  std::vector<PigeonHash> partial;
  std::vector<PigeonHash> whole;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    PigeonHash hash{};
    const std::optional<storage::SpoolCounts> counts = register_spool_file(app, it->path(), *fleet_key, hash);
    if (!counts) continue;
    (counts->filled < counts->total ? partial : whole).push_back(hash);
  }
  const Monotonic now = app.clock().monotonic_now();
  for (const PigeonHash& hash : partial) {
    const sync::PigeonSpool& s = app.pigeon_spools.at(hash);
    logging::info("PIGEON: resumed {} from a previous session \u2014 {} of {} held, asking {} for the rest",
                  {LogValue::of_text(spool_label(s.reg.name)), LogValue::of_unsigned(s.filled),
                   LogValue::of_unsigned(sync::spool_slot_count(s)), LogValue::of_text(sync::pigeon_short(s.second))});
    app.pigeon_progress.insert_or_assign(
        hash, sync::PigeonProgress{s.reg.name, now, s.second, s.filled, sync::spool_slot_count(s)});
    sync::send_pigeon_want(app, hash);
  }
  // A spool that was whole when an earlier landing failed lands now.
  for (const PigeonHash& hash : whole) sync::land_pigeon(app, hash);
}

struct GivenUp {
  std::string name;
  PigeonHash hash{};
  sync::DeviceKey from{};
};

void watch_stalled_spools(AppState& app, StatusCall& call) {
  const Monotonic now = app.clock().monotonic_now();
  std::vector<PigeonHash> prods;
  std::vector<GivenUp> given_up;
  for (auto& [hash, s] : app.pigeon_spools) {
    if (s.filled >= sync::spool_slot_count(s) || s.active > now ||
        std::chrono::duration_cast<std::chrono::seconds>(now - s.active) < kProdEvery) {
      continue;
    }
    s.active = now;
    if (s.stalls < 255) ++s.stalls;
    if (s.stalls <= kProdsAtMost) {
      prods.push_back(hash);
    } else {
      given_up.push_back(GivenUp{s.reg.name, hash, s.second});
    }
  }
  for (const GivenUp& g : given_up) app.pigeon_spools.erase(g.hash);  // its file stays
  for (const PigeonHash& hash : prods) {
    logging::info("PIGEON: {}\u2026 stopped moving \u2014 asking for what is missing",
                  {LogValue::of_text(sync::pigeon_short(hash))});
    sync::send_pigeon_want(app, hash);
  }
  for (const GivenUp& g : given_up) {
    const std::string name = spool_label(g.name);
    logging::info("PIGEON: {} \u2014 no answer after {} asks; the spool stays on disk for the next session",
                  {LogValue::of_text(name), LogValue::of_unsigned(kProdsAtMost)});
    app.pigeon_progress.erase(g.hash);
    call.changed = true;
    for (std::size_t i = 0; i < app.contacts.size(); ++i) {
      if (!app.contacts[i].sibling || app.contacts[i].pubkey != g.from) continue;
      (void)post_local_notice(app, i, text::ui_text(text::ui_key<584>(name)).to_string(),
                              conversation::kBridgeOutputRef);
      break;
    }
  }
}

}  // namespace

void pigeon_duties(AppState& app, StatusCall& call) {
  resume_earlier_spools(app);
  watch_stalled_spools(app, call);
}

}  // namespace qorvat::app
