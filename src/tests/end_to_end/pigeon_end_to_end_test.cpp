// Two sibling devices on their own network threads, through their own
// drains: A sends a file it holds chunked, B spools it, acknowledges, notices
// a stall and asks for what is missing, and lands it; A answers the ask and
// sheds its copy on the last acknowledgement. Slots can be lost on the way.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "peer_apps_fixture.hpp"
#include "pigeon_testing.hpp"
#include "qorvat/storage/blob_store.hpp"
#include "qorvat/app/pigeons/pigeon_landing.hpp"
#include "qorvat/app/pigeons/pigeon_send.hpp"
#include "qorvat/app/pigeons/pigeon_spool.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::testing {
namespace {

namespace fs = std::filesystem;
namespace ns = network::status;
namespace sync = ui::sync;
using base::testing::filled;

class PigeonEndToEnd : public PeerAppsTest {
 protected:
  void SetUp() override {
    PeerAppsTest::SetUp();
    start(a, 0x61);
    start(b, 0x63, 0x61);  // another device of A's identity
    add_sibling(a, b);
    add_sibling(b, a);
  }

  static std::array<std::uint8_t, 32> fleet() { return filled(0x4F); }
  fs::path landed() const { return root() / "landed"; }
  fs::path spools() const { return root() / "runtime" / "qorvat" / "pigeons"; }

  void started(Peer& p) override {
    ui::SessionRoots roots;
    roots.parts[ui::kIdentitySeedPart] = base::Secret<32>(filled(p.identity));
    p.app->live_session = roots;
    p.app->services->fleet_key().set(base::Secret<32>(fleet()));
    if (&p != &b) return;
    p.app->landing_folders = std::make_shared<sync::LandingFolders>();
    p.app->landing_folders->folders[a.device] = landed().string();
    // Slots in `dropped` are lost on the way, once each; the rest reach the drain's own handler.
    auto& slot = p.app->status_handlers[ns::StatusUpdate(std::in_place_type<ns::PigeonChunkReceived>).index()];
    slot = [this, program = slot](ui::AppState& app, ui::StatusCall& call, ns::StatusUpdate& u) {
      if (auto* c = std::get_if<ns::PigeonChunkReceived>(&u); c && dropped.erase(c->idx) > 0) return;
      program(app, call, u);
    };
  }

  // A holds `bytes` chunked as a dropped file: its entry names the chunks.
  sync::PigeonHash drop_on_a(const base::Bytes& bytes, std::string name) {
    const sync::PigeonHash hash = primitives::blake3(bytes);
    auto stored = storage::save_blob(*a.app->services, a.app->live_session->parts[0].span(), hash, bytes);
    EXPECT_TRUE(stored && *stored);
    a.app->outgoing_pigeons[hash] = sync::OutgoingPigeon{std::move(name), (*stored)->chunk_hashes, bytes.size(), false};
    return hash;
  }
  std::uint32_t held_on_b(const sync::PigeonHash& h) {
    auto s = b.app->pigeon_spools.find(h);
    return s == b.app->pigeon_spools.end() ? 0 : s->second.filled;
  }
  bool vault_of_b_holds(const sync::PigeonHash& h) {
    return storage::load_blob_manifest(*b.app->services, h) || storage::read_whole_blob(*b.app->services, h);
  }
  static std::string head(const sync::PigeonHash& h) { return base::to_hex(std::span<const std::uint8_t>(h).first(4)); }

  Peer a, b;
  std::set<std::uint32_t> dropped;
};

TEST_F(PigeonEndToEnd, AChunkedFileLandsWholeAfterTheHostAsksForTheSlotLostOnTheWay) {
  using namespace std::chrono_literals;
  const base::Bytes bytes = pigeon_file(600'000);
  const sync::PigeonHash hash = drop_on_a(bytes, "photos.tar");
  dropped = {1};
  sync::send_pigeon_to_sibling(*a.app, 0, hash, std::nullopt);
  ASSERT_TRUE(tick_until({&a, &b}, [&] { return held_on_b(hash) == 2; })) << "B never held the two slots that came";
  EXPECT_EQ(log_lines_starting("PIGEON: " + head(hash) + "\u2026 \u2014 3 of 3 chunk(s) sent").size(), 1u);
  EXPECT_EQ(log_lines_starting("PIGEON: spool opened by its first chunk for photos.tar (600000 bytes) from " +
                               head(a.device) + " \u2014 0 of 3 held")
                .size(),
            1u);
  const sync::PigeonSpool& spool = b.app->pigeon_spools.at(hash);
  EXPECT_EQ(spool.layout.sizes, (std::vector<std::uint64_t>{262'184, 262'184, 75'752}));
  EXPECT_EQ(spool.reg.name, "photos.tar");

  // Twenty seconds without progress: B's drain asks for the slot it lacks.
  clock.advance(20s);
  ASSERT_TRUE(tick_until({&a, &b}, [&] { return !log_lines_starting("PIGEON: landed photos.tar at ").empty(); }));
  EXPECT_EQ(log_lines_starting("PIGEON: " + head(hash) + "\u2026 stopped moving \u2014 asking for what is missing").size(), 1u);
  EXPECT_EQ(log_lines_starting("PIGEON: asked " + head(a.device) + " for 1 missing slot(s) of " + head(hash)).size(), 1u);
  EXPECT_EQ(log_lines_starting("PIGEON: host " + head(b.device) + " asks for 1 slot(s) of " + head(hash)).size(), 1u);
  EXPECT_EQ(log_lines_starting("PIGEON: " + head(hash) + "\u2026 \u2014 1 of 1 chunk(s) sent (repair)").size(), 1u);
  EXPECT_EQ(log_lines_starting("PIGEON: landed photos.tar at " + (landed() / "photos.tar").string()).size(), 1u);
  EXPECT_EQ(read_file(landed() / "photos.tar"), bytes);
  EXPECT_FALSE(fs::exists(spools() / sync::pigeon_spool_name(hash)));
  EXPECT_FALSE(b.app->pigeon_spools.contains(hash)) << "the drain took the report in";
  EXPECT_FALSE(vault_of_b_holds(hash));
  ASSERT_TRUE(tick_until({&a, &b}, [&] { return !a.app->outgoing_pigeons.contains(hash); }))
      << "A sheds its copy once B holds every slot";
  EXPECT_EQ(log_lines_starting("PIGEON: photos.tar delivered \u2014 the local copy is shed").size(), 1u);
}

TEST_F(PigeonEndToEnd, AHostRestartedWithTwoOfFiveSlotsResumesAndLands) {
  const base::Bytes bytes = pigeon_file(5 * 262'144 - 10);
  const sync::PigeonHash hash = drop_on_a(bytes, "five.bin");
  dropped = {2, 3, 4};
  sync::send_pigeon_to_sibling(*a.app, 0, hash, std::nullopt);
  ASSERT_TRUE(tick_until({&a, &b}, [&] {
    return held_on_b(hash) == 2 && dropped.empty();  // every slot came, three of them lost
  }));
  EXPECT_EQ(log_lines_starting("PIGEON: " + head(hash) + "\u2026 \u2014 5 of 5 chunk(s) sent").size(), 1u);

  restart(b);
  add_sibling(b, a);
  ASSERT_TRUE(b.app->pigeon_spools.empty());
  // The start's drain finds the spool on disk and asks A for the rest.
  ASSERT_TRUE(tick_until({&a, &b}, [&] { return !log_lines_starting("PIGEON: landed five.bin at ").empty(); }));
  EXPECT_EQ(log_lines_starting("PIGEON: resumed five.bin from a previous session \u2014 2 of 5 held, asking " +
                               head(a.device) + " for the rest")
                .size(),
            1u);
  EXPECT_EQ(log_lines_starting("PIGEON: " + head(hash) + "\u2026 \u2014 3 of 3 chunk(s) sent (repair)").size(), 1u);
  EXPECT_EQ(read_file(landed() / "five.bin"), bytes);
  EXPECT_FALSE(fs::exists(spools() / sync::pigeon_spool_name(hash)));
}

}  // namespace
}  // namespace qorvat::testing
