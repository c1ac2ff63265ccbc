/*
 * Tests how a contact is written to its stored record and how a record is laid over a contact that
 * already exists. Round trips and digests start from full_contact or from small contacts filled in
 * place. Reader tests use state_body, which builds a record from chosen fields without the
 * encoder, so wrong types, wrong lengths and repeated names can be given. The reader takes a
 * contact by reference, so many cases first set a member to see whether the record replaces,
 * resets or leaves it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "base/encoding.hpp"
#include "base/testing/bytes.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/types/contact_state.hpp"
#include "qorvat/types/testing/full_contact.hpp"
#include "qxd/byte_string.hpp"

namespace qorvat::types {
namespace {

using qxd::Kind;
using qxd::QxdType;

using base::testing::filled;
using testing::full_contact;

using StateFields = std::vector<std::pair<const char*, std::vector<QxdType>>>;

// Adds the fields as given, in order and without checking them against the schema. This lets a
// test repeat a name, use an unknown one, or give a field no values; an empty list makes a record
// without fields.
base::Bytes state_body(const StateFields& fields) {
  qxd::QxdSection s("contact_state");
  for (const auto& [k, v] : fields) s.add_field(k, v);
  base::Bytes out;
  s.encode_body_into(out);
  return out;
}

QxdType ticks(std::int64_t t) { return QxdType::e(qxd::OrvenTime::e6(t)); }
// n differs from 32 only where a test needs a key of the wrong length, such as the 16-byte HQC
// prefix.
QxdType key(Kind k, std::uint8_t fill, std::size_t n = 32) { return QxdType::bytes(k, base::Bytes(n, fill)); }
QxdType byte_string(base::Bytes b) { return qxd::byte_string_value(b); }

// The names of the stored fields, in order.
std::vector<std::string> field_names(const base::Bytes& stored) {
  // The check is not fatal because a function that returns a value cannot use ASSERT. If the parse
  // fails, the failure is recorded and the caller gets an empty list. A repeated field gives its
  // name once per occurrence.
  auto s = qxd::TypedSection::parse(contact_state_schema(), stored);
  EXPECT_TRUE(s.has_value());
  std::vector<std::string> out;
  if (s) {
    for (const auto& f : s->fields) out.push_back(f.name);
  }
  return out;
}

// A contact as the loader builds it before the record is laid over it.
Contact fresh_like(const Contact& c) {
  // These four members have to be set beforehand: the reader does not take pubkey or sibling from
  // the record, and the two identity values are not among its fields. Without them the comparison
  // after a round trip would fail.
  Contact out;
  out.identity_key = c.identity_key;
  out.identity_hash = c.identity_hash;
  out.pubkey = c.pubkey;
  out.sibling = c.sibling;
  return out;
}

TEST(ContactState, FullContactRoundTrips) {
  const Contact c = full_contact();
  auto bytes = encode_contact_state(c);
  ASSERT_TRUE(bytes.has_value()) << yelb::yelb_error_fmt(bytes.error());
  Contact back = fresh_like(c);
  ASSERT_TRUE(decode_contact_state(back, *bytes).has_value());
  EXPECT_EQ(back, c);
  // The comparison above would also hold if both contacts were empty here. These fixed values show
  // that the address, the deposits and the fleet list were really filled and stored.
  EXPECT_EQ(back.ip->to_text(), "[2001:db8::1]:4383");
  EXPECT_EQ(back.blind.size(), 3u);
  EXPECT_EQ(back.fleet_members.size(), 10u);
}

TEST(ContactState, WritesTheRecordInItsOrder) {
  const std::vector<std::string> full = field_names(encode_contact_state(full_contact()).value());
  std::vector<std::string> want = {
      "clutch_state", "trust_level", "consent", "era_cap", "era_weave_due", "era_prior_tag", "era_prior_idx",
      "pubkey", "added", "id", "ip", "seed", "friendship_id", "last_seen", "completed_their_hqc_prefix", "wfd_go",
      "wfd_ssid", "wfd_psk", "wfd_epoch", "chain_woven", "published_name", "blind", "blind", "blind",
      "blind_deposited"};
  // Ten equal names, one for each fleet member of full_contact, come between blind_deposited and
  // fleet_folded_once.
  want.insert(want.end(), 10, "fleet_member");
  for (const char* k : {"fleet_folded_once", "fleet_members_ts", "pin_genesis", "identity_ended", "locked_out",
                        "refused_device", "refused_device", "identity_superseded", "roster_updated",
                        "ceremony_owner", "owner_woven"}) {
    want.push_back(k);
  }
  EXPECT_EQ(full, want);

  // A new contact: the seven bytes and numbers always written, its time and id;
  // no prior era is written as two zeros.
  Contact bare;
  bare.id = filled(9);
  const auto stored = encode_contact_state(bare).value();
  EXPECT_EQ(field_names(stored), (std::vector<std::string>{"clutch_state", "trust_level", "consent", "era_cap",
                                                           "era_weave_due", "era_prior_tag", "era_prior_idx",
                                                           "added", "id"}));
  auto s = qxd::TypedSection::parse(contact_state_schema(), stored).value();
  // Indexes 5 and 6 are era_prior_tag and era_prior_idx in the list above. The reader takes a tag
  // of 0 as no prior era, so the two zeros load as an empty era_prior.
  EXPECT_EQ(s.fields[5].values.front().as_u64(), 0u);
  EXPECT_EQ(s.fields[6].values.front().as_u64(), 0u);
  EXPECT_EQ(s.fields[2].values.front(), QxdType::u3(1));  // consent is set on a new contact
}

// What the least form of the writer stored (its digests were pinned) still loads.
TEST(ContactState, RecordsOfTheFirstWriterLoad) {
  const base::Bytes old = state_body({{"trust_level", {QxdType::u3(3)}},
                                {"pubkey", {key(Kind::ke, 6)}},
                                {"added", {ticks(-5)}},
                                {"id", {key(Kind::hb, 1)}},
                                {"friendship_id", {key(Kind::hb, 4)}},
                                {"published_name", {QxdType::x("Zo\xC3\xAB")}},
                                {"sibling", {QxdType::u0(true)}},
                                {"roster_updated", {ticks(77)}}});
  // Checked before decoding, so that the test is known to read the pinned bytes and not merely a
  // similar record made by a changed section encoder.
  ASSERT_EQ(base::to_hex(primitives::blake3(old)), "aa777ab59d39024697c5c78c15cfabf8b3a3d1418ea66721e8a884ac939b4e1e");
  Contact c;
  ASSERT_TRUE(decode_contact_state(c, old).has_value());
  EXPECT_EQ(c.trust_level, 3);
  EXPECT_EQ(c.added, -5);
  EXPECT_EQ(c.roster_updated, 77);
  EXPECT_EQ(c.id, filled(1));
  EXPECT_EQ(c.friendship_id, filled(4));
  EXPECT_EQ(c.published_name, "Zo\xC3\xAB");
  // The record has no field for this or the next three members. They take the values the reader
  // gives to absent fields, and consent is the one that defaults to true.
  EXPECT_EQ(c.clutch_state, ClutchState::Pending);
  EXPECT_TRUE(c.consent);
  EXPECT_FALSE(c.era_cap);
  EXPECT_FALSE(c.era_prior);
  EXPECT_FALSE(c.pubkey);  // the reader never takes pubkey or sibling from the record
  EXPECT_FALSE(c.sibling);
}

// One row of the reader table. before may be null, and then the record is laid over a default
// contact; check looks at the contact after decoding, which has to succeed in each row.
struct EdgeCase {
  const char* name;
  StateFields fields;
  std::function<void(Contact&)> before;  // the contact the record is laid over
  std::function<void(const Contact&)> check;
};

TEST(ContactState, ReaderFallsBackFieldByField) {
  // A whole deposit has three values in this order: the device key, the data, here five bytes of
  // fill, and the time 42.
  const auto blind_value = [](std::uint8_t fill) {
    return std::vector<QxdType>{key(Kind::ke, fill), byte_string(base::Bytes(5, fill)), ticks(42)};
  };
  const EdgeCase cases[] = {
      {"clutch_state 7 is Pending",
       {{"clutch_state", {QxdType::u3(7)}}},
       [](Contact& c) { c.clutch_state = ClutchState::Complete; },
       [](const Contact& c) { EXPECT_EQ(c.clutch_state, ClutchState::Pending); }},
      {"clutch_state 1 is AwaitingProof",
       {{"clutch_state", {QxdType::u3(1)}}},
       nullptr,
       [](const Contact& c) { EXPECT_EQ(c.clutch_state, ClutchState::AwaitingProof); }},
      {"trust_level 9 is 0",
       {{"trust_level", {QxdType::u3(9)}}},
       [](Contact& c) { c.trust_level = 2; },
       [](const Contact& c) { EXPECT_EQ(c.trust_level, 0); }},
      {"no consent and no era_cap",
       {},
       [](Contact& c) {
         // Both members are set to the opposite of what an absent field gives, so the check passes
         // only if the reader resets them.
         c.consent = false;
         c.era_cap = true;
       },
       [](const Contact& c) {
         EXPECT_TRUE(c.consent);
         EXPECT_FALSE(c.era_cap);
       }},
      {"era_prior_tag 0 with an index is no prior era",
       {{"era_prior_tag", {QxdType::u3(0)}}, {"era_prior_idx", {QxdType::u3(4)}}},
       [](Contact& c) { c.era_prior = EraPrior{1, 1}; },
       [](const Contact& c) { EXPECT_FALSE(c.era_prior); }},
      {"era_prior_tag keeps its low 32 bits",
       {{"era_prior_tag", {QxdType::u6(0x1'0000'0007)}}, {"era_prior_idx", {QxdType::u3(4)}}},
       nullptr,
       [](const Contact& c) { EXPECT_EQ(c.era_prior, (EraPrior{7, 4})); }},
      {"no roster_updated loads as added",
       {{"added", {ticks(900)}}},
       [](Contact& c) { c.roster_updated = 5; },
       [](const Contact& c) { EXPECT_EQ(c.roster_updated, 900); }},
      {"ip 0.0.0.0 is no address",
       {{"ip", {byte_string({0, 0, 0, 0, 0x11, 0x1F})}}},
       [](Contact& c) { c.ip = network::SocketAddr::v4({10, 0, 0, 1}, 1); },
       [](const Contact& c) { EXPECT_FALSE(c.ip); }},
      {"ip of 7 bytes is no address",
       {{"ip", {byte_string({10, 0, 0, 1, 0x11, 0x1F, 0})}}},
       [](Contact& c) { c.ip = network::SocketAddr::v4({10, 0, 0, 1}, 1); },
       [](const Contact& c) { EXPECT_FALSE(c.ip); }},
      {"ip as text leaves the address",
       {{"ip", {QxdType::x("10.0.0.2:4383")}}},
       [](Contact& c) { c.ip = network::SocketAddr::v4({10, 0, 0, 1}, 1); },
       [](const Contact& c) { EXPECT_EQ(c.ip, network::SocketAddr::v4({10, 0, 0, 1}, 1)); }},
      {"ip of 6 bytes",
       {{"ip", {byte_string({192, 168, 1, 9, 0x11, 0x1F})}}},
       nullptr,
       [](const Contact& c) { EXPECT_EQ(c.ip, network::SocketAddr::v4({192, 168, 1, 9}, 4383)); }},
      {"a 16-byte HQC prefix is ignored",
       {{"completed_their_hqc_prefix", {key(Kind::hb, 3, 16)}}},
       nullptr,
       [](const Contact& c) { EXPECT_FALSE(c.completed_their_hqc_prefix); }},
      {"a blind field of two values is skipped",
       {{"blind", {key(Kind::ke, 1), byte_string({1, 2})}}, {"blind", blind_value(2)}, {"blind", blind_value(3)}},
       nullptr,
       [](const Contact& c) {
         // The short field is dropped without leaving a gap, so the second stored field becomes
         // entry 0. The size check is fatal because the next lines index the list.
         ASSERT_EQ(c.blind.size(), 2u);
         EXPECT_EQ(c.blind[0], (BlindDeposit{filled(2), base::Bytes(5, 2), 42}));
         EXPECT_EQ(c.blind[1].device_key, filled(3));
       }},
      {"refused devices load once, fleet members as stored",
       {{"refused_device", {key(Kind::hb, 7)}},
        {"refused_device", {key(Kind::hb, 7)}},
        {"fleet_member", {key(Kind::ke, 8)}},
        {"fleet_member", {key(Kind::ke, 8)}}},
       nullptr,
       [](const Contact& c) {
         // The same key is stored twice in both lists. Refused devices drop the repeat, while the
         // fleet list keeps both entries.
         EXPECT_EQ(c.refused_devices, (std::vector<std::array<std::uint8_t, 32>>{filled(7)}));
         EXPECT_EQ(c.fleet_members, (std::vector<std::array<std::uint8_t, 32>>{filled(8), filled(8)}));
       }},
      {"a flag stored as u3 0 leaves a set flag set",
       {{"locked_out", {QxdType::u3(0)}}, {"identity_ended", {QxdType::u3(0)}}, {"owner_woven", {QxdType::u3(2)}}},
       [](Contact& c) { c.locked_out = true; },
       [](const Contact& c) {
         // An integer can set a flag but not clear it. locked_out was true and stays true after a
         // stored 0, identity_ended stays at its false default, and the value 2 sets owner_woven.
         EXPECT_TRUE(c.locked_out);
         EXPECT_FALSE(c.identity_ended);
         EXPECT_TRUE(c.owner_woven);
       }},
      {"chain_woven sets the weave-probe flags",
       {{"chain_woven", {QxdType::u0(true)}}},
       nullptr,
       [](const Contact& c) {
         EXPECT_TRUE(c.chain_woven);
         // The three probe flags have no field of their own in this record; the one stored flag
         // turns them on together.
         EXPECT_TRUE(c.weave_probe.heard && c.weave_probe.receive_proven && c.weave_probe.probe_sent);
       }},
      {"wfd needs all four fields",
       {{"wfd_go", {key(Kind::ke, 1)}}, {"wfd_ssid", {QxdType::x("s")}}, {"wfd_psk", {QxdType::x("p")}}},
       nullptr,
       [](const Contact& c) { EXPECT_FALSE(c.wfd); }},
      {"a key outside the schema is ignored",
       {{"trust_level", {QxdType::u3(1)}}, {"nickname", {QxdType::x("ignored")}}},
       nullptr,
       [](const Contact& c) { EXPECT_EQ(c.trust_level, 1); }},
      {"single keys read their first field only",
       {{"published_name", {}}, {"published_name", {QxdType::x("second")}}},
       [](Contact& c) { c.published_name = "kept"; },
       [](const Contact& c) { EXPECT_EQ(c.published_name, "kept"); }},
  };
  for (const EdgeCase& t : cases) {
    SCOPED_TRACE(t.name);
    Contact c;
    // Calling an empty std::function throws, so rows with a null before must skip this step.
    if (t.before) t.before(c);
    ASSERT_TRUE(decode_contact_state(c, state_body(t.fields)).has_value());
    t.check(c);
  }
}

TEST(ContactState, AValueItsKeyRefusesFailsTheRecord) {
  Contact c;
  c.published_name = "untouched";
  c.trust_level = 2;
  // The valid name comes before the refused trust level. If the reader applied fields while
  // parsing, the name would already be new when the error came; the checks below require that a
  // refused record changes nothing.
  auto r = decode_contact_state(c, state_body({{"published_name", {QxdType::x("new")}},
                                         {"trust_level", {QxdType::x("three")}}}));
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().starts_with("Contact state parse: ")) << r.error();
  EXPECT_EQ(c.published_name, "untouched");
  EXPECT_EQ(c.trust_level, 2);
  EXPECT_FALSE(decode_contact_state(c, base::Bytes{'[', '('}).has_value());
}

TEST(ContactState, WriterLeavesOutEmptyValues) {
  Contact c;
  c.id = filled(1);
  c.added = 50;
  // Equal to added, so the writer can leave it out: the reader fills an absent roster_updated from
  // added. With another value, such as 77 beside -5, it has to be written.
  c.roster_updated = 50;
  c.published_name = "";
  c.fleet_members_ts = 0;
  const auto names = field_names(encode_contact_state(c).value());
  for (const char* absent : {"roster_updated", "published_name", "fleet_members_ts", "pin_genesis"}) {
    EXPECT_EQ(std::count(names.begin(), names.end(), absent), 0) << absent;
  }
}

TEST(ContactDevices, EntryIsFoundOrAppended) {
  Contact c;
  ContactDevice& first = contact_device_entry(c, filled(1));
  EXPECT_FALSE(first.public_addr);
  EXPECT_FALSE(first.lan_addr);
  EXPECT_FALSE(first.flag_a);
  EXPECT_TRUE(first.flag_b);
  // The flag marks this entry. A new entry starts with flag_a false, so finding it true later
  // shows that the lookup returned the old entry and did not append another.
  first.flag_a = true;
  contact_device_entry(c, filled(2));
  ContactDevice& again = contact_device_entry(c, filled(1));
  EXPECT_TRUE(again.flag_a);
  EXPECT_EQ(c.devices.size(), 2u);
  EXPECT_EQ(c.devices[1].device_key, filled(2));
}

TEST(ContactDevices, CloneIsDeep) {
  Contact c = full_contact();
  Contact copy = clone_contact(c);
  c.blind[0].data[0] = 0xFF;
  (*c.seed)[0] = 0xFF;
  // The original was changed to 0xFF after the copy was made. If the two shared storage, the copy
  // would show 0xFF here in place of its earlier 0 and 7.
  EXPECT_EQ(copy.blind[0].data[0], 0);
  EXPECT_EQ((*copy.seed)[0], 7);
  EXPECT_EQ(clutch_state_name(ClutchState::AwaitingProof), "AwaitingProof");
}

// Stored contact records are pinned by digest: the encoder must write the same bytes.
TEST(ContactState, StoredBytesAreFixed) {
  // The same values as in the record of RecordsOfTheFirstWriterLoad, but with another digest,
  // since the writer now also stores fields such as clutch_state and consent when they hold their
  // defaults.
  Contact least;
  least.id = filled(1);
  least.identity_key = filled(2);
  least.trust_level = 3;
  least.friendship_id = filled(4);
  least.added = -5;
  least.roster_updated = 77;
  least.published_name = "Zo\xC3\xAB";
  least.pubkey = filled(6);
  least.sibling = true;
  Contact bare;
  bare.id = filled(9);
  const Contact full = full_contact();
  struct Case {
    const char* name;
    const Contact* contact;
    const char* digest;
  };
  const Case cases[] = {
      {"least", &least, "d5d2ecb263d3d3cbaacd215e210d3bb50f107090adbb28519325946b223fd558"},
      {"bare", &bare, "00a740dd231950501e7ae97f31b34f5e0152d782dfec793df3180b6135b2dd61"},
      {"full", &full, "357c62f9e244f627bec278442119fe1f94399007351fbf13409222480198fe83"},
  };
  for (const Case& c : cases) {
    // A changed field order, value type or rule for leaving fields out alters these digests, and
    // so does a changed value in full_contact.
    EXPECT_EQ(base::to_hex(primitives::blake3(encode_contact_state(*c.contact).value())), c.digest) << c.name;
  }
}

}  // namespace
}  // namespace qorvat::types
