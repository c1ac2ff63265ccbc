/*
 * Runs the loaders against an in-memory vault and checks both what they return and what they log.
 * Records are written through the vault, and failures come either from bytes that do not decode or
 * from a fault planned on the service behind it. The vault caches its entries, so a planned read
 * fault has an effect only after the entry has been forgotten. The log is compared line by line,
 * which also shows that the items that loaded caused no message.
 */
#include <gtest/gtest.h>

#include <string>

#include "../../avatar/tests/avatar_testing.hpp"
#include "base/testing/bytes.hpp"
#include "base/testing/sandbox.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/session/loaders.hpp"
#include "qorvat/storage/contacts.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/types/chains_codec.hpp"
#include "qorvat/types/contact_state.hpp"
#include "yelb/field_setters.hpp"
#include "yelb/memory_vault.hpp"
#include "yelb/testing/memory_vault_test.hpp"
#include "yelb/named_lists.hpp"

namespace qorvat::session {
namespace {

using base::testing::filled;

// Row n has signature bytes n, handle proof A0+n and device key 10+n: row 3 gives A3 and 13, and
// so appears in the log as a3a3a3a3. The three ranges do not overlap for the small n used here, so
// a mixed-up field is noticed.
yelb::ContactListEntry row(std::uint8_t n) {
  yelb::ContactListEntry r;
  r.signature.fill(n);
  r.handle_proof = filled(static_cast<std::uint8_t>(0xA0 + n));
  r.device_key = filled(static_cast<std::uint8_t>(0x10 + n));
  return r;
}

types::Contact stored_contact(const yelb::ContactListEntry& r, std::string name) {
  types::Contact c;
  c.identity_hash = r.handle_proof;
  c.identity_key = r.device_key;
  c.identity_signature = r.signature;
  // Neither the row's device key nor the hash of the public key, so a test can tell which of the
  // three ids won.
  c.id = filled(0x77);
  c.published_name = std::move(name);
  c.pubkey = filled(0x55);
  c.trust_level = 2;
  // Far from the test clock's time, so a stamp taken from the record cannot be mistaken for a
  // fresh one.
  c.added = 1000;
  c.roster_updated = 1000;
  c.friendship_id = filled(0x66);
  return c;
}

struct LoadersTest : yelb::testing::MemoryVaultTest<0x5E> {
  void SetUp() override {
    MemoryVaultTest::SetUp();
    // A fixed wall time, so the stamps on new contacts can be compared exactly.
    clock.set_wall(std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000)));
  }
  std::vector<std::string> logged() { return logging::read_log_texts(); }
  void list(std::vector<yelb::ContactListEntry> rows) { ASSERT_TRUE(yelb::save_contact_list(*h.vault, rows)); }
  void put_state(const yelb::ContactListEntry& r, base::ByteView bytes) {
    // Keyed by the row's device key, which is where load_contacts looks; the id inside the record
    // plays no part in finding it.
    ASSERT_TRUE(h.vault->put(storage::entry_key(storage::entry_names::state, r.device_key), bytes));
  }
  // The next read of `key` goes to the service (and meets a planned fault).
  void forget(const yelb::EntryKey& key) { h.vault->cache_erase(key); }

  base::ManualClock clock;
};

// One list holds four kinds of row, so the test also shows that the broken third one does not
// disturb its neighbours or their order.
TEST_F(LoadersTest, ContactsFromRowsAndRecords) {
  const auto a = row(1), b = row(2), c = row(3), d = row(4);
  list({a, b, c, d});
  // a: no record. b: a full record. c: a record that does not parse. d: a record
  // whose "pubkey" holds no value and that names no id.
  put_state(b, types::encode_contact_state(stored_contact(b, "bea")).value());
  put_state(c, base::Bytes{0x5B, 0x28, 0x01});
  qxd::TypedSection bare{types::contact_state_schema(), {}};
  bare.fields.push_back(qxd::QxdField{"pubkey", {}});
  bare.fields.push_back(qxd::QxdField{"published_name", {qxd::QxdType::x("dee")}});
  put_state(d, bare.encode().value());

  // The manual clock is not moved, so the loader reads this same time for each row.
  const auto now = qxd::OrvenTime::now(clock);
  auto contacts = load_contacts(*h.vault, clock);
  // Four rows, three contacts: c is left out, so d moves up to index 2.
  ASSERT_EQ(contacts.size(), 3u);

  const types::Contact& ca = contacts[0];
  EXPECT_EQ(ca.identity_hash, a.handle_proof);
  EXPECT_EQ(ca.identity_key, a.device_key);
  EXPECT_EQ(ca.identity_signature, a.signature);
  EXPECT_EQ(ca.id, a.device_key);
  EXPECT_EQ(ca.added, now);
  EXPECT_EQ(ca.roster_updated, now);
  // A row has only the device key used for the lookup; the public key comes from a record alone.
  EXPECT_FALSE(ca.pubkey);

  const types::Contact& cb = contacts[1];
  EXPECT_EQ(cb.published_name, "bea");
  EXPECT_EQ(cb.id, filled(0x77));  // the stored id wins over the preset one
  EXPECT_EQ(cb.pubkey, filled(0x55));
  EXPECT_EQ(cb.trust_level, 2);
  EXPECT_EQ(cb.added, 1000);
  EXPECT_EQ(cb.friendship_id, filled(0x66));
  EXPECT_EQ(cb.identity_signature, b.signature);

  const types::Contact& cd = contacts[2];
  EXPECT_EQ(cd.identity_hash, d.handle_proof);
  // The empty "pubkey" yields no key to hash and the record names no id, so the device key from
  // the row remains.
  EXPECT_EQ(cd.id, d.device_key);
  EXPECT_EQ(cd.published_name, "dee");
  EXPECT_FALSE(cd.pubkey);

  const auto lines = logged();
  // Row a has no record, and that is not a failure: the only line is about c.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("Failed to load contact state for a3a3a3a3: Contact state parse: ", 0), 0u) << lines[0];
}

TEST_F(LoadersTest, APubkeyWithoutAStoredIdNamesTheContact) {
  const auto a = row(1);
  list({a});
  qxd::TypedSection s{types::contact_state_schema(), {}};
  // The public key is the record's only field, so no stored id can hide the derived one.
  s.fields.push_back(qxd::QxdField{"pubkey", {yelb::ed25519_key_value(filled(0x55))}});
  put_state(a, s.encode().value());
  auto contacts = load_contacts(*h.vault, clock);
  ASSERT_EQ(contacts.size(), 1u);
  // The hash of the public key has replaced the row's device key, 11 repeated.
  EXPECT_EQ(contacts[0].id, primitives::blake3(filled(0x55)));
  EXPECT_EQ(contacts[0].pubkey, filled(0x55));
}

TEST_F(LoadersTest, ReadFailuresLeaveOutOnlyWhatTheyHit) {
  const auto a = row(1), b = row(2);
  list({a, b});
  put_state(a, types::encode_contact_state(stored_contact(a, "ann")).value());
  put_state(b, types::encode_contact_state(stored_contact(b, "bea")).value());
  // Both records are forgotten but the list is not, so the first read to reach the service is the
  // one for ann. It takes the fault, and bea, read next, loads.
  forget(storage::entry_key(storage::entry_names::state, a.device_key));
  forget(storage::entry_key(storage::entry_names::state, b.device_key));
  h.service->plan(yelb::Fault::error(yelb::RequestKind::get, "sector gone", 0));
  auto contacts = load_contacts(*h.vault, clock);
  ASSERT_EQ(contacts.size(), 1u);
  EXPECT_EQ(contacts[0].published_name, "bea");
  const auto lines = logged();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "Failed to load contact state for a1a1a1a1: Vault: sector gone");

  // An unreadable list gives no contacts at all.
  logging::clear_log();
  // The records are intact, but without the list nothing tells the loader which ones to read.
  forget(yelb::identity_list_key(*h.vault, "contacts"));
  h.service->plan(yelb::Fault::error(yelb::RequestKind::get, "list gone"));
  EXPECT_TRUE(load_contacts(*h.vault, clock).empty());
  EXPECT_EQ(logged(), std::vector<std::string>{"Failed to load contact list: Vault: list gone"});
}

// Stores chains for A1 and A3 and asks for A3, A2, A1: the result must follow the order asked for,
// not the order of the ids, and close up over the missing A2.
TEST_F(LoadersTest, FriendshipsLoadInOrderAndSkipWhatFails) {
  auto chains_doc = [](std::uint8_t id) {
    auto c = types::make_friendship_chains(filled(id), {filled(2), filled(3)}, {}, {}, {}, {}, {});
    c.lane_root = types::Key32(std::span<const std::uint8_t, 32>(filled(8)));
    return types::encode_friendship_chains(c).value();
  };
  ASSERT_TRUE(h.vault->put(storage::entry_key(storage::entry_names::chains, filled(0xA1)), chains_doc(0xA1)));
  ASSERT_TRUE(h.vault->put(storage::entry_key(storage::entry_names::chains, filled(0xA3)), chains_doc(0xA3)));
  const std::vector<types::Id32> ids = {filled(0xA3), filled(0xA2), filled(0xA1)};
  auto loaded = load_friendships(ids, *h.vault, clock);
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[0].first, filled(0xA3));
  EXPECT_EQ(loaded[0].second.friendship_id, filled(0xA3));
  EXPECT_EQ(loaded[1].first, filled(0xA1));
  // The loader's own prefix shows four bytes of the id; the longer form after it belongs to the
  // error text.
  EXPECT_EQ(logged(), std::vector<std::string>{
                          "Failed to load friendship a2a2a2a2: Parse: No chains found for friendship a2a2a2a2a2a2a2a2"});
}

// The same good document is loaded with a working, a missing and a rejecting decoder, so the error
// kind alone decides whether it survives.
TEST_F(LoadersTest, LocalAvatarIsEvictedOnlyOnABadDataVerdict) {
  using avatar::testing::FakeDecoder;
  const auto seed = filled(0x44);
  const auto key = storage::entry_key(storage::entry_names::avatar, seed);
  const auto good = avatar::testing::avatar_document(avatar::testing::kSquareAv1, avatar::avatar_key(seed));
  // Both fakes fail for any input; they differ only in the kind of failure they report.
  FakeDecoder missing([](base::ByteView) { return std::unexpected(avatar::DecodeFailure::unavailable("no decoder")); });
  FakeDecoder garbage([](base::ByteView) { return std::unexpected(avatar::DecodeFailure::bad_data("not AV1")); });
  const struct {
    const char* what;
    std::optional<base::Bytes> stored;
    avatar::Av1Decoder* decoder;
    bool loads;
    // Whether a stored entry is still there after the load; it has no meaning where nothing was
    // stored.
    bool kept;
  } cases[] = {
      {"nothing stored", std::nullopt, &avatar::system_av1_decoder(), false, false},
      {"a good avatar", good, &avatar::system_av1_decoder(), true, true},
      {"decoder unavailable", good, &missing, false, true},
      {"not a picture", good, &garbage, false, false},
      {"not a document", base::Bytes{1, 2, 3}, &avatar::system_av1_decoder(), false, false},
      {"sealed under another seed", avatar::testing::avatar_document(avatar::testing::kSquareAv1, filled(9)),
       &avatar::system_av1_decoder(), false, false},
  };
  for (const auto& c : cases) {
    // Cases share one key, so what the last case left is removed first; deleting an absent entry
    // must succeed too.
    ASSERT_TRUE(h.vault->delete_entry(key));
    if (c.stored) {
      ASSERT_TRUE(h.vault->put(key, *c.stored));
    }
    auto avatar = load_local_avatar(seed, *h.vault, *c.decoder);
    EXPECT_EQ(avatar.has_value(), c.loads) << c.what;
    if (avatar) {
      EXPECT_EQ(avatar->side, 16u);
    }
    // Read back through the vault, since the return value is none both for an evicted entry and
    // for a kept one.
    EXPECT_EQ(h.vault->get(key)->has_value(), c.stored && c.kept) << c.what;
  }
}

TEST_F(LoadersTest, LocalAvatarReadFailureReportsNothing) {
  const auto seed = filled(0x44);
  const auto key = storage::entry_key(storage::entry_names::avatar, seed);
  ASSERT_TRUE(h.vault->put(key, avatar::testing::avatar_document(avatar::testing::kSquareAv1, avatar::avatar_key(seed))));
  // Without this the vault would answer from its cache, and the planned fault would not be met.
  forget(key);
  h.service->plan(yelb::Fault::error(yelb::RequestKind::get, "unreadable"));
  EXPECT_FALSE(load_local_avatar(seed, *h.vault));
  EXPECT_EQ(logged(), std::vector<std::string>{"Avatar: vault read failed: Vault: unreadable"});
  // The fault is spent, so this read succeeds and shows that a failed read did not lead to a
  // delete.
  EXPECT_TRUE(h.vault->get(key)->has_value());
}

}  // namespace
}  // namespace qorvat::session
