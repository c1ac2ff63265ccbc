/*
 * Tests how friendship chains are written to a stored document and read back. Encoder tests take
 * the filled record of full_chains, encode it, and compare what comes back through expect_same, or
 * compare the bytes with a pinned digest. Decoder tests build their input by hand: minimal_main,
 * lane and pending_row give fields, with and without change one of them, and document turns the
 * sections into bytes. That way refusals, fallbacks and older field forms are tested without going
 * through the encoder.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/clock.hpp"
#include "qorvat/types/chains_codec.hpp"
#include "base/encoding.hpp"
#include "primitives/blake3.hpp"
#include "qxd/builder.hpp"
#include "chains_testing.hpp"

namespace qorvat::types {
namespace {

using qxd::Kind;
using qxd::QxdType;

using testing::filled;
using testing::key;
// The byte at i is seed + 7 * i cut to eight bits, so window(1) starts 1, 8, 15 and the pattern
// repeats after 256 bytes. Windows of different seeds differ at each position, so a round trip
// that swaps two lanes is noticed.
base::SecretBytes window(std::uint8_t seed) {
  base::SecretBytes w(kLaneWindowBytes);
  for (std::size_t i = 0; i < w.size(); ++i) w[i] = static_cast<std::uint8_t>(seed + i * 7);
  return w;
}

// Chains with every stored field set.
FriendshipChains full_chains(bool group) {
  FriendshipChains c = make_friendship_chains(filled(1), {filled(2), filled(3)}, filled(4), filled(5), {}, filled(6),
                                              filled(7));
  c.lane_root = key(8);
  c.history_key = key(9);
  c.era_index = 3;
  c.era_lineage = filled(10);
  c.braid = 2;
  c.rows_since_ratchet = 17;
  c.genesis_osc = -12345;
  c.mutated_osc = 987654321;
  c.our_label = filled(11);
  RetiredEra r;
  r.root = key(12);
  r.index = 2;
  r.tag = era_tag_of_key(r.root.span());
  r.grace = 40;
  r.braid = 3;
  r.history_key = key(13);
  r.heavy = false;
  c.retired = r;
  PendingEra p;
  p.index = 4;
  p.root = key(14);
  p.tag = era_tag_of_key(p.root.span());
  p.resp_osc = 555;
  c.pending = p;
  // One lane per era: lane 0 lies in the current era 3, lane 1 in the retired era 2, lane 2 in the
  // pending era 4. era_tag gives an optional that is dereferenced here, so the root and index are
  // set first.
  const std::uint64_t tags[] = {*era_tag(c), r.tag, p.tag};
  for (std::uint8_t i = 0; i < 3; ++i) {
    c.lane_labels.push_back(filled(static_cast<std::uint8_t>(20 + i)));
    c.positions.push_back(100u + i);
    c.lanes.push_back(Lane{qxd::OrvenTime::e6(1), window(i)});
    c.era_tags.push_back(tags[i]);
    // Optional values are spread over the lanes: lane 0 has an empty ident, only lane 1 has a
    // received hash and only lane 2 a receive time, so present and absent forms are both stored.
    c.last_ident.push_back(i == 0 ? base::Bytes{} : base::Bytes{1, 2, i});
    c.last_received_hash.push_back(i == 1 ? std::optional<Id32>(filled(30)) : std::nullopt);
    c.last_received_time.push_back(i == 2 ? std::optional<std::int64_t>(-7) : std::nullopt);
    // Worked out from the label and lane pushed just above, so it has to come after both.
    c.anchors.push_back(anchor_hash(c.lane_labels.back(), c.lanes.back()));
  }
  PendingRow row;
  row.orven_time = 42;
  row.ident = {9, 9};
  row.plaintext_hash = filled(31);
  row.prev_msg_hp = filled(32);
  row.msg_hp = filled(33);
  row.ciphertext = {1, 2, 3, 4};
  row.attempts = 3;
  if (group) {
    row.targets = {filled(34), filled(35)};
    c.group = true;
    c.token = molecule_token_key(c.friendship_id);
    c.molecule_roster = {7, 7, 7};
    for (std::uint8_t s = 0; s < 2; ++s) {
      // The two sets differ in their values, so mixing them up shows. For s = 1 the ML-KEM key is
      // 50 bytes of 1, the HQC key 60 bytes of 2 and the era 11. The key lengths are fillers, not
      // those of real keys.
      KemSet k;
      k.mlkem_sk = base::SecretBytes(50, s);
      k.hqc_sk = base::SecretBytes(60, static_cast<std::uint8_t>(s + 1));
      k.published_era = 10u + s;
      k.bundle_id = filled(static_cast<std::uint8_t>(40 + s));
      k.x_sk = key(static_cast<std::uint8_t>(50 + s));
      k.set = s;
      c.kem_sets.push_back(std::move(k));
    }
  }
  c.pending_rows.push_back(row);
  return c;
}

// Compares field by field, so a failure names the field. mutated_osc, change_counter, the gap
// buffer and the lane stamps are left out because loading may change or drop them; the round-trip
// test checks them itself. A failed ASSERT leaves only this function, and the caller goes on.
void expect_same(const FriendshipChains& a, const FriendshipChains& b) {
  EXPECT_EQ(a.friendship_id, b.friendship_id);
  EXPECT_EQ(a.participants, b.participants);
  EXPECT_EQ(a.token, b.token);
  EXPECT_EQ(a.group, b.group);
  EXPECT_EQ(a.molecule_roster, b.molecule_roster);
  EXPECT_EQ(a.lane_labels, b.lane_labels);
  EXPECT_EQ(a.positions, b.positions);
  // Fatal, because the loop below indexes b with the length of a. Only the windows are compared:
  // full_chains stamps its lanes, and a loaded lane has no stamp.
  ASSERT_EQ(a.lanes.size(), b.lanes.size());
  for (std::size_t i = 0; i < a.lanes.size(); ++i) EXPECT_EQ(a.lanes[i].window, b.lanes[i].window);
  EXPECT_EQ(a.era_tags, b.era_tags);
  EXPECT_EQ(a.last_ident, b.last_ident);
  EXPECT_EQ(a.last_received_hash, b.last_received_hash);
  EXPECT_EQ(a.last_received_time, b.last_received_time);
  EXPECT_EQ(a.anchors, b.anchors);
  EXPECT_EQ(a.lane_root, b.lane_root);
  EXPECT_EQ(a.era_index, b.era_index);
  EXPECT_EQ(a.era_lineage, b.era_lineage);
  EXPECT_EQ(a.history_key, b.history_key);
  EXPECT_EQ(a.braid, b.braid);
  EXPECT_EQ(a.rows_since_ratchet, b.rows_since_ratchet);
  EXPECT_EQ(a.genesis_osc, b.genesis_osc);
  ASSERT_EQ(a.retired.has_value(), b.retired.has_value());
  if (a.retired) {
    EXPECT_EQ(a.retired->root, b.retired->root);
    EXPECT_EQ(a.retired->index, b.retired->index);
    EXPECT_EQ(a.retired->tag, b.retired->tag);
    EXPECT_EQ(a.retired->grace, b.retired->grace);
    EXPECT_EQ(a.retired->braid, b.retired->braid);
    EXPECT_EQ(a.retired->history_key, b.retired->history_key);
    EXPECT_EQ(a.retired->heavy, b.retired->heavy);
  }
  ASSERT_EQ(a.pending.has_value(), b.pending.has_value());
  if (a.pending) {
    EXPECT_EQ(a.pending->index, b.pending->index);
    EXPECT_EQ(a.pending->root, b.pending->root);
    EXPECT_EQ(a.pending->tag, b.pending->tag);
    EXPECT_EQ(a.pending->history_key, b.pending->history_key);
    EXPECT_EQ(a.pending->resp_osc, b.pending->resp_osc);
  }
  EXPECT_EQ(a.our_label, b.our_label);
  EXPECT_EQ(a.last_sent_hash, b.last_sent_hash);
  EXPECT_EQ(a.last_sent_weave, b.last_sent_weave);
  EXPECT_EQ(a.last_received_weave, b.last_received_weave);
  EXPECT_EQ(a.last_incorporated_hp, b.last_incorporated_hp);
  ASSERT_EQ(a.pending_rows.size(), b.pending_rows.size());
  for (std::size_t i = 0; i < a.pending_rows.size(); ++i) {
    const auto &x = a.pending_rows[i], &y = b.pending_rows[i];
    EXPECT_EQ(x.orven_time, y.orven_time);
    EXPECT_EQ(x.ident, y.ident);
    EXPECT_EQ(x.plaintext_hash, y.plaintext_hash);
    EXPECT_EQ(x.prev_msg_hp, y.prev_msg_hp);
    EXPECT_EQ(x.msg_hp, y.msg_hp);
    EXPECT_EQ(x.ciphertext, y.ciphertext);
    EXPECT_EQ(x.attempts, y.attempts);
    EXPECT_EQ(x.targets, y.targets);
    EXPECT_EQ(x.acked, y.acked);
  }
  ASSERT_EQ(a.kem_sets.size(), b.kem_sets.size());
  for (std::size_t i = 0; i < a.kem_sets.size(); ++i) {
    const auto &x = a.kem_sets[i], &y = b.kem_sets[i];
    EXPECT_EQ(x.mlkem_sk, y.mlkem_sk);
    EXPECT_EQ(x.hqc_sk, y.hqc_sk);
    EXPECT_EQ(x.published_era, y.published_era);
    EXPECT_EQ(x.bundle_id, y.bundle_id);
    EXPECT_EQ(x.x_sk, y.x_sk);
    EXPECT_EQ(x.set, y.set);
  }
}

TEST(ChainsCodec, RoundTripsEveryStoredField) {
  for (bool group : {false, true}) {
    SCOPED_TRACE(group ? "group" : "friendship");
    FriendshipChains c = full_chains(group);
    c.gap_buffer.push_back(GapEntry{{1, 2}, c.lane_labels.at(0), 5, {}, {}});  // never stored
    auto doc = encode_friendship_chains(c);
    ASSERT_TRUE(doc) << doc.error();
    // This clock moves only when told to, so now(clock) taken after decoding equals the time that
    // decoding stamped on a group.
    base::ManualClock clock;
    auto back = decode_friendship_chains(*doc, clock);
    ASSERT_TRUE(back) << back.error();
    FriendshipChains want = full_chains(group);
    // The roster is installed on load, which stamps the chains.
    if (group) want.mutated_osc = qxd::OrvenTime::now(clock);
    expect_same(*back, want);
    EXPECT_EQ(back->mutated_osc, want.mutated_osc);
    // A stamped record loads as changed once (the roster install counts again).
    EXPECT_EQ(back->change_counter, group ? 2u : 1u);
    for (const auto& lane : back->lanes) EXPECT_FALSE(lane.stamp.has_value());
    EXPECT_TRUE(back->gap_buffer.empty());
  }
}

TEST(ChainsCodec, FriendshipDocumentCarriesNoGroupFields) {
  auto doc = encode_friendship_chains(full_chains(false)).value();
  const std::string text(doc.begin(), doc.end());
  for (const char* name : {"targets", "acked", "molecule_roster", "kem", "mlkem_sk"}) {
    EXPECT_EQ(text.find(name), std::string::npos) << name;
  }
  // A group's rows carry both lists, even empty.
  FriendshipChains g = full_chains(true);
  g.pending_rows[0].targets.clear();
  auto back = decode_friendship_chains(encode_friendship_chains(g).value()).value();
  EXPECT_TRUE(back.pending_rows[0].targets.empty());
}

// --- hand-made documents ------------------------------------------------------------

using Fields = qxd::FieldPairs;

// hb and hp wrap the same 32 bytes under different kinds. The reader looks at the kind as well: a
// participant given as hp counts as none.
QxdType hb(const Id32& v) { return QxdType::bytes(Kind::hb, base::Bytes(v.begin(), v.end())); }
QxdType hp(const Id32& v) { return QxdType::bytes(Kind::hp, base::Bytes(v.begin(), v.end())); }
QxdType e6(std::int64_t t) { return QxdType::e(qxd::OrvenTime::e6(t)); }

// A main section the reader accepts without lanes or rows, so a refusal comes from what a case
// changes. era_lineage may be absent while lane_root is there; without both the record is refused.
Fields minimal_main() {
  return {{"version", QxdType::u(10)},   {"friendship_id", hb(filled(1))}, {"participant", hb(filled(2))},
          {"lane_root", hb(filled(8))},  {"mutated_osc", e6(5)},           {"genesis_osc", e6(6)},
          {"era_index", QxdType::u(3)},  {"era_lineage", hb(filled(10))}};
}
// The label byte also fills the window: lane(1, 3) has the label filled(1) and 16384 bytes of 1.
// Era 3 is the current era of minimal_main. window_bytes serves to make a chain of the wrong
// length.
Fields lane(std::uint8_t label, std::uint64_t era, std::size_t window_bytes = kLaneWindowBytes) {
  return {{"label", hb(filled(label))},
          {"position", QxdType::u(1)},
          {"chain", QxdType::v('C', base::Bytes(window_bytes, label))},
          {"era", QxdType::u(era)}};
}
Fields pending_row(std::uint64_t attempts) {
  return {{"orven_time", e6(1)},          {"ident", QxdType::v('I', {1})},     {"plaintext_hash", hp(filled(1))},
          {"prev_msg_hp", hp(filled(2))}, {"msg_hp", hp(filled(3))},           {"ciphertext", QxdType::v('X', {4})},
          {"attempts", QxdType::u(attempts)}};
}
Fields without(Fields f, std::string_view name) {
  std::erase_if(f, [&](const auto& p) { return p.first == name; });
  return f;
}
// Removing first keeps the name unique. The new field goes to the end, so these cases also need a
// reader that accepts fields in another order.
Fields with(Fields f, std::string_view name, QxdType v) {
  f = without(std::move(f), name);
  f.emplace_back(name, std::move(v));
  return f;
}

// The main section comes first, the others follow in the given order. They are a list of pairs and
// not a map because a name may come up twice, as with two lane or two pending sections.
base::Bytes document(const Fields& main, const std::vector<std::pair<std::string, Fields>>& more = {}) {
  qxd::QxdBuilder b;
  b.add_section_fields("friendship_chains", main);
  for (const auto& [name, fields] : more) b.add_section_fields(name, fields);
  return b.build().value();
}

// Each case pairs a document with the error text it must give. An empty text marks input that
// already fails the verified read, before the chain fields matter.
TEST(ChainsCodec, RefusalsAndTheirTexts) {
  const base::Bytes other_section = [] {
    qxd::QxdBuilder b;
    b.add_section_fields("something_else", {{"version", QxdType::u(10)}});
    return b.build().value();
  }();
  base::Bytes tampered = document(minimal_main());
  tampered.back() ^= 1;
  // Set 256 is one more than a byte can hold. The case without x_sk keeps this set and still
  // reports the missing field, so presence is checked before the range.
  Fields kem = {{"published_era", QxdType::u(1)}, {"bundle_id", hb(filled(2))}, {"set", QxdType::u(256)},
                {"mlkem_sk", QxdType::v('K', {1})}, {"x_sk", hb(filled(3))},    {"hqc_sk", QxdType::v('K', {2})}};
  const Fields group_main = with(minimal_main(), "group", QxdType::u(1));
  const Fields only_hp_participant = with(minimal_main(), "participant", hp(filled(2)));
  const struct {
    const char* what;
    base::Bytes doc;
    std::string error;
  } cases[] = {
      {"not a document", base::Bytes{1, 2, 3}, ""},
      {"tampered", tampered, ""},
      {"no main section", other_section, "chains: no friendship_chains section"},
      {"version 9", document(with(minimal_main(), "version", QxdType::u(9))),
       "chains codec vSome(9) refused (this build reads v10)"},
      {"no version", document(without(minimal_main(), "version")), "chains codec vNone refused (this build reads v10)"},
      {"version as text", document(with(minimal_main(), "version", QxdType::x("10"))),
       "chains codec vNone refused (this build reads v10)"},
      {"no friendship id", document(without(minimal_main(), "friendship_id")),
       "chains: a friendship_chains record is missing a field"},
      {"participant of the wrong kind", document(only_hp_participant), "No participants found"},
      {"lane without label", document(minimal_main(), {{"lane", without(lane(1, 3), "label")}}),
       "chains: a lane record is missing a field"},
      {"short lane chain", document(minimal_main(), {{"lane", lane(1, 3, kLaneWindowBytes - 1)}}),
       "lane chain is 16383 bytes, not 16384"},
      {"pending without msg_hp", document(minimal_main(), {{"lane", lane(1, 3)}, {"pending", without(pending_row(1), "msg_hp")}}),
       "chains: a pending record is missing a field"},
      {"no genesis", document(without(minimal_main(), "genesis_osc")),
       "chains: a friendship_chains record is missing a field"},
      {"no lineage and no root", document(without(without(minimal_main(), "era_lineage"), "lane_root")),
       "chains: a friendship_chains record is missing a field"},
      {"no mutation time", document(without(minimal_main(), "mutated_osc")),
       "chains: a friendship_chains record is missing a field"},
      {"kem set too large", document(group_main, {{"kem", kem}}), "kem set 256 does not fit its byte"},
      {"kem without x_sk", document(group_main, {{"kem", without(kem, "x_sk")}}), "chains: a kem record is missing a field"},
  };
  for (const auto& c : cases) {
    auto r = decode_friendship_chains(c.doc);
    ASSERT_FALSE(r) << c.what;
    if (c.error.empty()) {
      // rfind from position 0 can match only at the start, which makes this a prefix test. What
      // follows the prefix is not fixed here.
      EXPECT_EQ(r.error().rfind("chains failed verified read: verified read: ", 0), 0u) << c.what << ": " << r.error();
    } else {
      EXPECT_EQ(r.error(), c.error) << c.what;
    }
  }
}

TEST(ChainsCodec, FieldsFallBackOneByOne) {
  // Lineage derived from the root; braid past a byte reads as 1; attempts clamped.
  const Fields main = with(with(without(minimal_main(), "era_lineage"), "braid", QxdType::u(256)), "our_label",
                           hb(filled(20)));
  // The lane has the label that our_label names and lies in the current era 3. Rows and own label
  // load because there is a lane; the bare document below loses both.
  auto c = decode_friendship_chains(
               document(main, {{"lane", lane(20, 3)}, {"pending", pending_row(0)}, {"pending", pending_row(300)}}))
               .value();
  const Key32 root = key(8);
  EXPECT_EQ(c.era_lineage, era_lineage_hash(std::nullopt, &root).value());
  EXPECT_EQ(c.braid, 1);
  ASSERT_EQ(c.pending_rows.size(), 2u);
  // The kept range is 1 to 255: a stored 0 reads as 1, and 300 as 255.
  EXPECT_EQ(c.pending_rows[0].attempts, 1);
  EXPECT_EQ(c.pending_rows[1].attempts, 255);
  EXPECT_EQ(c.our_label, filled(20));
  // A lane of the current era carries the current tag.
  EXPECT_EQ(c.era_tags, std::vector<std::uint64_t>{era_tag_of_key(root.span())});
  // The hand-made lane has no anchor field, so the reader has to work the anchor out from the
  // label and the lane.
  EXPECT_EQ(c.anchors[0], anchor_hash(filled(20), c.lanes[0]));

  // Without lanes: no rows and no own label.
  auto bare = decode_friendship_chains(document(main, {{"pending", pending_row(1)}})).value();
  EXPECT_TRUE(bare.pending_rows.empty());
  EXPECT_FALSE(bare.our_label);
  EXPECT_EQ(bare.lane_count(), 0u);

  // A retired era needs both its index and its root.
  auto no_root = decode_friendship_chains(document(with(minimal_main(), "retired_index", QxdType::u(2)))).value();
  EXPECT_FALSE(no_root.retired);
  auto retired = decode_friendship_chains(document(with(with(minimal_main(), "retired_index", QxdType::u(2)),
                                                        "retired_root", hb(filled(12))),
                                                   {{"lane", lane(1, 2)}, {"lane", lane(2, 77)}}))
                     .value();
  ASSERT_TRUE(retired.retired);
  EXPECT_TRUE(retired.retired->heavy);  // no "retired_heavy" reads as heavy
  EXPECT_EQ(retired.retired->grace, 0u);
  // Era values map to the tag of the era with that index, others stay as they are.
  EXPECT_EQ(retired.era_tags, (std::vector<std::uint64_t>{era_tag_of_key(filled(12)), 77}));

  // Older records: the ident as text, a lane receive time as a plain integer.
  Fields old_lane = without(lane(1, 3), "last_ident");
  // These older forms load into the same members: the text becomes the bytes of last_ident, and
  // the integer -9 is the receive time as it stands.
  old_lane.emplace_back("last_plaintext", QxdType::x("hi"));
  old_lane.emplace_back("last_received_time", QxdType::i(-9));
  auto old = decode_friendship_chains(document(minimal_main(), {{"lane", old_lane}})).value();
  EXPECT_EQ(old.last_ident[0], (base::Bytes{'h', 'i'}));
  EXPECT_EQ(old.last_received_time[0], -9);
}

TEST(ChainsCodec, EncodeWritesEachLabelsFirstLaneAndEra) {
  FriendshipChains c = full_chains(false);
  // Lanes 0 and 2 now share a label. The encoder finds lane and era by label, so index 2 is
  // written with the window and tag of lane 0. The position goes by index and stays 102.
  c.lane_labels[2] = c.lane_labels[0];
  auto back = decode_friendship_chains(encode_friendship_chains(c).value()).value();
  ASSERT_EQ(back.lane_count(), 3u);
  EXPECT_EQ(back.lanes[2].window, c.lanes[0].window);
  EXPECT_EQ(back.era_tags[2], c.era_tags[0]);
  EXPECT_EQ(back.positions[2], c.positions[2]);
}

// Stored chain documents are pinned by digest: the encoder must write the same bytes.
TEST(ChainsCodec, StoredBytesAreFixed) {
  // The clock stands still, so a time the encoder may take from it is the same on each run.
  base::ManualClock clock;
  struct Case {
    const char* name;
    bool group;
    const char* digest;
  };
  const Case cases[] = {
      {"pair", false, "517dd79c96da5742b7f4bb962a099510507073003172eaed36dfa7eb8236a342"},
      {"group", true, "adcb4e08d533ec6ea1bad4d5215b9e4be179cf7afa9c7f1cad43923d5e111f83"},
  };
  for (const Case& c : cases) {
    // The digest depends on full_chains as well as on the encoder, so a changed value in that
    // fixture changes it too.
    const base::Bytes doc = encode_friendship_chains(full_chains(c.group), clock).value();
    EXPECT_EQ(base::to_hex(primitives::blake3(doc)), c.digest) << c.name;
  }
}

}  // namespace
}  // namespace qorvat::types
