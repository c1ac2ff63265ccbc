// The UI thread over a scripted minute at 1920 × 1080, on the program's own
// network threads over 127.0.0.1: A, the application measured, holds 1,000
// contacts, 100 groups of 20 devices and the open conversation of 10,000 rows
// with its friend B; S is another device of A's identity. A tick every
// displayed frame, with typing in the compose box, the wheel scrolling the
// rows, B's messages coming in and A's going out, a group mint every ten
// seconds, a history page asked of B and one served to B, S's root hand-off
// (a checkpoint) and a pigeon from S. Reports A's tick profile (p50, p99, max,
// the slowest step) and the slow steps' lines, the keystrokes' time to their
// frame and the frames' time;
// the lead runs it in the release tree.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/duration_histogram.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "logging/log_sink.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/app/chain_sync/ckpt_handoff.hpp"
#include "qorvat/app/groups/era_mint.hpp"
#include "qorvat/app/lifecycle/tick_frame.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/messaging/row_persist.hpp"
#include "qorvat/app/pigeons/pigeon_send.hpp"
#include "qorvat/crypto/clutch/era_exchange.hpp"
#include "qorvat/groups/group_ops.hpp"
#include "qorvat/groups/record_messages.hpp"
#include "qorvat/storage/blob_store.hpp"
#include "qxd/orven_time.hpp"
#include "vimra/host/chrome_event.hpp"
#include "vimra/par/row_bands.hpp"

#include "../src/tests/fixtures/group_roster_testing.hpp"
#include "bench_ids.hpp"
#include "loopback_peers.hpp"
#include "numbered_contacts.hpp"

namespace {

namespace ce = vimra::host::chrome_event;
namespace fs = std::filesystem;
namespace groups = qorvat::groups;
namespace types = qorvat::types;
namespace ui = qorvat::ui;
using namespace std::chrono_literals;
using base::testing::filled;
using qorvat::bench::id_of;
using qorvat::bench::LoopbackPeer;

constexpr std::uint32_t kW = 1920, kH = 1080;
constexpr std::uint32_t kContacts = 1'000;
constexpr std::uint32_t kGroups = 100;
constexpr std::uint32_t kMembers = 10;  // friends of a group, two devices each
constexpr std::size_t kRows = 10'000;
constexpr int kTicks = 60 * 60;  // one minute at one tick a frame

// A folder of its own for the spools and landed pigeons, gone with the run.
struct RunFolder {
  RunFolder() {
    std::string name = (fs::temp_directory_path() / "qorvat-soak-XXXXXX").string();
    path = ::mkdtemp(name.data());
    ::setenv("XDG_RUNTIME_DIR", (path / "runtime").c_str(), 1);
    fs::create_directories(path / "runtime");
    fs::create_directories(path / "landed");
  }
  ~RunFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

ui::SessionRoots session_of(std::uint8_t identity) {
  ui::SessionRoots roots;
  roots.parts[ui::kIdentitySeedPart] = base::Secret<32>(filled(identity));
  return roots;
}

// The devices every group's members use: their bundles' key material made once.
struct Device {
  primitives::Ed25519KeyPair key;
  types::EraEphemeral material = qorvat::crypto::clutch::generate_era_ephemerals(0, 0);
};

// A, B and S introduced, A's contacts, groups and rows in place, the history
// seams on the real clock, the fleet's epoch and a pigeon ready on S.
struct Soak {
  Soak() {
    qorvat::bench::befriend(a, b);
    qorvat::bench::befriend(b, a);
    qorvat::bench::add_sibling(a, s);
    qorvat::bench::add_sibling(s, a);
    for (std::uint32_t n = 0; a.app().contacts.size() < kContacts; ++n) {
      types::Contact& c = qorvat::bench::add_numbered_contact(a.app(), n);
      c.published_name = "Friend " + std::to_string(n);
      c.chain_woven = true;
      c.clutch_state = types::ClutchState::Complete;
    }
    add_groups();
    fill_rows();
    for (LoopbackPeer* p : {&a, &b, &s}) {
      p->app().history_seams.time_base_now = [] { return qxd::OrvenTime::now(base::system_clock()); };
    }
    for (LoopbackPeer* p : {&a, &s}) {
      p->app().live_session = session_of(0x61);
      p->app().services->fleet_key().set(base::Secret<32>(filled(0x4F)));
      p->app().fleet_epoch_seal = ::zemk::FleetEpochSeal{8, base::Secret<32>(filled(0x68))};
    }
    a.app().landing_folders = std::make_shared<ui::sync::LandingFolders>();
    a.app().landing_folders->folders[s.device] = (folder.path / "landed").string();
    a.app().screen = ui::Screen::conversation();
    a.bench->frame();
  }

  // Group g: ten of A's numbered contacts, each with two devices' bundles, at era 3.
  void add_groups() {
    std::vector<Device> devices;
    for (std::uint32_t d = 0; d < 2 * kMembers; ++d) {
      devices.push_back(Device{primitives::Ed25519KeyPair::from_seed(id_of(d, 0x3D))});
    }
    ui::QorvatApp& app = a.app();
    for (std::uint32_t g = 0; g < kGroups; ++g) {
      const types::Id32 group = id_of(g, 0x6C);
      std::vector<types::Id32> others;
      for (std::uint32_t m = 0; m < kMembers; ++m) others.push_back(app.contacts[2 + (g * kMembers + m) % 998].identity_key);
      app.molecules.push_back(qorvat::testing::standing_roster(group, a.party, others));
      for (std::uint32_t m = 0; m < kMembers; ++m) {
        for (std::uint32_t d = 0; d < 2; ++d) {
          const Device& device = devices[2 * m + d];
          app.molecules.back().records.insert_bundle(
              groups::make_bundle_record(others[m], 3, device.material, device.key, 5));
        }
      }
      others.push_back(a.party);
      app.friendships.emplace_back(group, groups::new_molecule(group, others, types::Key32(id_of(g, 0x21)),
                                                               types::Key32(id_of(g, 0x22)), 3, id_of(g, 0x4C), 1));
      mintable.push_back(group);
    }
  }

  // The conversation with B: 10,000 rows, stored in A's vault, open.
  void fill_rows() {
    qorvat::conversation::Conversation* conv = ui::materialize_conversation(a.app(), 0);
    for (std::size_t i = 0; conv->rows.size() < kRows; ++i) {
      qorvat::conversation::MessageRow& r = conv->rows.emplace_back();
      r.timestamp = stamp += 1000;
      r.is_outgoing = i % 3 == 0;
      r.delivered = true;
      r.content = "Message number " + std::to_string(i) + " with a few more words to wrap now and then";
    }
    ui::route_conversation_rows(a.app(), 0, {});
    (void)a.app().durable_writes->wait_drained(std::chrono::steady_clock::now() + 120s);
    a.app().open_conversation = conv->token;
  }

  // `from` writes to its first contact: the row stored first, then sent.
  void write(LoopbackPeer& from, const std::string& text) {
    qorvat::conversation::MessageRow row;
    row.content = text;
    row.timestamp = stamp += 1000;
    row.is_outgoing = true;
    row.notified = true;
    ui::materialize_conversation(from.app(), 0)->rows.push_back(row);
    ui::send_chat_message(from.app(), 0, ui::ChatMessage{.body = text, .timestamp = row.timestamp});
  }

  // `walker` asks its first contact for the page before its oldest row.
  static void walk(LoopbackPeer& walker) {
    ui::materialize_conversation(walker.app(), 0)->history = qorvat::conversation::HistoryState::armed();
  }

  // S minted the fleet's next epoch and hands its root to A.
  void hand_off_root() {
    ui::sync::SpineAdvance advance;
    advance.current = ::zemk::FleetEpochSeal{9, base::Secret<32>(filled(0x69))};
    advance.previous = ::zemk::FleetEpochSeal{8, base::Secret<32>(filled(0x68))};
    advance.revision = 1;
    advance.root = ui::sync::CkptHash(filled(0x7A));
    advance.minted = true;
    ui::sync::hand_off_minted_root(s.app(), advance);
  }

  // S sends A a file of 600,000 bytes it holds chunked.
  void send_pigeon() {
    base::Bytes bytes(600'000);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + (i >> 9));
    const ui::sync::PigeonHash hash = primitives::blake3(bytes);
    auto stored = qorvat::storage::save_blob(*s.app().services, s.app().live_session->parts[0].span(), hash, bytes);
    if (!stored || !*stored) return;
    s.app().outgoing_pigeons[hash] =
        ui::sync::OutgoingPigeon{"photos.tar", (*stored)->chunk_hashes, bytes.size(), false};
    ui::sync::send_pigeon_to_sibling(s.app(), 0, hash, std::nullopt);
  }

  RunFolder folder;
  LoopbackPeer a{0x61, 0x61, kW, kH};
  LoopbackPeer b{0x62, 0x62};
  LoopbackPeer s{0x63, 0x61};
  std::vector<types::Id32> mintable;
  std::int64_t stamp = 1'000'000;
};

// The run's "PERF:" lines, the slow steps the three applications logged.
void print_slow_steps() {
  logging::flush_log();
  for (const std::string& line : logging::read_log_texts()) {
    if (line.starts_with("PERF:")) std::printf("%s\n", line.c_str());
  }
}

double ms(std::chrono::nanoseconds d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Under ThreadSanitizer the painter's pool runs on the calling thread alone:
// the pool's library is not instrumented, so every hand-off to its threads
// would read as a race.
#if defined(__SANITIZE_THREAD__)
constexpr std::size_t kPainterThreads = 1;
#else
constexpr std::size_t kPainterThreads = 0;
#endif

void BM_ScriptedMinute(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  std::optional<vimra::par::ThreadLimit> painters;
  if (kPainterThreads != 0) painters.emplace(kPainterThreads);
  logging::start_log_flusher();  // as the program does at its start
  for (auto _ : state) {
    state.PauseTiming();
    Soak soak;
    ui::QorvatApp& app = soak.a.app();
    base::DurationHistogram frames, keystrokes;
    std::vector<std::pair<std::chrono::nanoseconds, int>> slowest;  // each tick of A's, and its number
    slowest.reserve(kTicks);
    state.ResumeTiming();
    auto next = Clock::now();
    for (int i = 0; i < kTicks; ++i) {
      next += qorvat::app::kFrameInterval;
      std::this_thread::sleep_until(next);
      const Clock::time_point start = Clock::now();
      const bool keystroke = i % 10 == 0;
      if (keystroke) app.on_chrome_event(ce::TextCommit{"a"}, soak.a.bench->ctx);
      if (i % 30 == 15) app.on_chrome_event(ce::Wheel{false, 0.0f, i % 60 < 30 ? -3.0f : 3.0f}, soak.a.bench->ctx);
      if (i % 120 == 60) soak.write(soak.b, "From B at tick " + std::to_string(i));
      if (i % 300 == 150) soak.write(soak.a, "From A at tick " + std::to_string(i));
      if (i % 600 == 300) ui::mint_molecule_era(app, soak.mintable[static_cast<std::size_t>(i / 600)]);
      if (i == 1200) Soak::walk(soak.a);
      if (i == 1800) soak.hand_off_root();
      if (i == 2400) Soak::walk(soak.b);
      if (i == 3000) soak.send_pigeon();
      // The step times add up over the profile's window: a tick's own are
      // the difference from before it (the window may restart within it).
      const std::vector<qorvat::app::StepTime> before = app.step_times;
      const Clock::time_point ticked = Clock::now();
      const bool redraw = app.tick(soak.a.bench->ctx);
      slowest.push_back({Clock::now() - ticked, i});
      if (slowest.back().first > 16ms) {
        std::string steps;
        const bool restarted = app.step_times.size() < before.size();
        for (const auto& t : app.step_times) {
          float own = t.ms;
          if (!restarted) {
            for (const auto& b : before) {
              if (b.label == t.label) own -= b.ms;
            }
          }
          if (own >= 2.0f) steps += " " + std::string(t.label) + " " + std::to_string(static_cast<int>(own)) + " ms,";
        }
        std::printf("tick %d took %.1f ms:%s\n", i, ms(slowest.back().first), steps.c_str());
      }
      // A redraw the tick asked for, or one the events asked of the window.
      if (soak.a.bench->take_redraw_request() || redraw) {
        const Clock::time_point drawn = Clock::now();
        soak.a.bench->damaged_frame();
        frames.add(Clock::now() - drawn);
        if (keystroke) keystrokes.add(Clock::now() - start);
      }
      for (LoopbackPeer* p : {&soak.b, &soak.s}) p->app().tick(p->bench->ctx);
    }
    state.PauseTiming();
    const qorvat::app::TickProfile& p = app.tick_profile;
    const qorvat::app::TickFigures f = qorvat::app::tick_figures(p.all, p.slowest_step);
    state.counters["tick_p50_ms"] = ms(f.p50);
    state.counters["tick_p99_ms"] = ms(f.p99);
    state.counters["tick_max_ms"] = ms(f.max);
    state.counters["frames"] = static_cast<double>(frames.count());
    state.counters["frame_p99_ms"] = ms(frames.quantile(990));
    state.counters["frame_max_ms"] = ms(frames.max());
    state.counters["key_p99_ms"] = ms(keystrokes.quantile(990));
    std::printf("ticks %llu, slowest step: %s; rows now %zu\n", static_cast<unsigned long long>(p.all.count()),
                f.slowest_step.c_str(), ui::materialize_conversation(app, 0)->rows.size());
    print_slow_steps();
    std::ranges::sort(slowest, std::greater{});
    for (std::size_t k = 0; k < std::min<std::size_t>(8, slowest.size()); ++k) {
      std::printf("slow tick %d: %.1f ms\n", slowest[k].second, ms(slowest[k].first));
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ScriptedMinute)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
