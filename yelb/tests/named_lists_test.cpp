/*
 * Saves and loads the four named lists (contacts, siblings, molecules, bond offers) through a
 * device vault over an in-memory store, and compares both the values and the stored bytes. The
 * fixture opens the vault unsealed and sets its identity first, since entry keys are derived from
 * a list's name and that identity. Tests then either go through the save functions or plant
 * hand-built bytes under the same key to see what a load skips and what it refuses.
 */
#include "base/testing/bytes.hpp"
#include "yelb/named_lists.hpp"

#include <gtest/gtest.h>

#include "base/channel.hpp"
#include "base/testing/bytes.hpp"
#include "qxd/builder.hpp"
#include "qxd/verified.hpp"
#include "yelb/contexts.hpp"
#include "yelb/memory_vault.hpp"

namespace yelb {
namespace {

using qxd::Kind;
using qxd::QxdType;

using base::testing::filled;

// Gives the three fields different bytes, so that a load which mixed them up would not compare
// equal: entry(1) has signature bytes 1, proof bytes 2 and key bytes 3.
ContactListEntry entry(std::uint8_t v) {
  ContactListEntry e;
  e.signature.fill(v);
  e.handle_proof.fill(static_cast<std::uint8_t>(v + 1));
  e.device_key.fill(static_cast<std::uint8_t>(v + 2));
  return e;
}

struct ListsTest : ::testing::Test {
  void SetUp() override {
    DeviceVaultOptions options;
    options.seals_entries = false;  // to look at the stored bytes
    h = open_memory_vault(store, options);
    ASSERT_TRUE(h.vault->set_identity(filled(5)));
  }
  // Reads the store directly, past the vault, under the key the save used. The result is
  // dereferenced unchecked, so the entry must already exist.
  base::Bytes stored(std::string_view name) {
    return *h.service->store()->get(record_entry_key(name, filled(5)));
  }
  // Writes raw bytes where a load will look for them, which lets a test store lists the save
  // functions would not produce.
  void put(std::string_view name, const base::Bytes& b) {
    ASSERT_TRUE(h.vault->put(record_entry_key(name, filled(5)), b));
  }
  std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
  MemoryVaultHandle h;
};

TEST_F(ListsTest, ContactAndSiblingListsRoundTrip) {
  // A list that was never saved loads as empty, not as an error.
  auto none = load_contact_list(*h.vault);
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());
  EXPECT_TRUE(load_sibling_list(*h.vault)->empty());

  // Saving an empty list still writes an entry, the two bytes of an empty section body, and it
  // loads the same as an absent one.
  ASSERT_TRUE(save_contact_list(*h.vault, {}));
  EXPECT_EQ(stored(list_names::contacts), base::Bytes({'[', ']'}));
  EXPECT_TRUE(load_contact_list(*h.vault)->empty());

  // The repeated entry(1) shows that order and duplicates survive: nothing is sorted or merged.
  const std::vector<ContactListEntry> contacts = {entry(1), entry(7), entry(1)};
  ASSERT_TRUE(save_contact_list(*h.vault, contacts));
  EXPECT_EQ(*load_contact_list(*h.vault), contacts);

  const std::vector<ListId> siblings = {filled(3), filled(2)};
  ASSERT_TRUE(save_sibling_list(*h.vault, siblings));
  EXPECT_EQ(*load_sibling_list(*h.vault), siblings);
}

TEST_F(ListsTest, IncompleteContactEntriesAreSkipped) {
  qxd::QxdSection s("contact_list");
  auto b = [](Kind k, std::size_t n, std::uint8_t v) { return QxdType::bytes(k, base::Bytes(n, v)); };
  // The kind of a value decides its field: hP is the handle proof, ke the device key and ge the
  // signature, which must be 64 bytes long.
  s.add_field("contact", {b(Kind::hP, 32, 1), b(Kind::ke, 32, 2), b(Kind::ge, 64, 3)});
  s.add_field("contact", {b(Kind::hP, 32, 4), b(Kind::ke, 32, 5)});                      // no signature
  s.add_field("contact", {b(Kind::hP, 32, 6), b(Kind::ke, 32, 7), b(Kind::ge, 63, 8)});  // short signature
  // Complete although the kinds come in another order; it also carries two ke values, 1 and then
  // 3.
  s.add_field("contact", {b(Kind::ge, 64, 9), b(Kind::ke, 32, 1), b(Kind::hP, 32, 2), b(Kind::ke, 32, 3)});
  base::Bytes body;
  s.encode_body_into(body);
  put(list_names::contacts, body);
  auto loaded = load_contact_list(*h.vault);
  ASSERT_TRUE(loaded.has_value());
  // Only the first and fourth contacts are left. An incomplete one is dropped without failing the
  // load or disturbing its neighbours.
  ASSERT_EQ(loaded->size(), 2u);
  EXPECT_EQ((*loaded)[0].handle_proof, filled(1));
  EXPECT_EQ((*loaded)[1].device_key, filled(3));  // a later value of a kind replaces an earlier one
  EXPECT_EQ((*loaded)[1].signature[0], 9);
}

// Unlike a misshapen contact, a body that breaks the schema or cannot be parsed fails the whole
// load, with a text that names the list.
TEST_F(ListsTest, ParseFailures) {
  // A sibling list holding a field its schema does not allow.
  qxd::QxdSection s("sibling_list");
  s.add_value("contact", QxdType::bytes(Kind::ke, base::Bytes(32, 1)));
  base::Bytes body;
  s.encode_body_into(body);
  put(list_names::siblings, body);
  auto siblings = load_sibling_list(*h.vault);
  ASSERT_FALSE(siblings.has_value());
  EXPECT_EQ(siblings.error().kind, YelbError::Kind::Parse);
  EXPECT_EQ(siblings.error().text.rfind("Sibling list parse: ", 0), 0u) << siblings.error().text;

  // The body breaks off inside a field, so there is no complete section to read.
  put(list_names::contacts, base::Bytes{'[', '(', 'x'});
  auto contacts = load_contact_list(*h.vault);
  ASSERT_FALSE(contacts.has_value());
  EXPECT_EQ(contacts.error().text.rfind("Contact list parse: ", 0), 0u) << contacts.error().text;
}

// The schema is enforced on writing too: a device must be of kind ke, so hb is a type violation,
// and a field name the schema lacks is refused even with no values.
TEST(NamedLists, WritingAValueOfTheWrongKindFails) {
  qxd::TypedSection section{sibling_list_schema(), {}};
  auto r = write_list_rows(section, "device", {QxdType::bytes(Kind::hb, base::Bytes(32, 1))});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().variant(), qxd::QxdSchemaError::Variant::TypeConstraintViolation);
  EXPECT_FALSE(write_list_rows(section, "contact", {}).has_value());
}

// These two lists are stored as whole documents with a creation time, not as bare section bodies,
// and one schema reads both. Each id is a "group" field of its own with a single hb value.
TEST_F(ListsTest, MoleculeAndBondOfferListsAreDocuments) {
  const std::vector<ListId> ids = {filled(1), filled(2), filled(1)};
  // The clock moves only when told to, so both documents get the same creation time and can be
  // compared byte for byte below.
  base::ManualClock clock;
  ASSERT_TRUE(save_molecule_list(*h.vault, ids, clock));
  ASSERT_TRUE(save_bond_offer_list(*h.vault, ids, clock));
  for (auto name : {list_names::molecules, list_names::bond_offers}) {
    auto section = qxd::read_typed_section(molecule_list_schema(), stored(name));
    ASSERT_TRUE(section.has_value()) << section.error().display();
    std::vector<ListId> back;
    for (const auto& f : section->fields) {
      ASSERT_EQ(f.name, "group");
      ASSERT_EQ(f.values.size(), 1u);
      ASSERT_EQ(f.values[0].kind(), Kind::hb);
      ListId id;
      std::copy(f.values[0].bytes_payload()->begin(), f.values[0].bytes_payload()->end(), id.begin());
      back.push_back(id);
    }
    EXPECT_EQ(back, ids);
  }
  // Two values that differ only by their names (and creation times).
  EXPECT_EQ(stored(list_names::molecules), stored(list_names::bond_offers));
  // With identical contents, only the entry key keeps the two lists apart.
  EXPECT_NE(record_entry_key(list_names::molecules, filled(5)), record_entry_key(list_names::bond_offers, filled(5)));
  // One second later the same ids give different bytes of the same length, because only the
  // creation time has changed.
  clock.advance(std::chrono::seconds(1));
  ASSERT_TRUE(save_bond_offer_list(*h.vault, ids, clock));
  EXPECT_NE(stored(list_names::molecules), stored(list_names::bond_offers));
  EXPECT_EQ(stored(list_names::molecules).size(), stored(list_names::bond_offers).size());
}

TEST_F(ListsTest, GroupListsReadBackWhatWasSaved) {
  const std::vector<ListId> ids = {filled(1), filled(2), filled(1)};
  base::ManualClock clock;
  EXPECT_EQ(load_molecule_list(*h.vault).value(), std::vector<ListId>{});
  ASSERT_TRUE(save_molecule_list(*h.vault, ids, clock));
  // A different id here shows that saving one list does not overwrite the other.
  ASSERT_TRUE(save_bond_offer_list(*h.vault, {filled(7)}, clock));
  EXPECT_EQ(load_molecule_list(*h.vault).value(), ids);
  EXPECT_EQ(load_bond_offer_list(*h.vault).value(), std::vector<ListId>{filled(7)});
}

// Two levels of damage are told apart: an id of the wrong length or kind inside a valid document
// is skipped, while a document that fails its verified read makes the load fail.
TEST_F(ListsTest, GroupListsSkipMisshapenIdsAndRefuseBrokenDocuments) {
  qxd::QxdSection s("molecule_list");
  // Of the three groups, the first is a byte short and the second is of kind hp, so only filled(3)
  // is loaded.
  s.add_field("group", {QxdType::bytes(Kind::hb, base::Bytes(31, 1))});
  s.add_field("group", {QxdType::bytes(Kind::hp, base::Bytes(32, 2))});
  s.add_field("group", {QxdType::bytes(Kind::hb, base::Bytes(32, 3))});
  base::ManualClock clock;
  qxd::QxdBuilder builder(clock);
  builder.add_section(std::move(s));
  put(list_names::molecules, builder.build().value());
  EXPECT_EQ(load_molecule_list(*h.vault).value(), std::vector<ListId>{filled(3)});

  auto broken = stored(list_names::molecules);
  // Flipping one bit of the last byte is enough for the verified read to refuse the document. It
  // is stored as the offer list, so the error must carry that list's name.
  broken.back() ^= 1;
  put(list_names::bond_offers, broken);
  auto offers = load_bond_offer_list(*h.vault);
  ASSERT_FALSE(offers);
  EXPECT_EQ(offers.error().kind, YelbError::Kind::Parse);
  EXPECT_TRUE(offers.error().text.starts_with("offer list failed verified read: ")) << offers.error().text;
  put(list_names::molecules, base::Bytes{1, 2});
  EXPECT_TRUE(load_molecule_list(*h.vault).error().text.starts_with("group list failed verified read: "));
}

// The fields are permitted by the schema, so the load succeeds and leaves out only the entries
// with no value or a value of the wrong length.
TEST_F(ListsTest, MisshapenSiblingEntriesAreSkipped) {
  qxd::QxdSection s("sibling_list");
  s.add_field("device", {});
  s.add_value("device", QxdType::bytes(Kind::ke, base::Bytes(31, 1)));
  s.add_value("device", QxdType::bytes(Kind::ke, base::Bytes(32, 2)));
  // The good 32-byte value behind the 33-byte one does not save this field: filled(4) is not
  // expected in the result.
  s.add_field("device", {QxdType::bytes(Kind::ke, base::Bytes(33, 3)), QxdType::bytes(Kind::ke, base::Bytes(32, 4))});
  base::Bytes body;
  s.encode_body_into(body);
  put(list_names::siblings, body);
  auto loaded = load_sibling_list(*h.vault);
  ASSERT_TRUE(loaded.has_value()) << loaded.error().text;
  EXPECT_EQ(*loaded, std::vector<ListId>{filled(2)});
}

// The vault never gets an identity, so the save must abort while deriving its key; nothing serves
// rx, so no reply could come. The pattern is a regular expression, hence the escaped parentheses.
// GoogleTest runs suites whose names end in DeathTest before the others.
TEST(NamedListsDeathTest, SavingBeforeTheIdentityIsFatal) {
  auto [tx, rx] = base::channel<VaultRequest>();
  DeviceVault vault(tx, {});
  EXPECT_DEATH((void)save_contact_list(vault, {}), "vault_seed\\(\\) before set_identity on a device vault");
}

}  // namespace
}  // namespace yelb
