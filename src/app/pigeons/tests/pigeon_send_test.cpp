// The sender's side of a pigeon: which slots a send job seals and frames,
// what its frames carry and say, and how each sibling is reached (through the
// relay or not) by the path it has.

#include <gtest/gtest.h>

#include "pigeon_testing.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qorvat/storage/blob_store.hpp"

namespace qorvat::testing {
namespace {

namespace sync = ui::sync;
using network::SocketAddr;

// Runs send jobs against a vault filled by the test and checks the resulting frames against the
// plaintext kept in bytes. The send helper starts a job, takes its closing log line as the sign
// that it is done, and only then parses the requests handed over, so a job must hand over its
// frames before it writes that line. slot_bytes cuts the expected content out of bytes, which must
// therefore still hold the file when frames are compared.
class PigeonSend : public PigeonAppTest {
 protected:
  // A file of six slots stored chunked, with its outgoing entry.
  sync::PigeonHash six_slots() {
    // Five full slots of 262,144 bytes and a tail of 1,000 make 1,311,720 bytes, so a short last
    // slot is covered too.
    bytes = pigeon_file(5 * 262'144 + 1'000);
    const sync::PigeonHash hash = primitives::blake3(bytes);
    auto stored = storage::save_blob(*app->services, blob_secret(), hash, bytes);
    EXPECT_TRUE(stored && *stored);
    app->outgoing_pigeons[hash] = sync::OutgoingPigeon{"six.bin", (*stored)->chunk_hashes, bytes.size(), false};
    return hash;
  }
  // Sends and waits for the job's closing line; the frames it handed over.
  std::vector<network::wire::PigeonChunkFrame> send(const sync::PigeonHash& hash,
                                                   std::optional<std::vector<std::uint32_t>> wanted) {
    // Counted before the job starts, so that a closing line left by an earlier send of the same
    // hash cannot end the wait.
    const std::size_t before = log_lines_starting("PIGEON: " + head(hash) + "\u2026 \u2014 ").size();
    sync::send_pigeon_to_sibling(*app, 0, hash, std::move(wanted));
    EXPECT_TRUE(base::testing::eventually(
        [&] { return log_lines_starting("PIGEON: " + head(hash) + "\u2026 \u2014 ").size() > before; }));
    std::vector<network::wire::PigeonChunkFrame> out;
    for (auto& r : sent()) {
      auto f = network::wire::parse_pigeon_chunk(r.frame);
      EXPECT_TRUE(f) << f.error().text;
      if (f) out.push_back(std::move(*f));
      last_requests.push_back(std::move(r));
    }
    return out;
  }
  static std::vector<std::uint32_t> slots_of(const std::vector<network::wire::PigeonChunkFrame>& frames) {
    std::vector<std::uint32_t> out;
    for (const auto& f : frames) out.push_back(f.idx);
    return out;
  }
  // Slot 5 starts at 1,310,720 and gets the smaller of a full chunk and the 1,000 bytes left. The
  // index is widened before the multiplication so the offset is not cut to 32 bits.
  base::ByteView slot_bytes(std::uint32_t i) const {
    const std::size_t at = std::size_t{i} * sync::kPigeonChunkSize;
    return base::ByteView(bytes).subspan(at, std::min<std::size_t>(sync::kPigeonChunkSize, bytes.size() - at));
  }

  base::Bytes bytes;
  std::vector<network::status::PtSendRequest> last_requests;
};

TEST_F(PigeonSend, TheJobSendsTheChosenSlotsInTheirOrder) {
  const sync::PigeonHash hash = six_slots();
  struct Case {
    const char* what;
    std::optional<std::vector<std::uint32_t>> wanted;
    std::vector<std::uint32_t> slots;
    std::string line;
  };
  // Slots at or past the count of six drop out before the total is taken: 5, 1, 9 leaves 5 and 1,
  // in the order asked, and reports 2 of 2. With nothing left the job still writes its closing
  // line, without which send would wait in vain.
  const std::vector<Case> cases = {
      {"every slot", std::nullopt, {0, 1, 2, 3, 4, 5}, "6 of 6 chunk(s) sent"},
      {"wanted 5, 1, 9", std::vector<std::uint32_t>{5, 1, 9}, {5, 1}, "2 of 2 chunk(s) sent (repair)"},
      {"wanted only past the count", std::vector<std::uint32_t>{6, 7}, {}, "0 of 0 chunk(s) sent (repair)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    logging::clear_log();
    const auto frames = send(hash, c.wanted);
    EXPECT_EQ(slots_of(frames), c.slots);
    EXPECT_EQ(log_lines_starting("PIGEON: " + head(hash) + "\u2026 \u2014 " + c.line).size(), 1u);
    for (const auto& f : frames) {
      EXPECT_EQ(f.tok, base::testing::filled(0x72));
      EXPECT_EQ(f.hash, hash);
      EXPECT_EQ(f.sz, bytes.size());
      EXPECT_EQ(f.sender, app->services->device_keys()->ed25519_public_key());
      auto opened = primitives::open_sealed_blob(fleet_key(), f.data);
      ASSERT_TRUE(opened);
      EXPECT_TRUE(std::ranges::equal(*opened, slot_bytes(f.idx)));
      // Sealing adds 40 bytes: a full slot travels as 262,184 and the tail slot as 1,040.
      EXPECT_EQ(f.data.size(), slot_bytes(f.idx).size() + 40);
      ASSERT_TRUE(f.snm);
      auto name = primitives::open_sealed_blob(fleet_key(), *f.snm);
      ASSERT_TRUE(name);
      EXPECT_EQ(std::string(name->begin(), name->end()), "six.bin");
    }
  }
}

// The name comes from the outgoing entry, so a value that is merely in the vault travels without
// one. Its 1,000 bytes form slot 0, and sz still gives the unsealed size.
TEST_F(PigeonSend, WithoutAnEntryOrManifestTheStoredValueGoesAsOneSlotWithoutAName) {
  bytes = pigeon_file(1'000);
  const sync::PigeonHash hash = primitives::blake3(bytes);
  ASSERT_TRUE(storage::save_blob(*app->services, blob_secret(), hash, bytes));
  const auto frames = send(hash, std::nullopt);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].idx, 0u);
  EXPECT_EQ(frames[0].sz, 1'000u);
  EXPECT_FALSE(frames[0].snm);
  EXPECT_EQ(frames[0].data.size(), 1'040u);
}

TEST_F(PigeonSend, AChunkMissingFromTheVaultIsNamedAndTheRestStillGo) {
  const sync::PigeonHash hash = six_slots();
  // Points slot 2 at a hash the vault has nothing under. The other slots keep their own indexes
  // instead of closing the gap, and the total stays at 6 because the slot was chosen but could not
  // be read.
  app->outgoing_pigeons[hash].chunks[2] = base::testing::filled(0xEE);
  const auto frames = send(hash, std::nullopt);
  EXPECT_EQ(slots_of(frames), (std::vector<std::uint32_t>{0, 1, 3, 4, 5}));
  EXPECT_EQ(log_lines_starting("PIGEON: chunk 2 of " + head(hash) + "\u2026 is not on this device \u2014 cannot serve it").size(), 1u);
  EXPECT_EQ(log_lines_starting("PIGEON: " + head(hash) + "\u2026 \u2014 5 of 6 chunk(s) sent").size(), 1u);
}

class PigeonSendWithoutKey : public PigeonSend {
 protected:
  bool holds_fleet_key() const override { return false; }
};

// Calls the sender directly, since the send helper would wait for a closing line that no job
// writes. The checks follow without a wait, so the refusal has to be logged before the call
// returns.
TEST_F(PigeonSendWithoutKey, NothingIsSealedAndNoJobIsPosted) {
  const sync::PigeonHash hash = six_slots();
  sync::send_pigeon_to_sibling(*app, 0, hash, std::nullopt);
  EXPECT_EQ(log_lines_starting("PIGEON: no fleet key \u2014 cannot seal").size(), 1u);
  EXPECT_TRUE(sent().empty());
  EXPECT_TRUE(log_lines_starting("PIGEON: " + head(hash)).empty());
}

TEST_F(PigeonSend, ASiblingIsReachedThroughTheRelayUnlessItsPathNeedsNone) {
  bytes = pigeon_file(1'000);
  const sync::PigeonHash hash = primitives::blake3(bytes);
  ASSERT_TRUE(storage::save_blob(*app->services, blob_secret(), hash, bytes));
  const SocketAddr v6 = SocketAddr::v6({0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}, 7000);
  struct Case {
    const char* what;
    std::optional<SocketAddr> path;
    std::optional<network::Ipv4Octets> ours;
    bool relayed;
  };
  const std::vector<Case> cases = {
      {"10.0.0.7 from 10.0.0.9", SocketAddr::v4({10, 0, 0, 7}, 7000), network::Ipv4Octets{10, 0, 0, 9}, false},
      {"10.0.0.7 from 10.0.1.9", SocketAddr::v4({10, 0, 0, 7}, 7000), network::Ipv4Octets{10, 0, 1, 9}, true},
      {"10.0.0.7 without a local IPv4 address", SocketAddr::v4({10, 0, 0, 7}, 7000), std::nullopt, true},
      {"100.63.0.1", SocketAddr::v4({100, 63, 0, 1}, 7000), network::Ipv4Octets{10, 0, 0, 9}, false},
      {"192.168.49.5", SocketAddr::v4({192, 168, 49, 5}, 7000), network::Ipv4Octets{10, 0, 0, 9}, false},
      {"an IPv6 path", v6, network::Ipv4Octets{10, 0, 0, 9}, false},
      {"no validated path", std::nullopt, network::Ipv4Octets{10, 0, 0, 9}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    types::Contact& sibling = app->contacts[0];
    sibling.validated_path.reset();
    if (c.path) sibling.validated_path = types::ValidatedPath{*c.path, std::chrono::steady_clock::time_point{}};
    app->lookup.local_ip = std::make_shared<network::FixedLocalIp>(c.ours);
    // send appends to this list, so without clearing it at(0) would keep returning the first
    // case's request.
    last_requests.clear();
    ASSERT_EQ(send(hash, std::nullopt).size(), 1u);
    const auto& r = last_requests.at(0);
    EXPECT_EQ(r.relay_keys.empty(), !c.relayed);
    if (c.relayed) {
      EXPECT_EQ(r.relay_keys.front(), sibling_device());
    }
    EXPECT_EQ(r.addr, c.path.value_or(SocketAddr::v4({127, 0, 0, 1}, 7000)));
    EXPECT_EQ(r.recipient_key, sibling_device());
  }
}

}  // namespace
}  // namespace qorvat::testing
