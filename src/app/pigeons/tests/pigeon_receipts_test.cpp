// Pigeon frames through the drain of one application: as the host of the
// sibling D1…'s pigeons (chunks into the spool, acknowledgements, landing, the
// stall watch and the resume of an earlier run's spools), and as the sending
// device (acknowledgements shed or keep the copy, wants send slots again, a
// prepared pigeon is announced and sent). Spools live in the sandbox's
// runtime folder; time is the manual clock.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <future>
#include <mutex>
#include <utility>

#include "pigeon_testing.hpp"
#include "qorvat/conversation/row_kinds.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qorvat/storage/blob_store.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/messaging/send_gate.hpp"
#include "qorvat/app/network_events/status_drain.hpp"
#include "qorvat/app/pigeons/pigeon_prepared.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::testing {
namespace {

using namespace std::chrono_literals;
namespace ns = network::status;
namespace sync = ui::sync;
using base::testing::filled;

// Plays the host: updates go in through `carried_updates` as if they had been received, and a pass
// of `check_status_updates` handles them. Tests then read the results from the log, the frames
// handed out, the sibling's conversation and the landing folder. `deliver` also waits for the
// spool writer and takes its results in; `hand_over` stops before that, for tests that look at the
// gap between.
class PigeonHost : public PigeonAppTest {
 protected:
  void SetUp() override {
    PigeonAppTest::SetUp();
    if (app->peer_port == 0) app->peer_port = 4383;
    app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(filled(0x11)));
    app->identity.fleet_party_id = app->services->device_keys()->ed25519_public_key();
    app->contacts[0].sibling_conversation_id = filled(0xE2);
    app->contacts[0].sibling_participant_count = 1;
  }

  // The chunks of `bytes` as the sibling sends them.
  std::vector<ns::PigeonChunkReceived> chunks_of(const base::Bytes& bytes, std::string_view name,
                                                 std::optional<std::uint64_t> sz = std::nullopt) {
    // Each chunk carries the size, the sealed name, the hash of the whole and its own index, so
    // any chunk can be the first to arrive. `sz` replaces only the announced size: the refusal
    // test announces 2^62 over 1,000 bytes.
    std::vector<ns::PigeonChunkReceived> out;
    const auto sealed_name = primitives::seal_box(fleet_key(), base::ByteView(
        reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
    for (std::size_t at = 0, i = 0; at < bytes.size(); at += sync::kPigeonChunkSize, ++i) {
      const std::size_t n = std::min<std::size_t>(sync::kPigeonChunkSize, bytes.size() - at);
      auto sealed = primitives::seal_box(fleet_key(), base::ByteView(bytes).subspan(at, n));
      EXPECT_TRUE(sealed);
      out.push_back(ns::PigeonChunkReceived{sz.value_or(bytes.size()), std::move(*sealed), *sealed_name,
                                            primitives::blake3(bytes), sibling_device(),
                                            static_cast<std::uint32_t>(i)});
    }
    return out;
  }
  // The update's pass, then the spool writer's chunks taken in by the next tick.
  void deliver(ns::StatusUpdate u) {
    hand_over(std::move(u));
    settle_spool_writes(*app);
  }
  // Only the update's pass: its chunks are on their way to the spool writer.
  void hand_over(ns::StatusUpdate u) {
    app->carried_updates.push_back(std::move(u));
    (void)ui::check_status_updates(*app);
  }
  void drain() { (void)ui::check_status_updates(*app); }
  // The acknowledgements handed to the network thread since the last call, as (got, of).
  std::vector<std::pair<std::uint32_t, std::uint32_t>> acks() {
    // Takes everything waiting in `sent()`, not just acknowledgements: frames that do not parse as
    // one are skipped and gone for later calls. Tests that look for wants read `sent()`
    // themselves, and a bare call is a way to empty the list.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    for (const auto& r : sent()) {
      auto ack = network::wire::parse_pigeon_ack(r.frame);
      if (!ack) continue;
      EXPECT_EQ(r.recipient_key, sibling_device());
      out.emplace_back(ack->got, ack->of);
    }
    return out;
  }
  std::vector<std::string> sibling_notes() {
    std::vector<std::string> out;
    if (const conversation::Conversation* c = ui::conversation_for_contact(*app, 0)) {
      for (const auto& r : c->rows) out.push_back(r.content);
    }
    return out;
  }
  bool landed_once(const std::string& name) {
    // True means that the landing has ended, not that it worked: a failure line ends the wait too,
    // whichever pigeon it was for. Callers therefore check the file or the log afterwards. Each
    // try runs a pass, because the report of a landing is taken in by a pass.
    return base::testing::eventually([&] {
      drain();
      return !lines_starting("PIGEON: landed " + name + " at ").empty() ||
             !lines_starting("PIGEON: landing failed in ").empty();
    });
  }
  static std::vector<std::string> lines_starting(std::string_view p) { return log_lines_starting(p); }
};

TEST_F(PigeonHost, TheFirstAnnouncedChunkOpensTheSpoolAndTheWholeLandsOnce) {
  // 100 bytes short of three full slots, 786,332 in all, so the last slot is shorter than the
  // others.
  const base::Bytes bytes = pigeon_file(3 * 262'144 - 100);
  auto chunks = chunks_of(bytes, "three.bin");
  const sync::PigeonHash hash = chunks[0].hash;
  // The middle chunk comes first: the opening needs the size and name, not index 0. The line says
  // 0 of 3 held because it is written at the opening, before the chunk's own write counts.
  deliver(chunks[1]);
  EXPECT_EQ(lines_starting("PIGEON: spool opened by its first chunk for three.bin (" + std::to_string(bytes.size()) +
                           " bytes) from d1d1d1d1 \u2014 0 of 3 held")
                .size(),
            1u);
  EXPECT_EQ(app->pigeon_progress.at(hash).got, 1u);
  EXPECT_EQ(acks(), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 3}}));
  deliver(chunks[1]);  // a duplicate: nothing written, no new acknowledgement
  EXPECT_EQ(app->pigeon_spools.at(hash).filled, 1u);
  EXPECT_TRUE(acks().empty());
  deliver(chunks[0]);
  deliver(chunks[2]);
  EXPECT_EQ(acks(), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{2, 3}, {3, 3}}));
  ASSERT_TRUE(landed_once("three.bin"));
  // One more pass after the landing, so that a second landing would show as a second line.
  drain();
  EXPECT_EQ(lines_starting("PIGEON: landed three.bin at " + (landed() / "three.bin").string()).size(), 1u);
  EXPECT_EQ(read_file(landed() / "three.bin"), bytes);
  EXPECT_FALSE(app->pigeon_progress.contains(hash)) << "held whole, it is no longer shown as on its way";
  EXPECT_EQ(sibling_notes(), (std::vector<std::string>{(landed() / "three.bin").string()}))
      << "the landing note is a local row";

  deliver(chunks[0]);  // a late copy after the landing
  EXPECT_FALSE(app->pigeon_spools.contains(hash)) << "a landed pigeon opens no new spool";
  EXPECT_FALSE(app->pigeon_progress.contains(hash));
  EXPECT_TRUE(acks().empty());
  EXPECT_EQ(lines_starting("PIGEON: chunk 0 of " + sync::pigeon_short(hash) + ", which landed already").size(), 1u);
}

TEST_F(PigeonHost, ChunksFromOtherDevicesPastTheSlotsOfTheWrongLengthOrUnannouncedAreDropped) {
  const base::Bytes bytes = pigeon_file(2 * 262'144);
  auto chunks = chunks_of(bytes, "two.bin");
  const sync::PigeonHash hash = chunks[0].hash;

  ns::PigeonChunkReceived stranger = chunks[0];
  // No spool is open yet, so these two would have to open one. The first is not signed by the
  // sibling, and the second states no size, from which the slots are worked out.
  stranger.signer = filled(0xD9);
  deliver(stranger);
  ns::PigeonChunkReceived unannounced = chunks[0];
  unannounced.sz.reset();
  deliver(unannounced);
  EXPECT_TRUE(app->pigeon_spools.empty());
  EXPECT_EQ(lines_starting("PIGEON: chunk 0 of an unannounced pigeon from an older build \u2014 dropped").size(), 1u);

  deliver(chunks[0]);
  ASSERT_TRUE(app->pigeon_spools.contains(hash));
  // Throws away the acknowledgement of the opening chunk, so the empty list below speaks for the
  // three bad chunks alone.
  acks();
  ns::PigeonChunkReceived past = chunks[1];
  past.idx = 2;
  ns::PigeonChunkReceived other_sender = chunks[1];
  other_sender.signer = filled(0xD9);
  ns::PigeonChunkReceived short_one = chunks[1];
  // One sealed byte fewer than the slot holds. Of the three bad chunks only this one gives the
  // mismatch line for chunk 1, hence the count of one.
  short_one.data.pop_back();
  for (const auto& c : {past, other_sender, short_one}) deliver(c);
  EXPECT_EQ(lines_starting("PIGEON: chunk 1 write failed: spool slot length mismatch").size(), 1u);
  EXPECT_EQ(app->pigeon_spools.at(hash).filled, 1u);
  EXPECT_TRUE(acks().empty());
  deliver(chunks[1]);  // the slot stayed empty: the right copy fills it
  EXPECT_EQ(app->pigeon_spools.at(hash).filled, 2u);
}

// A crash tore the write of slot 0: half of it is on disk. Counted as held by
// "any byte not zero", it would be acknowledged and land corrupt.
TEST_F(PigeonHost, AHalfWrittenSlotIsNotHeldAndALaterCopyFillsIt) {
  const base::Bytes bytes = pigeon_file(2 * 262'144 - 7);
  auto chunks = chunks_of(bytes, "torn.bin");
  const sync::PigeonHash hash = chunks[0].hash;
  {
    auto opened = sync::open_pigeon_spool(app->pigeon_spools, spools_folder(), hash, "torn.bin", bytes.size(),
                                          base::Secret<32>(fleet_key()), sibling_device(), clock);
    ASSERT_TRUE(opened);
    const sync::PigeonSpool& s = app->pigeon_spools.at(hash);
    // Puts half of the sealed bytes straight into slot 0, past the spool writer, as a write cut
    // off midway would leave them.
    const std::size_t half = chunks[0].data.size() / 2;
    ASSERT_EQ(::pwrite(s.file.get(), chunks[0].data.data(), half, static_cast<off_t>(s.layout.offsets[0])),
              static_cast<ssize_t>(half));
    app->pigeon_spools.clear();  // the next start
  }
  // Without this the next pass would post a search of the spool folder, which could open this file
  // in place of the chunk.
  app->pigeon_resume_done = true;  // the resume is another test's
  // The opening must count slot 0 as missing, hence 0 of 2 held. The chunk then overwrites the
  // half, and the finished file equal to the source shows that no torn bytes were left.
  deliver(chunks[0]);
  EXPECT_EQ(lines_starting("PIGEON: spool opened by its first chunk for torn.bin").size(), 1u);
  EXPECT_EQ(lines_starting("PIGEON: spool opened by its first chunk for torn.bin (" + std::to_string(bytes.size()) +
                           " bytes) from d1d1d1d1 \u2014 0 of 2 held")
                .size(),
            1u);
  EXPECT_EQ(app->pigeon_spools.at(hash).filled, 1u) << "the torn slot was written again";
  deliver(chunks[1]);
  ASSERT_TRUE(landed_once("torn.bin"));
  EXPECT_EQ(read_file(landed() / "torn.bin"), bytes);
}

// Spool access that fails where a test says, and records the flushes.
class FaultySpoolFiles final : public sync::SpoolFiles {
 public:
  enum class Step { none, read, write, flush };
  // Set while the writer is idle; the next job posted sees them.
  Step fail = Step::none;
  int error = EIO;

  // "write <offset>" and "flush", in their order.
  std::vector<std::string> calls() const {
    std::lock_guard lock(mu_);
    return calls_;
  }

  std::expected<std::size_t, int> read_at(int fd, std::span<std::uint8_t> out, std::uint64_t offset) const override {
    if (fail == Step::read) return std::unexpected(error);
    return system->read_at(fd, out, offset);
  }
  std::expected<std::size_t, int> write_at(int fd, base::ByteView bytes, std::uint64_t offset) const override {
    if (fail == Step::write) return std::unexpected(error);
    record("write " + std::to_string(offset));
    return system->write_at(fd, bytes, offset);
  }
  std::expected<void, int> flush(int fd) const override {
    if (fail == Step::flush) return std::unexpected(error);
    record("flush");
    return system->flush(fd);
  }

 private:
  void record(std::string c) const {
    std::lock_guard lock(mu_);
    calls_.push_back(std::move(c));
  }
  std::shared_ptr<const sync::SpoolFiles> system = sync::system_spool_files();
  // Writes are recorded on the spool writer's thread and read on the test's, so the list is behind
  // a lock. It is mutable because the interface's methods are const.
  mutable std::mutex mu_;
  mutable std::vector<std::string> calls_;
};

class PigeonHostWriting : public PigeonHost {
 protected:
  void SetUp() override {
    PigeonHost::SetUp();
    app->spool_files = files;
  }
  std::vector<std::string> calls() {
    // Waits until the writer has run its queue, so the list is complete. `spool_writer` must exist
    // by now, which the first chunk handed over brings about.
    wait_for_worker(*app->spool_writer);
    return files->calls();
  }
  std::shared_ptr<FaultySpoolFiles> files = std::make_shared<FaultySpoolFiles>();
};

// Chunks are written on the spool writer; their effects come with the tick
// that takes them in, and the acknowledgement of the whole only after a flush.
TEST_F(PigeonHostWriting, AChunkCountsAndIsAcknowledgedOnlyOnceATickTakesItsWriteIn) {
  const base::Bytes bytes = pigeon_file(2 * 262'144);
  auto chunks = chunks_of(bytes, "late.bin");
  const sync::PigeonHash hash = chunks[0].hash;
  const sync::PigeonSpool* spool = nullptr;
  hand_over(chunks[0]);
  ASSERT_TRUE(app->spool_writer);
  spool = &app->pigeon_spools.at(hash);
  const std::string first_slot = "write " + std::to_string(spool->layout.offsets[0]);
  // The write has already happened, yet nothing below has moved: count, progress and
  // acknowledgement wait for the pass that takes the result in.
  EXPECT_EQ(calls(), (std::vector<std::string>{first_slot})) << "the first of two slots asks for no flush";
  EXPECT_TRUE(acks().empty()) << "nothing is acknowledged before a tick takes the write in";
  EXPECT_EQ(spool->filled, 0u);
  EXPECT_EQ(app->pigeon_progress.at(hash).got, 0u);
  drain();
  EXPECT_EQ(acks(), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 2}}));
  EXPECT_EQ(spool->filled, 1u);
  EXPECT_EQ(app->pigeon_progress.at(hash).got, 1u);

  hand_over(chunks[1]);
  const std::string second_slot = "write " + std::to_string(spool->layout.offsets[1]);
  // Order matters as much as presence: a flush before the second write would not cover it. Once
  // the flush succeeds, 2 of 2 may be acknowledged.
  EXPECT_EQ(calls(), (std::vector<std::string>{first_slot, second_slot, "flush"}))
      << "the write that makes the spool whole is flushed after it";
  EXPECT_TRUE(acks().empty());
  EXPECT_FALSE(spool->landing) << "no landing before the tick";
  // `spool` points into the table and is not read after this pass, since the landing it starts
  // takes the entry out.
  drain();
  EXPECT_EQ(acks(), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{2, 2}}));
  ASSERT_TRUE(landed_once("late.bin"));
  EXPECT_EQ(read_file(landed() / "late.bin"), bytes);
}

// A failed read or write is never acknowledged and leaves the slot for a
// later copy; a failed flush is never acknowledged as the whole.
TEST_F(PigeonHostWriting, AFailedReadWriteOrFlushIsLoggedAndNeverAcknowledged) {
  using Step = FaultySpoolFiles::Step;
  // `held` is the count of filled slots after chunk 1 met the fault: still 1 when its read or
  // write failed, 2 when only the flush did, because the slot had been written by then.
  struct Case {
    Step fail;
    int error;
    std::string line;
    std::uint32_t held;
  };
  // A failing read is reported as a failed write, because the slot is read as part of writing a
  // chunk.
  const std::vector<Case> cases = {
      {Step::read, EIO, "PIGEON: chunk 1 write failed: Input/output error", 1},
      {Step::write, ENOSPC, "PIGEON: chunk 1 write failed: No space left on device", 1},
      {Step::flush, EIO, "PIGEON: spool flush failed: Input/output error", 2},
  };
  std::uint8_t seed = 1;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.line);
    logging::clear_log();
    // Chunk 0 has to be stored without a fault, so the one left by the previous case is lifted
    // first. The new fault is set only after `deliver` has returned, with the writer idle.
    files->fail = Step::none;
    const base::Bytes bytes = pigeon_file(2 * 262'144 - 9, ++seed);
    auto chunks = chunks_of(bytes, "f" + std::to_string(seed) + ".bin");
    const sync::PigeonHash hash = chunks[0].hash;
    deliver(chunks[0]);
    EXPECT_EQ(acks(), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 2}}));
    files->fail = k.fail;
    files->error = k.error;
    deliver(chunks[1]);
    EXPECT_EQ(lines_starting(k.line).size(), 1u);
    EXPECT_TRUE(acks().empty());
    // A flush failure leaves a whole spool with no acknowledgement of 2 of 2. The file still lands
    // from what was written, so this case ends here; the other two send the chunk again.
    if (k.fail == Step::flush) {
      EXPECT_EQ(app->pigeon_spools.at(hash).filled, 2u) << "the slot itself was written";
      ASSERT_TRUE(landed_once("f" + std::to_string(seed) + ".bin"));
      continue;
    }
    EXPECT_EQ(app->pigeon_spools.at(hash).filled, k.held);
    EXPECT_EQ(app->pigeon_progress.at(hash).got, k.held);
    EXPECT_FALSE(app->pigeon_spools.at(hash).landing);
    files->fail = Step::none;
    deliver(chunks[1]);  // the slot stayed empty: a later copy fills it
    EXPECT_EQ(acks(), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{2, 2}}));
    ASSERT_TRUE(landed_once("f" + std::to_string(seed) + ".bin"));
    EXPECT_EQ(read_file(landed() / ("f" + std::to_string(seed) + ".bin")), bytes);
  }
}

// A write whose spool was given up, or given up and opened again, while it ran
// is dropped: its effects never reach the spool now held.
TEST_F(PigeonHostWriting, AWriteWhoseSpoolClosedOrWasOpenedAgainMeanwhileIsDropped) {
  // No resume: its find could come back after the spool was given up and open it again from its file.
  app->pigeon_resume_done = true;
  // Runs once with no spool in the table and once with a new opening of the same file. The second
  // is the harder case: the hash matches again, so only the opening's number tells the old write
  // from a new one.
  for (const bool reopened : {false, true}) {
    SCOPED_TRACE(reopened ? "opened again" : "closed");
    logging::clear_log();
    const base::Bytes bytes = pigeon_file(3 * 262'144, reopened ? 21 : 22);
    auto chunks = chunks_of(bytes, "gone.bin");
    const sync::PigeonHash hash = chunks[0].hash;
    hand_over(chunks[0]);
    // Slot 0 must be on disk and its result waiting before the spool is given up, otherwise the
    // reopening could not count on finding it.
    wait_for_worker(*app->spool_writer);
    app->pigeon_spools.erase(hash);  // given up: its file stays
    app->pigeon_progress.erase(hash);
    if (reopened) {
      ASSERT_TRUE(sync::open_pigeon_spool(app->pigeon_spools, spools_folder(), hash, "gone.bin", bytes.size(),
                                          base::Secret<32>(fleet_key()), sibling_device(), clock));
    }
    drain();
    EXPECT_EQ(lines_starting("PIGEON: chunk 0 of " + head(hash) + " was written after its spool closed \u2014 dropped")
                  .size(),
              1u);
    EXPECT_TRUE(acks().empty());
    EXPECT_FALSE(app->pigeon_progress.contains(hash));
    if (reopened) {
      EXPECT_EQ(app->pigeon_spools.at(hash).filled, 1u) << "the opening found the slot on disk; nothing more counted";
      // The old write must not lower this opening's `writing`, which started at 0.
      EXPECT_EQ(app->pigeon_spools.at(hash).writing, 0u);
    } else {
      EXPECT_FALSE(app->pigeon_spools.contains(hash));
    }
    app->pigeon_spools.clear();
  }
}

// The first chunk's size sizes the spool and its slot table.
TEST_F(PigeonHost, ASizeOfTwoToTheSixtySecondIsRefusedBeforeAnythingIsMade) {
  // One slot holds 2^18 bytes, so 2^62 bytes need 2^44 slots, 17,592,186,044,416, far beyond the
  // cap of 2^20. The largest spool under that cap is 2^38 bytes. The 1,000 bytes actually sent
  // play no part.
  auto chunks = chunks_of(pigeon_file(1000), "huge.bin", std::uint64_t{1} << 62);
  deliver(chunks[0]);
  EXPECT_EQ(lines_starting("PIGEON: spool open failed: spool: 4611686018427387904 bytes take 17592186044416 slots, "
                           "past the cap of 1048576")
                .size(),
            1u);
  EXPECT_TRUE(app->pigeon_spools.empty());
  EXPECT_TRUE(app->pigeon_progress.empty());
  EXPECT_FALSE(pigeon_fs::exists(spool_path(chunks[0].hash)));
  EXPECT_TRUE(acks().empty());
}

// A landing that fails after the sender shed its copy must not lose the file.
TEST_F(PigeonHost, AFailedLandingKeepsTheSpoolWithANoteAndTheNextStartLandsIt) {
  const base::Bytes bytes = pigeon_file(262'144 + 5);
  auto chunks = chunks_of(bytes, "kept.bin");
  const sync::PigeonHash hash = chunks[0].hash;
  const pigeon_fs::path blocked = root() / "blocked";
  { std::ofstream(blocked) << "a file where the folder should be"; }
  // The sibling's own folder entry now names a plain file, so the landing gets as far as the
  // export and fails there.
  app->landing_folders->folders[sibling_device()] = blocked.string();
  for (const auto& c : chunks) deliver(c);
  // True here because of the failure line; this landing is meant to fail.
  ASSERT_TRUE(landed_once("kept.bin"));
  EXPECT_EQ(lines_starting("PIGEON: landing failed in " + blocked.string()).size(), 1u);
  EXPECT_EQ(sibling_notes(), (std::vector<std::string>{text::ui_text(text::ui_key<583>(blocked.string())).to_string()}));
  EXPECT_TRUE(pigeon_fs::exists(spool_path(hash))) << "the spool waits for the next session";
  // The entry has to leave the table: the resume skips any hash it finds there, and the next start
  // could not land the spool.
  EXPECT_FALSE(app->pigeon_spools.contains(hash));

  // The next start: its resume finds the whole spool and lands it.
  app->landing_folders->folders[sibling_device()] = landed().string();
  // Clearing the flag stands for a restart: the next pass posts the search again. All slots are
  // held, so the spool goes straight to a landing and no want is needed.
  app->pigeon_resume_done = false;
  drain();
  ASSERT_TRUE(base::testing::eventually([&] {
    drain();
    return !lines_starting("PIGEON: landed kept.bin at ").empty();
  }));
  EXPECT_EQ(read_file(landed() / "kept.bin"), bytes);
  EXPECT_FALSE(pigeon_fs::exists(spool_path(hash)));
}

TEST_F(PigeonHost, AStalledSpoolIsProddedEightTimesTwentySecondsApartThenGivenUpWithANotice) {
  const base::Bytes bytes = pigeon_file(3 * 262'144);
  auto chunks = chunks_of(bytes, "slow.bin");
  const sync::PigeonHash hash = chunks[0].hash;
  const std::string head8 = head(hash) + "\u2026";
  deliver(chunks[0]);
  sent();
  // A spool is prodded once 20 whole seconds have passed since it last moved: nothing at 19, one
  // prod at 20. Each prod sets that time anew, so the eight fall at 20, 40 and so on up to 160
  // seconds.
  for (int prod = 1; prod <= 8; ++prod) {
    clock.advance(19s);
    drain();
    EXPECT_EQ(lines_starting("PIGEON: " + head8 + " stopped moving").size(), prod - 1u);
    clock.advance(1s);
    drain();
    EXPECT_EQ(lines_starting("PIGEON: " + head8 + " stopped moving \u2014 asking for what is missing").size(),
              static_cast<std::size_t>(prod));
    std::size_t wants = 0;
    for (const auto& r : sent()) wants += network::wire::parse_pigeon_want(r.frame).has_value();
    EXPECT_EQ(wants, 1u) << "each prod asks the sender";
  }
  EXPECT_TRUE(sibling_notes().empty());
  // The ninth stall, at 180 seconds, takes the count past eight, so the spool leaves the table
  // instead of being asked for again.
  clock.advance(20s);
  drain();
  EXPECT_EQ(lines_starting("PIGEON: slow.bin \u2014 no answer after 8 asks; the spool stays on disk for the next session")
                .size(),
            1u);
  EXPECT_FALSE(app->pigeon_spools.contains(hash));
  EXPECT_FALSE(app->pigeon_progress.contains(hash));
  EXPECT_TRUE(pigeon_fs::exists(spool_path(hash)));
  EXPECT_EQ(sibling_notes(), (std::vector<std::string>{text::ui_text(text::ui_key<584>("slow.bin")).to_string()}));
  EXPECT_EQ(sibling_notes()[0], "(slow.bin stopped arriving \u2014 the part that landed is kept; drop it again to finish)");
  const conversation::MessageRow& notice = ui::conversation_for_contact(*app, 0)->rows[0];
  EXPECT_FALSE(ui::is_held_row(notice)) << "a local notice is never sent when the chain is ready";
  EXPECT_EQ(notice.ref_kind, conversation::kBridgeOutputRef);
  EXPECT_TRUE(app->queued_sends.empty());

  // The next start resumes it, once.
  app->pigeon_resume_done = false;
  drain();
  settle_spool_writes(*app);
  EXPECT_EQ(lines_starting("PIGEON: resumed slow.bin from a previous session \u2014 1 of 3 held, asking d1d1d1d1 for the "
                           "rest")
                .size(),
            1u);
  EXPECT_EQ(app->pigeon_progress.at(hash).got, 1u);
  EXPECT_EQ(app->pigeon_progress.at(hash).of, 3u);
  // Eight prods and the resume's own want make nine, each for slots 1 and 2.
  EXPECT_EQ(lines_starting("PIGEON: asked d1d1d1d1 for 2 missing slot(s) of " + head8).size(), 9u);
  // A second search finds the same file, but the hash is in the table by then, so the find is
  // passed over.
  app->pigeon_resume_done = false;
  drain();
  settle_spool_writes(*app);
  EXPECT_EQ(lines_starting("PIGEON: resumed slow.bin").size(), 1u) << "a spool already open is not resumed again";
}

// The spools of an earlier run are found on the spool writer; what the tick
// takes in after our session ended is dropped, and a spool opened again by a
// first chunk meanwhile keeps that opening.
TEST_F(PigeonHost, EarlierSpoolsFoundOffTheTickAreDroppedOnceTheSessionEndedAndNeverReplaceAnOpening) {
  const base::Bytes partial = pigeon_file(3 * 262'144, 31), other = pigeon_file(2 * 262'144, 32);
  auto partial_chunks = chunks_of(partial, "part.bin"), other_chunks = chunks_of(other, "other.bin");
  const sync::PigeonHash hash = partial_chunks[0].hash, other_hash = other_chunks[0].hash;
  app->pigeon_resume_done = true;
  deliver(partial_chunks[0]);
  deliver(other_chunks[0]);
  app->pigeon_spools.clear();  // the next start
  app->pigeon_progress.clear();
  // The signed-out round comes first because it leaves both files as they were; the second round
  // lands one of them.
  for (const bool signed_out : {true, false}) {
    SCOPED_TRACE(signed_out ? "the session ended" : "one spool opened again");
    logging::clear_log();
    sent();
    app->pigeon_resume_done = false;
    // The writer waits until the step below is done, so the finds come back after it.
    ASSERT_TRUE(app->spool_writer);
    // The gate is posted before the pass that posts the search, and the writer takes its jobs in
    // turn, so the finds cannot come back until `release` opens it.
    std::promise<void> go;
    // Opens the gate once, since a second `set_value` would throw. The destructor covers a failed
    // ASSERT, which leaves the test early with the writer still waiting.
    struct Release {
      std::promise<void>& go;
      bool done = false;
      void now() {
        if (!std::exchange(done, true)) go.set_value();
      }
      ~Release() { now(); }
    } release{go};
    ASSERT_TRUE(qorvat::app::post_boxed_job(*app->spool_writer, [held = go.get_future().share()] { held.wait(); }));
    drain();
    ASSERT_TRUE(app->pigeon_resume_done);
    EXPECT_TRUE(app->pigeon_spools.empty()) << "nothing recorded before the tick takes the finds in";
    const auto session = app->live_session;
    if (signed_out) {
      app->live_session.reset();
    } else {
      // A first chunk of the other pigeon opens its spool again before the finds are taken in.
      ASSERT_TRUE(sync::open_pigeon_spool(app->pigeon_spools, spools_folder(), other_hash, "other.bin", other.size(),
                                          base::Secret<32>(fleet_key()), sibling_device(), clock));
    }
    const std::uint64_t opening = signed_out ? 0 : app->pigeon_spools.at(other_hash).opening;
    release.now();
    settle_spool_writes(*app);
    if (signed_out) {
      EXPECT_EQ(lines_starting("PIGEON: 2 spool(s) of an earlier run found after our session ended \u2014 not "
                               "resumed")
                    .size(),
                1u);
      EXPECT_TRUE(app->pigeon_spools.empty());
      EXPECT_TRUE(lines_starting("PIGEON: resumed").empty());
      EXPECT_TRUE(sent().empty()) << "no want asked";
      app->live_session = session;
      app->pigeon_spools.clear();
      continue;
    }
    EXPECT_EQ(app->pigeon_spools.at(other_hash).opening, opening) << "the opening since is kept";
    EXPECT_TRUE(lines_starting("PIGEON: resumed other.bin").empty());
    EXPECT_EQ(lines_starting("PIGEON: resumed part.bin from a previous session \u2014 1 of 3 held, asking d1d1d1d1 "
                             "for the rest")
                  .size(),
              1u);
    EXPECT_EQ(app->pigeon_progress.at(hash).got, 1u);
    EXPECT_EQ(app->pigeon_spools.at(hash).filled, 1u);
    // Slot 0 of this spool was on disk before the reopening, so chunk 1 is all it lacks to land.
    deliver(other_chunks[1]);
    ASSERT_TRUE(landed_once("other.bin"));
    EXPECT_EQ(read_file(landed() / "other.bin"), other);
  }
}

class PigeonHostBeforeTheFleetKey : public PigeonHost {
 protected:
  bool holds_fleet_key() const override { return false; }
};

TEST_F(PigeonHostBeforeTheFleetKey, TheResumeWaitsForTheFleetKeyAndSkipsFilesThatAreNotSpools) {
  drain();
  // The flag stays unset when the key is missing; set too early, it would rule out any later
  // search in this run.
  EXPECT_FALSE(app->pigeon_resume_done);
  pigeon_fs::create_directories(spools_folder());
  { std::ofstream(spools_folder() / "pigeon-0000000000000000.spool") << "not a spool"; }
  { std::ofstream(spools_folder() / "notes.txt") << "x"; }
  // Both files are in place before the key arrives. The first has the prefix and ending of a
  // spool's name and is refused when its register is decoded; the second is refused by its name.
  app->services->fleet_key().set(base::Secret<32>(fleet_key()));
  drain();
  EXPECT_TRUE(app->pigeon_resume_done);
  settle_spool_writes(*app);
  EXPECT_TRUE(app->pigeon_spools.empty());
  EXPECT_TRUE(lines_starting("PIGEON: resumed").empty());
}

// The same application on the sending side: it holds the copy and gets acknowledgements and wants
// from the sibling. Its helpers build an outgoing pigeon without a real drop.
class PigeonSender : public PigeonHost {
 protected:
  // A stored blob this device sends, with its progress and outgoing entries.
  sync::PigeonHash sending(std::uint8_t seed, bool keep) {
    // The copy is one chunk of 2,000 bytes, while the progress says 0 of 5. The two need not
    // agree: the acknowledgement tests count to 5, and the want test asks for a slot beyond the
    // one chunk. `keep` marks bytes that the vault held before the drop.
    const base::Bytes bytes = pigeon_file(2000, seed);
    const sync::PigeonHash hash = primitives::blake3(bytes);
    EXPECT_TRUE(storage::save_blob(*app->services, blob_secret(), hash, bytes));
    app->outgoing_pigeons[hash] = sync::OutgoingPigeon{"doc" + std::to_string(seed), {hash}, 2000, true,
                                                       sibling_device(), keep};
    app->pigeon_progress[hash] = sync::PigeonProgress{"doc" + std::to_string(seed), {}, sibling_device(), 0, 5};
    return hash;
  }
  static ns::PigeonAckReceived ack(const sync::PigeonHash& hash, std::uint32_t got, std::uint32_t of,
                                   std::array<std::uint8_t, 32> from = sibling_device()) {
    network::wire::PigeonAckFrame f;
    f.hash = hash;
    f.got = got;
    f.of = of;
    f.sender = from;
    return ns::PigeonAckReceived{f};
  }
  bool vault_holds(const sync::PigeonHash& h) { return storage::read_whole_blob(*app->services, h).has_value(); }
};

TEST_F(PigeonSender, AcknowledgementsMoveTheProgressAndTheLastShedsTheCopyUnlessTheVaultHeldItBefore) {
  const sync::PigeonHash shed = sending(1, false), kept = sending(2, true);
  deliver(ack(shed, 3, 5));
  EXPECT_EQ(app->pigeon_progress.at(shed).got, 3u);
  EXPECT_TRUE(app->outgoing_pigeons.contains(shed));
  // Acknowledgements can arrive out of order, so a lower count than the one shown is ignored.
  deliver(ack(shed, 2, 5));
  EXPECT_EQ(app->pigeon_progress.at(shed).got, 3u) << "never back";
  // A complete count, but from a device that is not the sibling: it must not shed the copy.
  deliver(ack(shed, 5, 5, filled(0xD9)));
  EXPECT_TRUE(app->outgoing_pigeons.contains(shed)) << "only the sibling's device acknowledges";

  deliver(ack(shed, 5, 5));
  EXPECT_EQ(lines_starting("PIGEON: doc1 \u2014 host d1d1d1d1 holds every one of 5 chunk(s); landing next").size(), 1u);
  EXPECT_EQ(lines_starting("PIGEON: doc1 delivered \u2014 the local copy is shed").size(), 1u);
  EXPECT_FALSE(app->pigeon_progress.contains(shed));
  EXPECT_FALSE(app->outgoing_pigeons.contains(shed));
  // The entries go during the pass, while the vault copy may go a little later, so this check
  // waits.
  EXPECT_TRUE(base::testing::eventually([&] { return !vault_holds(shed); }));

  deliver(ack(kept, 5, 5));
  EXPECT_EQ(lines_starting("PIGEON: doc2 delivered \u2014 the vault held these bytes before the drop, so they stay")
                .size(),
            1u);
  EXPECT_FALSE(app->outgoing_pigeons.contains(kept));
  EXPECT_TRUE(vault_holds(kept));

  const std::size_t lines = lines_starting("PIGEON: ").size();
  deliver(ack(kept, 5, 5));          // the same one twice
  deliver(ack(filled(0x99), 5, 5));  // nothing known of it
  app->outgoing_pigeons[filled(0x98)] = sync::OutgoingPigeon{"zero", {}, 0, true, sibling_device(), false};
  // Got equals of here, which would pass for complete if zero were not ruled out, and the entry
  // would be dropped.
  deliver(ack(filled(0x98), 0, 0));  // of 0 is never complete
  EXPECT_EQ(lines_starting("PIGEON: ").size(), lines) << "nothing more is logged";
  EXPECT_TRUE(app->outgoing_pigeons.contains(filled(0x98)));
}

TEST_F(PigeonSender, AWantFromTheSiblingSendsThoseSlotsAgainAndOneFromAnotherDeviceIsDropped) {
  const sync::PigeonHash hash = sending(3, false);
  deliver(ns::PigeonWantReceived{{0}, hash, filled(0xD9)});
  EXPECT_TRUE(lines_starting("PIGEON: host ").empty());
  // The line counts both slots asked for, but the copy has a single chunk, so slot 4 has nothing
  // to send and the repair reports 1 of 1.
  deliver(ns::PigeonWantReceived{{0, 4}, hash, sibling_device()});
  EXPECT_EQ(lines_starting("PIGEON: host d1d1d1d1 asks for 2 slot(s) of " + head(hash) + "\u2026").size(), 1u);
  EXPECT_TRUE(base::testing::eventually([&] {
    return !lines_starting("PIGEON: " + head(hash) + "\u2026 \u2014 1 of 1 chunk(s) sent (repair)").empty();
  }));
}

TEST_F(PigeonSender, APreparedPigeonIsAnnouncedShownKeptAndSentWhole) {
  const base::Bytes bytes = pigeon_file(1500, 4);
  const sync::PigeonHash hash = primitives::blake3(bytes);
  ASSERT_TRUE(storage::save_blob(*app->services, blob_secret(), hash, bytes));
  // The outgoing entry goes in with an empty sibling; the pass finds the contact by its id and
  // fills in its device, as the check further down shows.
  sync::PreparedPigeon p{app->contacts[0].id, hash, sync::OutgoingPigeon{"drop.txt", {hash}, 1500, true, {}, false}, 1};
  ASSERT_TRUE(app->worker_channels->sibling_drops.tx.send(p));
  ui::StagedAttachment composing;
  composing.preview = {1, 2};
  app->staged_attachment = composing;
  drain();
  EXPECT_EQ(lines_starting("PIGEON: drop.txt (1500 bytes, 1 chunk(s)) announced \u2014 the copy stays here until the "
                           "host holds every chunk")
                .size(),
            1u);
  EXPECT_EQ(app->pigeon_progress.at(hash), (sync::PigeonProgress{"drop.txt", clock.monotonic_now(), sibling_device(), 0, 1}));
  EXPECT_EQ(app->outgoing_pigeons.at(hash).sibling, sibling_device());
  EXPECT_EQ(app->staged_attachment, composing) << "what the user staged stays staged";
  const conversation::Conversation* conv = ui::conversation_for_contact(*app, 0);
  ASSERT_NE(conv, nullptr);
  ASSERT_EQ(conv->rows.size(), 1u);
  EXPECT_EQ(conv->rows[0].ref_kind, conversation::kPigeonRef);
  ASSERT_TRUE(conv->rows[0].file);
  EXPECT_EQ(conv->rows[0].file->file_hash, hash);
  EXPECT_EQ(conv->rows[0].file->file_name, "drop.txt");
  EXPECT_TRUE(base::testing::eventually(
      [&] { return !lines_starting("PIGEON: " + head(hash) + "\u2026 \u2014 1 of 1 chunk(s) sent").empty(); }));

  // Prepared again: announced again, its entries replaced.
  p.copy.name = "drop2.txt";
  ASSERT_TRUE(app->worker_channels->sibling_drops.tx.send(p));
  drain();
  EXPECT_EQ(app->pigeon_progress.at(hash).name, "drop2.txt");
  EXPECT_EQ(app->outgoing_pigeons.at(hash).name, "drop2.txt");

  // No contact has this id, as if the sibling had been removed while the pigeon was being
  // prepared.
  p.sibling = filled(0x01);
  ASSERT_TRUE(app->worker_channels->sibling_drops.tx.send(p));
  drain();
  EXPECT_EQ(lines_starting("PIGEON: the sibling was removed before its drop was ready \u2014 not sent").size(), 1u);
}

TEST_F(PigeonSender, EveryLandingReportWaitingIsTakenAndOnlyAKnownSiblingGetsItsNote) {
  // One pigeon is complete and one still moving; the pass drops the complete one's progress,
  // though neither hash appears in the reports.
  app->pigeon_progress[filled(0x31)] = sync::PigeonProgress{"done", {}, sibling_device(), 4, 4};
  app->pigeon_progress[filled(0x32)] = sync::PigeonProgress{"going", {}, sibling_device(), 1, 4};
  auto& tx = app->worker_channels->pigeon_reassembly.tx;
  // Three reports wait before a single pass. The second names a contact that does not exist: its
  // landing is logged, but no note is written. The third has no written path and so counts as
  // failed, with a note naming the folder.
  ASSERT_TRUE(tx.send(sync::LandingReport{"a", filled(0x41), app->contacts[0].id, "/f", std::string("/f/a"), false}));
  ASSERT_TRUE(tx.send(sync::LandingReport{"b", filled(0x42), filled(0x01), "/f", std::string("/f/b"), false}));
  ASSERT_TRUE(tx.send(sync::LandingReport{"c", filled(0x43), app->contacts[0].id, "/g", std::nullopt, true}));
  drain();
  EXPECT_EQ(lines_starting("PIGEON: landed ").size(), 2u);
  EXPECT_EQ(lines_starting("PIGEON: landing failed in /g").size(), 1u);
  EXPECT_EQ(sibling_notes(),
            (std::vector<std::string>{"/f/a", text::ui_text(text::ui_key<583>(std::string("/g"))).to_string()}));
  EXPECT_FALSE(app->pigeon_progress.contains(filled(0x31)));
  EXPECT_TRUE(app->pigeon_progress.contains(filled(0x32)));
}

}  // namespace
}  // namespace qorvat::testing
