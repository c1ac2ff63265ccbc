// What two devices of one fleet derive alike, and what the frames one sends
// carry: the expected values come from the reference BLAKE3 library here,
// following the layouts byte by byte, not from the code under test.

#include <gtest/gtest.h>

#include <future>
#include <memory>

#include <algorithm>
#include <initializer_list>
#include <mutex>
#include <string_view>

#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/ceremony/ceremony_adoption.hpp"
#include "qorvat/app/fleet/sibling_devices.hpp"
#include "qorvat/app/reach/attention.hpp"
#include "qorvat/app/fleet/fleet_epoch.hpp"
#include "qorvat/app/fleet/fleet_spawners.hpp"
#include "qorvat/app/fleet/sibling_broadcast.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qxd/header.hpp"
#include "reference_blake3.hpp"
#include "sibling_pair_fixture.hpp"
#include "zemk/device_keys.hpp"
#include "zemk/epoch_seal.hpp"

namespace qorvat::testing {
namespace {

using base::testing::filled;
using Key = std::array<std::uint8_t, 32>;

// The view covers the characters without a terminating NUL, so "QORVAT_S_ID_v0" goes into a hash
// as exactly 14 bytes.
base::ByteView sib_text(std::string_view s) { return base::as_bytes(s); }
// Least significant byte first: 0x0102030405060708 comes out as 08 07 06 05 04 03 02 01. Shifting
// instead of copying memory keeps the expected bytes independent of the host's byte order.
std::array<std::uint8_t, 8> sib_le64(std::uint64_t v) {
  std::array<std::uint8_t, 8> out{};
  for (std::size_t i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
  return out;
}
// Copies a secret into a plain array so that it can be compared with a reference digest by
// EXPECT_EQ.
Key sib_bytes(const base::Secret<32>& s) {
  Key out;
  std::copy_n(s.data(), 32, out.begin());
  return out;
}

// The (scheme, length) of each egg a frame's header reserves.
std::vector<std::pair<std::uint8_t, std::size_t>> egg_plan(base::ByteView doc) {
  // A header that does not parse, or one without an egg list, gives an empty plan. That equals
  // none of the plans the tests expect, so a broken frame fails the comparison.
  std::vector<std::pair<std::uint8_t, std::size_t>> out;
  auto header = qxd::QxdHeader::parse(doc);
  if (!header || !header->slots.eggs) return out;
  for (const qxd::EggLocation& e : header->slots.eggs->list()) out.emplace_back(e.scheme, e.len);
  return out;
}

// Each frame this code builds, from the program's own builders.
std::vector<std::pair<const char*, base::Bytes>> frames_of(ui::QorvatApp& app) {
  // Each frame is labelled with the kind that parses_at_the_sibling picks its parser by, so an
  // entry added here needs a branch there too. The attention and focus builders take the app
  // itself, while the chain frames are given the app's signer and time explicitly.
  std::vector<std::pair<const char*, base::Bytes>> out;
  const auto signer = ui::sync::sibling_frame_signer(app);
  const std::int64_t now = ui::sync::sibling_frame_now(app);
  out.emplace_back("attn", *ui::sync::build_attn_frame(app, 77, filled(0x44)));
  out.emplace_back("focus", *ui::sync::build_focus_frame(app, filled(0x44), 78, true));
  out.emplace_back("chain_reset", *network::wire::build_chain_reset_frame(filled(0x45), base::Bytes(72, 1), now, *signer));
  out.emplace_back("chain_pull", *network::wire::build_chain_pull(filled(0x46), 3, 0xABCD, now, *signer));
  out.emplace_back("chain_pull_miss", *network::wire::build_chain_pull_miss(filled(0x46), now, *signer));
  return out;
}

// Parses a frame with the parser of its kind and compares the sender it names with the expected
// device key. An unlisted kind falls through to the chain_pull_miss parser.
bool parses_at_the_sibling(const char* kind, base::ByteView doc, const Key& sender) {
  // As a string_view the kind is compared by its characters; comparing the const char* itself
  // would compare addresses.
  const std::string_view k = kind;
  if (k == "attn") return network::wire::parse_attn(doc).value().sender == sender;
  if (k == "focus") return network::wire::parse_focus(doc).value().sender == sender;
  if (k == "chain_reset") return network::wire::parse_chain_reset(doc).value().sender == sender;
  if (k == "chain_pull") return network::wire::parse_chain_pull(doc).value().sender == sender;
  return network::wire::parse_chain_pull_miss(doc).value().sender == sender;
}

class SiblingFrames : public SiblingPair {};

// The plan {0, 64} is one egg of scheme 0 with 64 bytes, the size of an Ed25519 signature.
// Comparing the whole list also catches an additional egg, which a check of the first entry would
// miss.
TEST_F(SiblingFrames, EveryFrameVerifiesAtTheSiblingWithTheEd25519EggAlone) {
  for (const auto& [kind, doc] : frames_of(*a.app)) {
    SCOPED_TRACE(kind);
    EXPECT_TRUE(parses_at_the_sibling(kind, doc, a.key));
    EXPECT_EQ(egg_plan(doc), (std::vector<std::pair<std::uint8_t, std::size_t>>{{0, 64}}));
  }
}

class SiblingFramesFullKeys : public SiblingPair {
 protected:
  // Gives device a a full key set derived from a fixed input, so every run signs with the same
  // keys.
  zemk::DeviceSigner keys_a() override {
    return zemk::DeviceSigner::full(zemk::derive_device_keys(base::Bytes{'s', 'i', 'b', 'l', 'i', 'n', 'g'}));
  }
};

// Next to the 64-byte Ed25519 egg stands one of scheme 1 with 666 bytes, the size of a Falcon-512
// signature. The exact comparison rules out a third egg.
TEST_F(SiblingFramesFullKeys, TheCachedFullKeySetAddsTheFalconEggButNeverSphincs) {
  for (const auto& [kind, doc] : frames_of(*a.app)) {
    SCOPED_TRACE(kind);
    EXPECT_TRUE(parses_at_the_sibling(kind, doc, a.key));
    EXPECT_EQ(egg_plan(doc), (std::vector<std::pair<std::uint8_t, std::size_t>>{{0, 64}, {1, 666}}));
  }
  // A signer other than the cached key set's own signs with its seed alone.
  network::wire::FrameSigner other =
      network::wire::frame_signer_of(primitives::Ed25519KeyPair::from_seed(filled(0x5E)), a.app->services->device_keys_handle());
  // The signer passes the app's cached key handle along with an unrelated seed, so the handle
  // alone must not bring in the Falcon egg. The frame still has to parse with the shorter plan.
  auto doc = network::wire::build_chain_pull_miss(filled(1), 0, other);
  ASSERT_TRUE(doc) << doc.error();
  EXPECT_EQ(egg_plan(*doc), (std::vector<std::pair<std::uint8_t, std::size_t>>{{0, 64}}));
  EXPECT_TRUE(network::wire::parse_chain_pull_miss(*doc));
}

class SiblingKeys : public SiblingPair {
 protected:
  // Every job the seal worker holds has run (the pong keys it derives are in the table).
  static void finish_seal_jobs(const qorvat::app::AppState& app) {
    // Posts a marker job and waits until it runs, which works as a fence because the jobs queued
    // earlier run before it. The promise is shared, so it stays alive for the job as well as for
    // this function.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ran = done->get_future();
    // A refused job would never set the promise, so the wait depends on post() having accepted it.
    if (app.seal_worker.post([done] { done->set_value(); })) ran.wait();
  }
  // The seal key a device's table holds for another device, or nullopt when there is none. The
  // worker is drained before the table's mutex is taken; waiting with the lock held could block a
  // job that needs the same table.
  static std::optional<Key> seal_for(const Device& d, const Key& device) {
    finish_seal_jobs(*d.app);
    network::status::KeyedMap& table = *d.app->services->device_tables().pong_seal_keys;
    std::lock_guard lock(table.mu);
    return network::status::keyed_map_get(table.map, device);
  }
};

TEST_F(SiblingKeys, TheIdTagAndTheEpochValueFollowTheirLayouts) {
  const Key zero{};
  // The tag's input is the label followed directly by the 32 id bytes, with no length or separator
  // between them.
  const Key tag_hash = reference_blake3({sib_text("QORVAT_S_ID_v0"), zero});
  // The tag is the first four digest bytes read as little endian: a digest starting 01 02 03 04
  // would give 0x04030201.
  const std::uint32_t want = std::uint32_t{tag_hash[0]} | std::uint32_t{tag_hash[1]} << 8 |
                             std::uint32_t{tag_hash[2]} << 16 | std::uint32_t{tag_hash[3]} << 24;
  EXPECT_EQ(types::s_id_tag(zero), want);

  // A single byte of value 1 follows the label in each of the epoch layouts below.
  const std::array<std::uint8_t, 1> one{1};
  // Every field has a fill of its own and the last number has eight different bytes, so swapped
  // fields or a wrong byte order change the digest.
  const Key epoch = sib_bytes(::zemk::hash_fleet_epoch(filled(0xA1), filled(0xB2), filled(0xC3), 7, 0x0102030405060708));
  EXPECT_EQ(epoch, reference_blake3({sib_text("QORVAT_FLEET_EPOCH_v"), one, filled(0xA1), filled(0xB2), filled(0xC3),
                                 sib_le64(7), sib_le64(0x0102030405060708)}));
  // The chain-sync label is ten bytes, the others nine.
  EXPECT_EQ(sib_bytes(::zemk::chain_sync_key(filled(0xE1))),
            reference_blake3({sib_text("QORVAT_FLEET_EPOCH_SEAL_v"), one, filled(0xE1), sib_text("chain_sync")}));
  // The purpose label comes last in the input, so its differing length cannot shift the fields
  // before it.
  EXPECT_EQ(sib_bytes(::zemk::epoch_seal_key(filled(0xE1), "hist_page")),
            reference_blake3({sib_text("QORVAT_FLEET_EPOCH_SEAL_v"), one, filled(0xE1), sib_text("hist_page")}));

  EXPECT_EQ(ui::our_sibling_party_id(*a.app), types::sibling_party_id(a.key));
  EXPECT_NE(ui::our_sibling_party_id(*a.app), ui::our_sibling_party_id(*b.app));
}

// Tries a vault entry one byte short and one of the exact length. The short entry has to count as
// no key at all, both in the loader's answer and in the holder the services share.
TEST_F(SiblingKeys, TheFleetKeyComesFromTheVaultOnlyWhenItIsWhole) {
  with_fleet_key = false;
  for (const std::size_t length : {31u, 32u}) {
    SCOPED_TRACE(length);
    Device d;
    start(d, ed25519_signer(0x3E));
    ASSERT_TRUE(d.vault.vault->put(d.vault.vault->named_key("fleet_key"), base::Bytes(length, 0x4A)));
    const std::optional<::zemk::FleetKey> key = ui::sync::load_fleet_key(*d.app);
    EXPECT_EQ(key.has_value(), length == 32);
    // Checked after load_fleet_key(), since the holder is expected to have been filled by that
    // call.
    EXPECT_EQ(d.app->services->fleet_key().get().has_value(), length == 32);
    if (length == 32) {
      EXPECT_TRUE(*key == base::Secret<32>(filled(0x4A)));
      // The holder answers now: the vault is not read again.
      ASSERT_TRUE(d.vault.vault->put(d.vault.vault->named_key("fleet_key"), base::Bytes(32, 0x4B)));
      EXPECT_TRUE(*ui::sync::load_fleet_key(*d.app) == base::Secret<32>(filled(0x4A)));
    }
    // Destroys the app while the rest of the device, its vault included, still exists.
    d.app.reset();
  }
}

// The 80 bytes are the epoch number in 0 to 7, its secret in 8 to 39, and 40 bytes for the
// previous epoch, which stay zero when there is none. Reading back has to turn those zeros into an
// absent previous epoch, not into epoch 0 with a zero secret.
TEST_F(SiblingKeys, TheEpochRecordWithoutAPreviousEpochEndsInZerosAndReadsBack) {
  const auto record = ui::sync::encode_epoch_state(5, filled(0x5E), std::nullopt);
  base::ByteView bytes(record.data(), record.size());
  ASSERT_EQ(bytes.size(), 80u);
  EXPECT_TRUE(std::ranges::equal(bytes.first(8), sib_le64(5)));
  EXPECT_TRUE(std::ranges::all_of(bytes.subspan(40), [](std::uint8_t v) { return v == 0; }));

  ui::sync::set_fleet_epoch(*a.app, *ui::sync::decode_epoch_state(bytes));
  // Clears the epoch in memory, so restore_fleet_epoch() has to bring it back from what
  // set_fleet_epoch() stored.
  a.app->fleet_epoch_seal.reset();
  ASSERT_TRUE(ui::sync::restore_fleet_epoch(*a.app));
  EXPECT_EQ(a.app->fleet_epoch_seal->epoch, 5u);
  EXPECT_TRUE(a.app->fleet_epoch_seal->secret == base::Secret<32>(filled(0x5E)));
  EXPECT_FALSE(a.app->fleet_epoch_previous);
}

TEST_F(SiblingKeys, BothDevicesSealPongsAlikeUnderTheSeedThenUnderTheEpoch) {
  // Both devices must feed the two keys in the same order to reach the same seal key, so the
  // smaller key goes first whichever side derives. The pair holds references to a.key and b.key,
  // which outlive it.
  const auto [low, high] = std::minmax(a.key, b.key);
  for (Device* d : {&a, &b}) ui::refresh_pong_seal_keys(*d->app);
  const Key seed = filled(0x77);
  const Key before = reference_derive_key("qorvat.pong.seal.sib.v0", {seed, low, high});
  EXPECT_EQ(seal_for(a, b.key), before);
  EXPECT_EQ(seal_for(b, a.key), before);

  const Key epoch = filled(0xE7);
  for (Device* d : {&a, &b}) {
    // No refresh is called here: setting the epoch must itself replace the pong seal keys. The
    // encoded record is a temporary, and the view into it is valid because it lives until the end
    // of this full expression.
    ui::sync::set_fleet_epoch(*d->app, *ui::sync::decode_epoch_state(
                                           base::ByteView(ui::sync::encode_epoch_state(3, epoch, std::nullopt).data(), 80)));
  }
  // The context string changes from v0 to v1 together with the key input, from the seed to the
  // epoch secret.
  const Key after = reference_derive_key("qorvat.pong.seal.sib.v1", {epoch, low, high});
  EXPECT_EQ(seal_for(a, b.key), after);
  EXPECT_EQ(seal_for(b, a.key), after);
  EXPECT_NE(after, before);
}

// The keys are replaced in the order the refreshes were asked for: a sibling
// locked out while an earlier refresh still waits on the seal worker is left
// without a seal key, and gets it back with the next refresh.
TEST_F(SiblingKeys, ALaterRefreshWinsOverOneThatWaitedOnTheSealWorker) {
  std::promise<void> release;
  // Occupies the worker until the promise is set, so both refreshes below are asked for while it
  // is busy. The future is shared because that makes the job copyable.
  ASSERT_TRUE(a.app->seal_worker.post([gate = release.get_future().share()] { gate.wait(); }));
  ui::refresh_pong_seal_keys(*a.app);
  // Locks out the siblings between the two refreshes: the first still saw them as allowed, the
  // second does not.
  for (types::Contact& c : a.app->contacts) c.locked_out = c.locked_out || c.sibling;
  ui::refresh_pong_seal_keys(*a.app);
  // Has to come before seal_for(), whose marker job would otherwise wait behind the blocked one
  // forever.
  release.set_value();
  EXPECT_EQ(seal_for(a, b.key), std::nullopt);
  for (types::Contact& c : a.app->contacts) c.locked_out = false;
  ui::refresh_pong_seal_keys(*a.app);
  EXPECT_TRUE(seal_for(a, b.key).has_value());
}

// The secret is stored with the keys in one order and read in both, which works because the
// address hashes the smaller key first.
TEST_F(SiblingKeys, TheFanoutPairSecretIsFoundWhicheverKeyComesFirst) {
  yelb::DeviceVault& vault = *a.vault.vault;
  ASSERT_TRUE(vault.put(storage::entry_key("fanout_pair", ui::fanout_pair_address(a.key, b.key)), base::Bytes(32, 0x9F)));
  const auto ab = ui::fanout_pair_address(a.key, b.key, vault);
  const auto ba = ui::fanout_pair_address(b.key, a.key, vault);
  ASSERT_TRUE(ab && ba);
  EXPECT_TRUE(*ab == *ba);
  EXPECT_TRUE(*ab == base::Secret<32>(filled(0x9F)));
  const auto [low, high] = std::minmax(a.key, b.key);
  // This layout carries a zero byte after its label, where the epoch layouts carry a one.
  const std::array<std::uint8_t, 1> zero{0};
  EXPECT_EQ(ui::fanout_pair_address(b.key, a.key), reference_blake3({sib_text("QORVAT_FANOUT_PAIR_ADDR_v"), zero, low, high}));
  // Any other length is no secret.
  ASSERT_TRUE(vault.put(storage::entry_key("fanout_pair", ui::fanout_pair_address(a.key, filled(1))), base::Bytes(31, 1)));
  // Looks the 31-byte entry up with the keys reversed, so the refusal comes from its length and
  // not from a missed address.
  EXPECT_FALSE(ui::fanout_pair_address(filled(1), a.key, vault));
}

}  // namespace
}  // namespace qorvat::testing
