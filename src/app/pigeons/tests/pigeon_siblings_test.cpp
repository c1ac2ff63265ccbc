// A file dropped for a sibling, between two devices of one fleet started by
// their own init: A announces a prepared pigeon and sends its slots, B's drain
// opens the spool on the first chunk, acknowledges, and lands the whole; A's
// drain sheds its copy on the last acknowledgement, or keeps it when the vault
// held the bytes before. Frames travel as each device handed them to its
// network thread.

#include <gtest/gtest.h>

#include <filesystem>

#include "base/testing/eventually.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qorvat/storage/blob_store.hpp"
#include "qorvat/app/pigeons/pigeon_spool.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "pigeon_testing.hpp"
#include "sibling_pair_fixture.hpp"

namespace qorvat::testing {
namespace {

namespace fs = std::filesystem;
namespace ns = network::status;
namespace sync = ui::sync;
using base::testing::filled;

// Plays both ends of a transfer in one process, with the test itself as the network. drop_on_a
// stores the bytes and starts A's job, chunks_from_a collects its frames, and the test delivers
// them to B one by one, then carries B's acknowledgements back to A. Reading a device's sent
// requests uses them up, so each frame is seen once and frames of another kind read along the way
// are lost to later readers. Progress on either side depends on the test calling
// check_status_updates or deliver.
class PigeonSiblings : public SiblingPair {
 protected:
  void SetUp() override {
    SiblingPair::SetUp();
    for (Device* d : {&a, &b}) {
      ui::SessionRoots roots;
      // Both devices get the same roots, filled with 1, 2 and 3, and secret() equals the first of
      // them, so the two vaults are keyed alike.
      for (std::size_t i = 0; i < 3; ++i) roots.parts[i] = base::Secret<32>(filled(static_cast<std::uint8_t>(i + 1)));
      d->app->live_session = roots;
      d->app->services->ensure_blob_key(secret());
    }
    b.app->landing_folders = std::make_shared<sync::LandingFolders>();
    // The folder is looked up by the sender's key, so B needs an entry for A before the first drop
    // arrives.
    b.app->landing_folders->folders[a.key] = landed().string();
  }
  static std::array<std::uint8_t, 32> secret() { return filled(0x01); }
  fs::path landed() const { return root() / "landed"; }
  static std::string head(std::span<const std::uint8_t> k) { return base::to_hex(k.first(4)); }

  // A xorshift generator with a fixed seed gives the same bytes on each run, and chunks that
  // differ, so swapped slots would show in the final comparison. The seed must not be zero, as the
  // state would then stay zero.
  static base::Bytes file_bytes(std::size_t n) {
    base::Bytes out(n);
    std::uint32_t x = 0x2545F491u;
    for (auto& v : out) {
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      v = static_cast<std::uint8_t>(x);
    }
    return out;
  }

  // A holds `bytes`, and its preparation hands the drop for B over.
  sync::PigeonHash drop_on_a(const base::Bytes& bytes, const std::string& name, bool keep) {
    const sync::PigeonHash hash = primitives::blake3(bytes);
    auto stored = storage::save_blob(*a.app->services, secret(), hash, bytes);
    EXPECT_TRUE(stored);
    // Starts as a value stored whole, whose one chunk hash is the hash of the file. If the save
    // returned a manifest, its chunk hashes replace that and set the slot count.
    sync::OutgoingPigeon copy{name, {hash}, bytes.size(), true, {}, keep};
    std::uint32_t slots = 1;
    if (stored && *stored) {
      copy.chunks = (*stored)->chunk_hashes;
      copy.whole = false;
      slots = static_cast<std::uint32_t>(copy.chunks.size());
    }
    // The drop takes effect in the status check that follows, so callers can read pigeon_progress
    // as soon as this method returns.
    EXPECT_TRUE(a.app->worker_channels->sibling_drops.tx.send(
        sync::PreparedPigeon{a.app->contacts[0].id, hash, std::move(copy), slots}));
    (void)ui::check_status_updates(*a.app);
    return hash;
  }
  // The chunk frames A's send job handed over, in the order sent.
  std::vector<network::wire::PigeonChunkFrame> chunks_from_a(std::size_t n) {
    // Kept outside the polled lambda because each poll sees only newly sent requests. Frames that
    // do not parse as chunks, such as the announcement, are skipped.
    std::vector<network::wire::PigeonChunkFrame> out;
    EXPECT_TRUE(base::testing::eventually([&] {
      for (const auto& r : sent(a)) {
        if (auto f = network::wire::parse_pigeon_chunk(r.frame)) out.push_back(std::move(*f));
      }
      return out.size() >= n;
    }));
    return out;
  }
  static std::vector<network::wire::PigeonAckFrame> acks_from(Device& d) {
    std::vector<network::wire::PigeonAckFrame> out;
    for (const auto& r : sent(d)) {
      if (auto f = network::wire::parse_pigeon_ack(r.frame)) out.push_back(*f);
    }
    return out;
  }
  bool landed_on_b(const std::string& name) {
    // The status check runs inside the poll because landing advances through B's drain, which
    // nothing else in the test runs.
    return base::testing::eventually([&] {
      (void)ui::check_status_updates(*b.app);
      return !log_lines_starting("PIGEON: landed " + name + " at ").empty();
    });
  }
  // A value may be stored chunked or whole, so it counts as gone only when neither lookup finds
  // it.
  bool a_holds(const sync::PigeonHash& h) {
    return storage::load_blob_manifest(*a.app->services, h).has_value() ||
           storage::read_whole_blob(*a.app->services, h).has_value();
  }
};

TEST_F(PigeonSiblings, AHundredSlotPigeonIsAcknowledgedAtItsFirstChunkEverySixtyFourthAndItsLastThenLandsOnce) {
  const base::Bytes bytes = file_bytes(100 * 262'144 - 1'000);
  const sync::PigeonHash hash = drop_on_a(bytes, "big.bin", false);
  ASSERT_EQ(a.app->pigeon_progress.at(hash).of, 100u);
  const auto chunks = chunks_from_a(100);
  ASSERT_EQ(chunks.size(), 100u);

  std::vector<std::uint32_t> gots;
  std::vector<network::wire::PigeonAckFrame> acks;
  for (const auto& f : chunks) {
    deliver(b, ns::PigeonChunkReceived{f.sz, f.data, f.snm, f.hash, f.sender, f.idx});
    // Lets the spool write finish before the acknowledgements are read, so each one is collected
    // right after the chunk that caused it.
    settle_spool_writes(*b.app);
    for (const auto& ack : acks_from(b)) {
      EXPECT_EQ(ack.of, 100u);
      gots.push_back(ack.got);
      acks.push_back(ack);
    }
  }
  EXPECT_EQ(log_lines_starting("PIGEON: spool opened by its first chunk for big.bin (" + std::to_string(bytes.size()) +
                               " bytes) from " + head(a.key) + " \u2014 0 of 100 held")
                .size(),
            1u);
  // An acknowledgement is due whenever held * 64 / 100, in whole numbers, goes up. It rises from 0
  // to 1 at 2 chunks, stays at 1 for 3 and reaches 2 at 4. That gives 64 steps, the last at 100,
  // and the first chunk, which causes no step, makes 65.
  std::vector<std::uint32_t> want = {1};
  for (std::uint32_t h = 2; h <= 100; ++h) {
    if ((h - 1) * 64 / 100 != h * 64 / 100 || h == 100) want.push_back(h);
  }
  EXPECT_EQ(gots, want);
  EXPECT_EQ(gots.size(), 65u);

  ASSERT_TRUE(landed_on_b("big.bin"));
  // Further drains after the landing show that it is not repeated.
  for (int i = 0; i < 3; ++i) (void)ui::check_status_updates(*b.app);
  EXPECT_EQ(log_lines_starting("PIGEON: landed big.bin at ").size(), 1u);
  EXPECT_EQ(base::testing::read_file(landed() / "big.bin"), bytes);
  EXPECT_TRUE(b.app->pigeon_spools.empty());

  // A follows the acknowledgements and sheds its copy on the last one only.
  for (std::size_t i = 0; i + 1 < acks.size(); ++i) deliver(a, ns::PigeonAckReceived{acks[i]});
  // The last but one acknowledgement reports 99 chunks, so one missing chunk is enough for A to
  // keep its copy.
  EXPECT_EQ(a.app->pigeon_progress.at(hash).got, acks[acks.size() - 2].got);
  EXPECT_TRUE(a.app->outgoing_pigeons.contains(hash));
  EXPECT_TRUE(a_holds(hash));
  deliver(a, ns::PigeonAckReceived{acks.back()});
  EXPECT_EQ(log_lines_starting("PIGEON: big.bin \u2014 host " + head(b.key) + " holds every one of 100 chunk(s); landing next")
                .size(),
            1u);
  EXPECT_EQ(log_lines_starting("PIGEON: big.bin delivered \u2014 the local copy is shed").size(), 1u);
  EXPECT_FALSE(a.app->pigeon_progress.contains(hash));
  // The progress entry is gone at once, but the removal from the vault is polled for, as it may
  // finish later.
  EXPECT_TRUE(base::testing::eventually([&] { return !a_holds(hash); }));
}

TEST_F(PigeonSiblings, ACopyTheVaultHeldBeforeTheDropStaysOnceDelivered) {
  // With 5,000 bytes there is a single slot, so its one acknowledgement is both the first and the
  // last and settles the delivery on A.
  const base::Bytes bytes = file_bytes(5'000);
  const sync::PigeonHash hash = drop_on_a(bytes, "kept.txt", true);
  const auto chunks = chunks_from_a(1);
  ASSERT_EQ(chunks.size(), 1u);
  const auto& f = chunks[0];
  deliver(b, ns::PigeonChunkReceived{f.sz, f.data, f.snm, f.hash, f.sender, f.idx});
  settle_spool_writes(*b.app);
  const auto acks = acks_from(b);
  ASSERT_EQ(acks.size(), 1u);
  EXPECT_EQ(acks[0].got, 1u);
  ASSERT_TRUE(landed_on_b("kept.txt"));
  deliver(a, ns::PigeonAckReceived{acks[0]});
  EXPECT_EQ(log_lines_starting("PIGEON: kept.txt delivered \u2014 the vault held these bytes before the drop, so they stay")
                .size(),
            1u);
  EXPECT_TRUE(a_holds(hash));
}

}  // namespace
}  // namespace qorvat::testing
