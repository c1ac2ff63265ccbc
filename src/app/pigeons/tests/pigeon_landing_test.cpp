// A whole spool landing on the host: written into its sibling's folder, then
// the spool and the vault copy go; what a passing fault keeps, what an altered
// slot or a whole of the wrong hash does, a spool waiting for its name or its
// sibling, the landing folder, and the host asking for what it lacks.

#include <gtest/gtest.h>

#include "pigeon_testing.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qorvat/storage/blob_store.hpp"

namespace qorvat::testing {
namespace {

namespace fs = std::filesystem;
namespace sync = ui::sync;

// Adds two looks into the vault for the landing tests: whether a hash is held in any form, and
// which chunk hashes a file is cut into. Together they show that a landing leaves neither the file
// nor a stray chunk behind.
class PigeonLanding : public PigeonAppTest {
 protected:
  // A copy counts in any of three forms: a blob that loads and verifies, a manifest alone, or a
  // blob stored whole. A manifest left without its chunks would still be reported as held.
  bool vault_holds(const sync::PigeonHash& h) {
    return storage::load_blob_verified(*app->services, blob_secret(), h) ||
           storage::load_blob_manifest(*app->services, h) || storage::read_whole_blob(*app->services, h);
  }
  // The chunk hashes of `bytes` as the blob store cuts it.
  static std::vector<sync::PigeonHash> chunks_of(const base::Bytes& bytes) {
    // Cuts at every chunk border and keeps the shorter rest as the last chunk: 600,000 bytes give
    // 262,144, 262,144 and 75,712, so three hashes. Empty input gives none.
    std::vector<sync::PigeonHash> out;
    for (std::size_t at = 0; at < bytes.size(); at += sync::kPigeonChunkSize) {
      out.push_back(primitives::blake3(base::ByteView(bytes).subspan(at, std::min<std::size_t>(sync::kPigeonChunkSize, bytes.size() - at))));
    }
    return out;
  }
};

TEST_F(PigeonLanding, AWholeSpoolLandsInItsFolderAndLeavesNoSpoolNorVaultCopy) {
  struct Case {
    std::size_t size;
    const char* name;
  };
  // 600,000 bytes fill two slots and part of a third, while 1,000 bytes stay inside one, so both
  // the many-slot and the single-slot landing are run.
  for (const Case c : {Case{600'000, "notes.bin"}, Case{1'000, "small.txt"}}) {
    SCOPED_TRACE(c.name);
    logging::clear_log();
    const base::Bytes bytes = pigeon_file(c.size);
    const sync::PigeonHash hash = whole_spool(bytes, c.name);
    ASSERT_TRUE(land(hash));
    const fs::path written = landed() / c.name;
    EXPECT_EQ(read_file(written), bytes);
    EXPECT_FALSE(fs::exists(spool_path(hash)));
    EXPECT_FALSE(vault_holds(hash));
    for (const auto& chunk : chunks_of(bytes)) EXPECT_FALSE(storage::read_whole_blob(*app->services, chunk));
    EXPECT_EQ(log_lines_starting("PIGEON: landed " + std::string(c.name) + " at " + written.string()).size(), 1u);
  }
}

// Each fault with what must stay on disk afterwards (the literal landing
// sheds the spool on a vault error, and sizes its buffer by the register).
TEST_F(PigeonLanding, FaultsKeepTheSpoolUnlessItsWholeIsPoisoned) {
  // `spoil` breaks a whole spool just before it lands, `line` is the log line that fault must give
  // once, and `spool_kept` says whether the file must outlive the failure.
  struct Case {
    const char* what;
    std::function<void(sync::PigeonHash&, const base::Bytes&)> spoil;
    std::string line;
    bool spool_kept;
  };
  const std::vector<Case> cases = {
      {"a vault put fails",
       [this](sync::PigeonHash&, const base::Bytes&) { h.service->plan(yelb::Fault::error(yelb::RequestKind::put, "disk full")); },
       "PIGEON: could not store the landed bytes: ", true},
      {"slot 1 altered on disk",
       [this](sync::PigeonHash& hash, const base::Bytes&) {
         // Flips the lowest bit of one stored byte, 100 bytes into slot 1. The slot keeps its
         // length, so the fault shows only when the sealed bytes are opened, and the line names
         // chunk 1.
         sync::PigeonSpool& s = app->pigeon_spools.at(hash);
         std::uint8_t b = 0;
         ASSERT_EQ(::pread(s.file.get(), &b, 1, static_cast<off_t>(s.layout.offsets[1] + 100)), 1);
         b ^= 0x01;
         ASSERT_EQ(::pwrite(s.file.get(), &b, 1, static_cast<off_t>(s.layout.offsets[1] + 100)), 1);
       },
       "PIGEON: chunk 1 failed to open \u2014 spool kept for re-fetch: decrypt failed under both", true},
      {"a register announcing 2^40 bytes over three slots",
       [this](sync::PigeonHash& hash, const base::Bytes&) { app->pigeon_spools.at(hash).reg.size = 1ull << 40; },
       "PIGEON: reassembled bytes do not match the announced hash \u2014 shedding the poisoned spool", false},
  };
  std::uint8_t seed = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    logging::clear_log();
    // The seed runs 21, 22, 23, so each case has its own bytes and hash, and nothing left by one
    // case can satisfy the checks of the next.
    const base::Bytes bytes = pigeon_file(600'000, ++seed);
    sync::PigeonHash hash = whole_spool(bytes, "f.bin");
    c.spoil(hash, bytes);
    ASSERT_TRUE(land(hash));
    EXPECT_EQ(log_lines_starting(c.line).size(), 1u);
    EXPECT_EQ(log_lines_starting("PIGEON: landing failed in " + landed().string()).size(), 1u);
    EXPECT_EQ(fs::exists(spool_path(hash)), c.spool_kept);
    EXPECT_FALSE(fs::exists(landed() / "f.bin"));
    EXPECT_FALSE(vault_holds(hash));
    for (const auto& chunk : chunks_of(bytes)) EXPECT_FALSE(storage::read_whole_blob(*app->services, chunk)) << "no stray chunk";
    app->pigeon_spools.clear();
  }
}

TEST_F(PigeonLanding, AfterAPassingVaultErrorTheKeptSpoolLandsOnTheNextOpen) {
  const base::Bytes bytes = pigeon_file(600'000);
  const sync::PigeonHash hash = whole_spool(bytes, "again.bin");
  h.service->plan(yelb::Fault::error(yelb::RequestKind::put, "disk full"));
  ASSERT_TRUE(land(hash));
  ASSERT_TRUE(fs::exists(spool_path(hash)));
  // A later announcement reopens it from disk, whole.
  auto reopened = sync::open_pigeon_spool(app->pigeon_spools, spools_folder(), hash, "again.bin", bytes.size(),
                                          base::Secret<32>(fleet_key()), sibling_device(), clock);
  ASSERT_TRUE(reopened);
  // 600,000 bytes take three slots and all three are still on disk, so nothing has to be fetched
  // before the second landing.
  EXPECT_EQ(*reopened, (sync::SpoolOpened{3, 3, true}));
  ASSERT_TRUE(land(hash));
  EXPECT_EQ(read_file(landed() / "again.bin"), bytes);
  EXPECT_FALSE(fs::exists(spool_path(hash)));
}

TEST_F(PigeonLanding, AWholeThatHashesWrongIsShedWithItsSpool) {
  const base::Bytes bytes = pigeon_file(600'000);
  // The announced hash belongs to other bytes of the same length, so size and slots agree and only
  // the hash of the whole can tell.
  const sync::PigeonHash announced = primitives::blake3(pigeon_file(600'000, 99));
  const sync::PigeonHash hash = whole_spool(bytes, "bad.bin", announced);
  ASSERT_TRUE(land(hash));
  EXPECT_EQ(log_lines_starting("PIGEON: reassembled bytes do not match the announced hash").size(), 1u);
  EXPECT_FALSE(fs::exists(spool_path(hash)));
  for (const auto& chunk : chunks_of(bytes)) EXPECT_FALSE(storage::read_whole_blob(*app->services, chunk));
}

// A failed export keeps the spool, not the stored copy: the next landing
// stores the bytes again and, once written, leaves no copy in the vault.
TEST_F(PigeonLanding, AFailedExportKeepsTheSpoolAndTheLaterLandingLeavesNoVaultCopy) {
  const base::Bytes bytes = pigeon_file(600'000);
  const sync::PigeonHash hash = whole_spool(bytes, "kept.bin");
  { std::ofstream(landed()) << "a file where the folder should be"; }
  // With a plain file at the folder's path the export cannot succeed, and both the whole blob and
  // each chunk must be gone from the vault again.
  ASSERT_TRUE(land(hash));
  EXPECT_EQ(log_lines_starting("PIGEON: landing failed in " + landed().string()).size(), 1u);
  EXPECT_TRUE(fs::exists(spool_path(hash)));
  EXPECT_FALSE(vault_holds(hash));
  for (const auto& chunk : chunks_of(bytes)) EXPECT_FALSE(storage::read_whole_blob(*app->services, chunk));

  // With the obstacle gone, reopening from disk is all the second landing needs; no slot is
  // written again.
  fs::remove(landed());
  auto reopened = sync::open_pigeon_spool(app->pigeon_spools, spools_folder(), hash, "kept.bin", bytes.size(),
                                          base::Secret<32>(fleet_key()), sibling_device(), clock);
  ASSERT_TRUE(reopened);
  ASSERT_TRUE(land(hash));
  EXPECT_EQ(read_file(landed() / "kept.bin"), bytes);
  EXPECT_FALSE(fs::exists(spool_path(hash)));
  EXPECT_FALSE(vault_holds(hash));
}

TEST_F(PigeonLanding, ABlobHeldBeforeThePigeonCameStaysAfterItLands) {
  const base::Bytes bytes = pigeon_file(600'000);
  const sync::PigeonHash hash = primitives::blake3(bytes);
  // Stored before the spool exists, so the landing meets a blob it did not put there. The first
  // test in this suite wants the vault empty afterwards; here the same kind of landing must leave
  // the earlier copy readable.
  ASSERT_TRUE(storage::save_blob(*app->services, blob_secret(), hash, bytes));
  whole_spool(bytes, "mine.bin");
  ASSERT_TRUE(land(hash));
  EXPECT_EQ(read_file(landed() / "mine.bin"), bytes);
  EXPECT_EQ(storage::load_blob_verified(*app->services, blob_secret(), hash), bytes);
}

TEST_F(PigeonLanding, AWholeSpoolWaitsForItsNameThenLands) {
  const base::Bytes bytes = pigeon_file(600'000);
  const sync::PigeonHash hash = whole_spool(bytes, "");
  // Called directly: with an empty name no landing starts, as the unset `landing` shows, and the
  // spool stays open in the table.
  sync::land_pigeon(*app, hash);
  ASSERT_TRUE(app->pigeon_spools.contains(hash));
  EXPECT_FALSE(app->pigeon_spools.at(hash).landing);
  // The spool is still in the table, so this opening only brings it the name; its slots are not
  // written again, and the next landing can use the name for the file.
  ASSERT_TRUE(sync::open_pigeon_spool(app->pigeon_spools, spools_folder(), hash, "named.bin", bytes.size(),
                                      base::Secret<32>(fleet_key()), sibling_device(), clock));
  ASSERT_TRUE(land(hash));
  EXPECT_EQ(read_file(landed() / "named.bin"), bytes);
}

TEST_F(PigeonLanding, ASenderNoLongerAContactLeavesTheSpoolForALaterRun) {
  const base::Bytes bytes = pigeon_file(600'000);
  const sync::PigeonHash hash = whole_spool(bytes, "later.bin");
  types::Contact sibling = app->contacts[0];
  app->contacts.clear();
  sync::land_pigeon(*app, hash);
  EXPECT_EQ(log_lines_starting("PIGEON: whole, but its sibling or our session is gone \u2014 not landed (the spool "
                               "stays for the next session)")
                .size(),
            1u);
  // The table entry goes while the file stays. That pair lets a later opening read the three slots
  // back from disk once the sibling is a contact again.
  EXPECT_FALSE(app->pigeon_spools.contains(hash));
  EXPECT_TRUE(fs::exists(spool_path(hash)));
  app->contacts.push_back(sibling);
  auto reopened = sync::open_pigeon_spool(app->pigeon_spools, spools_folder(), hash, "later.bin", bytes.size(),
                                          base::Secret<32>(fleet_key()), sibling_device(), clock);
  ASSERT_TRUE(reopened);
  EXPECT_EQ(*reopened, (sync::SpoolOpened{3, 3, true}));
  ASSERT_TRUE(land(hash));
  EXPECT_EQ(read_file(landed() / "later.bin"), bytes);
}

TEST_F(PigeonLanding, TheLandingFolderIsTheSiblingsEntryElseHomeElseTheCurrentFolder) {
  struct Case {
    const char* what;
    std::optional<std::string> entry;  // none: no table at all
    std::optional<fs::path> home;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"its entry", std::string("/srv/drops"), fs::path("/home/u"), "/srv/drops"},
      {"an empty entry", std::string(""), fs::path("/home/u"), "/home/u"},
      {"no table", std::nullopt, fs::path("/home/u"), "/home/u"},
      {"no table and no home", std::nullopt, std::nullopt, "."},
  };
  for (const Case& c : cases) {
    // An absent entry here means no table at all, and a fresh table per case keeps the previous
    // case's folder out. An entry holding an empty string falls through to the home folder just as
    // a missing table does.
    if (c.entry) {
      app->landing_folders = std::make_shared<sync::LandingFolders>();
      app->landing_folders->folders[sibling_device()] = *c.entry;
    } else {
      app->landing_folders.reset();
    }
    // The home folder is a function, so a case can answer it with none and reach the last choice,
    // the current folder.
    app->home_folder = [home = c.home] { return home; };
    EXPECT_EQ(sync::landing_folder_for(*app, sibling_device()), c.want) << c.what;
  }
}

TEST_F(PigeonLanding, TheHostAsksItsSenderForEveryMissingSlotInOneWant) {
  const base::Bytes bytes = pigeon_file(5 * 262'144);
  const sync::PigeonHash hash = primitives::blake3(bytes);
  ASSERT_TRUE(sync::open_pigeon_spool(app->pigeon_spools, spools_folder(), hash, "five.bin", bytes.size(),
                                      base::Secret<32>(fleet_key()), sibling_device(), clock));
  // Slots 0, 1 and 3 of five are held, so the gaps are not one run: the want must list 2 and 4 in
  // a single frame.
  for (std::size_t i : {0, 1, 3}) write_slot(app->pigeon_spools.at(hash), i, bytes);
  sync::send_pigeon_want(*app, hash);
  auto frames = sent();
  ASSERT_EQ(frames.size(), 1u);
  auto want = network::wire::parse_pigeon_want(frames[0].frame);
  ASSERT_TRUE(want) << want.error().text;
  EXPECT_EQ(want->want, (std::vector<std::uint32_t>{2, 4}));
  EXPECT_EQ(want->tok, base::testing::filled(0x72));
  EXPECT_EQ(want->hash, hash);
  EXPECT_EQ(frames[0].recipient_key, sibling_device());
  EXPECT_EQ(frames[0].addr, network::SocketAddr::v4({127, 0, 0, 1}, 7000));
  EXPECT_EQ(log_lines_starting("PIGEON: asked d1d1d1d1 for 2 missing slot(s) of " + head(hash) + "\u2026").size(), 1u);

  // Nothing is asked once every slot is held, or of a device that is no sibling.
  for (std::size_t i : {2, 4}) write_slot(app->pigeon_spools.at(hash), i, bytes);
  // `sent()` above already took the first want, so an empty list here means this call made no
  // frame at all.
  sync::send_pigeon_want(*app, hash);
  EXPECT_TRUE(sent().empty());
}

}  // namespace
}  // namespace qorvat::testing
