// Two sibling devices on their own network threads: A sends a file it holds
// chunked, B spools and lands it. B's chunk and A's want handling stand in
// for the drain's pigeon kinds (which write a chunk into its slot, or answer a
// want); B's landing report is taken in by its own drain.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "peer_apps_fixture.hpp"
#include "pigeon_testing.hpp"
#include "qorvat/storage/blob_store.hpp"
#include "qorvat/storage/spool_slots.hpp"
#include "qorvat/ui/qorvat_app/sync/pigeon_landing.hpp"
#include "qorvat/ui/qorvat_app/sync/pigeon_send.hpp"
#include "qorvat/ui/qorvat_app/sync/pigeon_spool.hpp"

namespace qorvat::testing {
namespace {

namespace fs = std::filesystem;
namespace ns = network::status;
namespace sync = ui::sync;
using base::testing::filled;

// The fixture runs a sender A and a host B on one identity, joined by real network threads. Chunks
// sent by A reach B's handler, which fills slots in an on-disk spool and lands it once whole; B's
// want goes back to A's handler, which resends the slots named. Tests steer this through the set
// of slots to lose, and progress only comes from ticking both peers.
class PigeonEndToEnd : public PeerAppsTest {
 protected:
  void SetUp() override {
    PeerAppsTest::SetUp();
    // A must start before B, because B's start hook keys its landing folder by A's device key.
    // Both must run before they are introduced: a contact takes the other's listening port, and a
    // start clears the peer's known devices.
    start(a, 0x61);
    start(b, 0x63, 0x61);  // another device of A's identity
    add_sibling(a, b);
    add_sibling(b, a);
  }

  static std::array<std::uint8_t, 32> fleet() { return filled(0x4F); }
  fs::path landed() const { return root() / "landed"; }
  fs::path spools() const { return root() / "runtime" / "qorvat" / "pigeons"; }

  // Runs on every start, so a restarted peer gets its session, fleet key and handlers again.
  void started(Peer& p) override {
    ui::SessionRoots roots;
    roots.parts[ui::kIdentitySeedPart] = base::Secret<32>(filled(p.identity));
    p.app->live_session = roots;
    // Both devices get the same key, since B opens the names and chunks that A sealed.
    p.app->services->fleet_key().set(base::Secret<32>(fleet()));
    if (&p == &b) {
      p.app->landing_folders = std::make_shared<sync::LandingFolders>();
      p.app->landing_folders->folders[a.device] = landed().string();
      host_chunks(p);
    } else {
      answer_wants(p);
    }
  }

  // B: a chunk opens its spool (named by `snm`), fills its slot once, and a
  // whole spool lands. Slots in `dropped` are lost on the way, once each.
  void host_chunks(Peer& p) {
    // Handlers are indexed by the position of the update's type in the variant; the value built
    // here only supplies that index.
    p.app->status_handlers[ns::StatusUpdate(std::in_place_type<ns::PigeonChunkReceived>).index()] =
        [this](ui::QorvatApp& app, ui::StatusCall&, ns::StatusUpdate& u) {
          auto* c = std::get_if<ns::PigeonChunkReceived>(&u);
          // The erase gives 1 only the first time an index comes, so its resend passes. A lost
          // chunk returns before the spool is opened.
          if (!c || dropped.erase(c->idx) > 0) return;
          if (!app.pigeon_spools.contains(c->hash)) {
            std::string name;
            if (c->snm) {
              if (auto n = primitives::open_sealed_blob(fleet(), *c->snm)) name.assign(n->begin(), n->end());
            }
            auto opened = sync::open_pigeon_spool(app.pigeon_spools, spools(), c->hash, name, c->sz.value_or(0),
                                                  base::Secret<32>(fleet()), c->signer, clock);
            ASSERT_TRUE(opened) << opened.error();
            opens.push_back(*opened);
          }
          sync::PigeonSpool& s = app.pigeon_spools.at(c->hash);
          // The index is checked before it is used, and the data must match the sealed slot size
          // exactly, so a write can't spill into the next slot.
          if (c->idx >= s.layout.sizes.size() || c->data.size() != s.layout.sizes[c->idx]) return;
          base::Bytes held(c->data.size());
          ASSERT_EQ(::pread(s.file.get(), held.data(), held.size(), static_cast<off_t>(s.layout.offsets[c->idx])),
                    static_cast<ssize_t>(held.size()));
          // A repeated chunk finds its slot filled and isn't counted again; otherwise the count
          // could reach the total with a slot still missing.
          if (!storage::slot_is_filled(held)) {
            ASSERT_EQ(::pwrite(s.file.get(), c->data.data(), c->data.size(), static_cast<off_t>(s.layout.offsets[c->idx])),
                      static_cast<ssize_t>(c->data.size()));
            ++s.filled;
          }
          if (s.filled == sync::spool_slot_count(s)) sync::land_pigeon(app, c->hash);
        };
  }
  // A: a want is answered by sending those slots again.
  static void answer_wants(Peer& p) {
    p.app->status_handlers[ns::StatusUpdate(std::in_place_type<ns::PigeonWantReceived>).index()] =
        [](ui::QorvatApp& app, ui::StatusCall&, ns::StatusUpdate& u) {
          auto* w = std::get_if<ns::PigeonWantReceived>(&u);
          if (!w) return;
          // The send takes a contact's position, so the asking device's key is looked up among the
          // siblings first.
          for (std::size_t i = 0; i < app.contacts.size(); ++i) {
            if (app.contacts[i].sibling && app.contacts[i].pubkey == w->signer) {
              sync::send_pigeon_to_sibling(app, i, w->hash, w->want);
            }
          }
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
  // Gives 0 both before the first chunk and after the landed spool is removed, so it can't be used
  // to wait for a landing.
  std::uint32_t held_on_b(const sync::PigeonHash& h) {
    auto s = b.app->pigeon_spools.find(h);
    return s == b.app->pigeon_spools.end() ? 0 : s->second.filled;
  }
  bool vault_of_b_holds(const sync::PigeonHash& h) {
    return storage::load_blob_manifest(*b.app->services, h) || storage::read_whole_blob(*b.app->services, h);
  }
  static std::string head(const sync::PigeonHash& h) { return base::to_hex(std::span<const std::uint8_t>(h).first(4)); }

  // The base class keeps raw pointers to these peers and stops them in TearDown, while they still
  // exist.
  Peer a, b;
  std::set<std::uint32_t> dropped;
  std::vector<sync::SpoolOpened> opens;
};

TEST_F(PigeonEndToEnd, AChunkedFileLandsWholeAfterTheHostAsksForTheSlotLostOnTheWay) {
  const base::Bytes bytes = pigeon_file(600'000);
  const sync::PigeonHash hash = drop_on_a(bytes, "photos.tar");
  dropped = {1};
  sync::send_pigeon_to_sibling(*a.app, 0, hash, std::nullopt);
  // Slots 0 and 2 arrive and slot 1 is lost. A's log still says 3 of 3, as it counts what it sent.
  ASSERT_TRUE(tick_until({&a, &b}, [&] { return held_on_b(hash) == 2; })) << "B never held the two slots that came";
  EXPECT_EQ(log_lines_starting("PIGEON: " + head(hash) + "\u2026 \u2014 3 of 3 chunk(s) sent").size(), 1u);
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0], (sync::SpoolOpened{0, 3, false}));
  // This reference is good only until the spool is landed and removed, so it is read before the
  // want goes out.
  const sync::PigeonSpool& spool = b.app->pigeon_spools.at(hash);
  // Each sealed chunk is 40 bytes longer than its plain bytes: 262144 + 40 = 262184, and the last
  // is 600000 - 2 * 262144 = 75712, plus 40 = 75752.
  EXPECT_EQ(spool.layout.sizes, (std::vector<std::uint64_t>{262'184, 262'184, 75'752}));
  EXPECT_EQ(spool.reg.name, "photos.tar");

  sync::send_pigeon_want(*b.app, hash);
  EXPECT_EQ(log_lines_starting("PIGEON: asked " + head(a.device) + " for 1 missing slot(s) of " + head(hash)).size(), 1u);
  ASSERT_TRUE(tick_until({&a, &b}, [&] { return !log_lines_starting("PIGEON: landed photos.tar at ").empty(); }));
  EXPECT_EQ(log_lines_starting("PIGEON: " + head(hash) + "\u2026 \u2014 1 of 1 chunk(s) sent (repair)").size(), 1u);
  EXPECT_EQ(log_lines_starting("PIGEON: landed photos.tar at " + (landed() / "photos.tar").string()).size(), 1u);
  EXPECT_EQ(read_file(landed() / "photos.tar"), bytes);
  EXPECT_FALSE(fs::exists(spools() / sync::pigeon_spool_name(hash)));
  EXPECT_FALSE(b.app->pigeon_spools.contains(hash)) << "the drain took the report in";
  EXPECT_FALSE(vault_of_b_holds(hash));
}

TEST_F(PigeonEndToEnd, AHostRestartedWithTwoOfFiveSlotsResumesAndLands) {
  const base::Bytes bytes = pigeon_file(5 * 262'144 - 10);
  const sync::PigeonHash hash = drop_on_a(bytes, "five.bin");
  dropped = {2, 3, 4};
  sync::send_pigeon_to_sibling(*a.app, 0, hash, std::nullopt);
  ASSERT_TRUE(tick_until({&a, &b}, [&] {
    // Two held slots alone aren't enough: slots 0 and 1 may land before the others arrive, and
    // indices left in the set would then swallow the repairs.
    return held_on_b(hash) == 2 && dropped.empty();  // every slot came, three of them lost
  }));
  EXPECT_EQ(log_lines_starting("PIGEON: " + head(hash) + "\u2026 \u2014 5 of 5 chunk(s) sent").size(), 1u);

  restart(b);
  // The restarted application has no contacts, so A is added again; A's own contact for B already
  // got the new port from the restart.
  add_sibling(b, a);
  ASSERT_TRUE(b.app->pigeon_spools.empty());
  // What the start's resume does with the spool it finds on disk.
  auto resumed = sync::open_pigeon_spool(b.app->pigeon_spools, spools(), hash, "", bytes.size(),
                                         base::Secret<32>(fleet()), a.device, clock);
  ASSERT_TRUE(resumed) << resumed.error();
  // Two slots are found filled out of five in an existing spool, so the three repaired chunks
  // bring the count to 5 and start the landing.
  EXPECT_EQ(*resumed, (sync::SpoolOpened{2, 5, true}));
  // The name was passed empty above, so this one comes from what the spool kept on disk.
  EXPECT_EQ(b.app->pigeon_spools.at(hash).reg.name, "five.bin");
  sync::send_pigeon_want(*b.app, hash);
  ASSERT_TRUE(tick_until({&a, &b}, [&] { return !log_lines_starting("PIGEON: landed five.bin at ").empty(); }));
  EXPECT_EQ(log_lines_starting("PIGEON: " + head(hash) + "\u2026 \u2014 3 of 3 chunk(s) sent (repair)").size(), 1u);
  EXPECT_EQ(read_file(landed() / "five.bin"), bytes);
  EXPECT_FALSE(fs::exists(spools() / sync::pigeon_spool_name(hash)));
}

}  // namespace
}  // namespace qorvat::testing
