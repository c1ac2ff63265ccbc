// The checkpoint root and the sealed epoch state every device of a fleet must
// compute alike: the expected values come from the reference BLAKE3 library
// here, following the layout byte by byte, not from the code under test.

#include <blake3.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string_view>

#include "conversation_app_testing.hpp"
#include "qorvat/app/chain_sync/ckpt_root.hpp"
#include "qorvat/app/fleet/fleet_epoch.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "reference_blake3.hpp"

namespace qorvat::testing {
namespace {

namespace sync = ui::sync;
using CkptTestHash = std::array<std::uint8_t, 32>;

base::ByteView ckpt_text(std::string_view s) { return base::as_bytes(s); }
const std::array<std::uint8_t, 1> kCkptOne{1};

// A leaf covers the tag, the byte 01, the time as eight little-endian bytes and the BLAKE3 of the
// payload. Time 100 gives 64 and seven zero bytes; -5 gives FB and seven FF, since the cast to
// unsigned keeps the two's complement bits before the shifts.
CkptTestHash ckpt_ref_leaf(std::int64_t time, base::ByteView payload) {
  std::array<std::uint8_t, 8> t{};
  for (std::size_t i = 0; i < 8; ++i) t[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(time) >> (8 * i));
  // The payload enters as its own 32-byte hash, so a leaf's input has the same length for a short
  // text and a long one.
  const CkptTestHash inner = reference_blake3({payload});
  return reference_blake3({ckpt_text("QORVAT_CKPT_LEAF_v"), kCkptOne, t, inner});
}
// The children go in left then right, so swapping them gives another hash; the tests below rely on
// this to prove order.
CkptTestHash ckpt_ref_node(const CkptTestHash& l, const CkptTestHash& r) { return reference_blake3({ckpt_text("QORVAT_CKPT_NODE_v"), kCkptOne, l, r}); }
// An empty conversation hashes the node tag and 01 with no children, which is neither a zero hash
// nor the hash of no bytes.
CkptTestHash ckpt_ref_empty() { return reference_blake3({ckpt_text("QORVAT_CKPT_NODE_v"), kCkptOne}); }

MessageRow ckpt_plain_row(std::int64_t time, std::string body) {
  MessageRow r;
  r.timestamp = time;
  r.content = std::move(body);
  return r;
}
MessageRow ckpt_control_row(std::int64_t time) {
  // The control row carries a body as well, so a root that leaves it out does so because of the
  // control value and not because the text is empty.
  MessageRow r = ckpt_plain_row(time, "probe");
  r.control = conversation::ControlValue{.tag = 1};
  return r;
}

// An odd node moves up unhashed rather than being paired with itself. Five leaves go 01, 23, 4,
// then 0123, 4, then the root; a single leaf is its own root, with no node hash around it.
TEST(CkptConversationRoot, LeavesReduceFromTheFrontWithTheOddNodeMovingUp) {
  std::vector<MessageRow> rows;
  std::vector<CkptTestHash> leaves;
  for (int i = 0; i < 5; ++i) {
    const std::string body = "row " + std::to_string(i);
    // Times rise with the index (100 to 104), so sorting by time keeps the insertion order and
    // leaves[i] is the i-th leaf of the tree.
    rows.push_back(ckpt_plain_row(100 + i, body));
    leaves.push_back(ckpt_ref_leaf(100 + i, ckpt_text(body)));
  }
  const auto& l = leaves;
  struct Case {
    std::size_t count;
    CkptTestHash expected;
  };
  const std::vector<Case> cases = {
      {0, ckpt_ref_empty()},
      {1, l[0]},
      {3, ckpt_ref_node(ckpt_ref_node(l[0], l[1]), l[2])},
      {5, ckpt_ref_node(ckpt_ref_node(ckpt_ref_node(l[0], l[1]), ckpt_ref_node(l[2], l[3])), l[4])},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sync::ckpt_conversation_root(std::span(rows).first(c.count)), c.expected) << c.count << " leaves";
  }
}

TEST(CkptConversationRoot, ControlRowsAreLeftOutAndFileRowsHashTheirReference) {
  conversation::RowFile file;
  file.file_role = 1;
  file.file_hash = filled(0x3C);
  // The two low bytes differ, so a size written big-endian would fail: 0x0102 must appear as 02 01
  // and six zero bytes.
  file.file_size = 0x0102;
  file.file_name = "a.png";
  // The row has both a text and a file. The expected leaf is built from the file reference alone,
  // so changing a caption must leave the root as it is.
  MessageRow with_file = ckpt_plain_row(7, "caption not hashed");
  with_file.file = file;
  // FF 02, role + 1, the hash, the size little-endian, the name.
  base::Bytes reference = {0xFF, 0x02, 0x02};
  reference.insert(reference.end(), file.file_hash.begin(), file.file_hash.end());
  for (std::uint8_t b : {0x02, 0x01, 0, 0, 0, 0, 0, 0}) reference.push_back(b);
  for (char ch : std::string_view("a.png")) reference.push_back(static_cast<std::uint8_t>(ch));

  // Control rows stand before and after the file row in time. If either counted, the root would be
  // a node hash instead of the bare leaf.
  const std::vector<MessageRow> rows = {ckpt_control_row(1), with_file, ckpt_control_row(9)};
  EXPECT_EQ(sync::ckpt_conversation_root(rows), ckpt_ref_leaf(7, reference));
  const std::vector<MessageRow> only_control = {ckpt_control_row(1), ckpt_control_row(2)};
  EXPECT_EQ(sync::ckpt_conversation_root(only_control), ckpt_ref_empty());
}

TEST(CkptConversationRoot, StoredOrderDoesNotMatterEqualTimesGoByLeafBytesAndNegativeTimesFirst) {
  const CkptTestHash a = ckpt_ref_leaf(50, ckpt_text("a"));
  const CkptTestHash b = ckpt_ref_leaf(50, ckpt_text("b"));
  // std::minmax returns references to its arguments, which is fine here because a and b are named
  // and outlive lo and hi; temporaries passed in their place would dangle.
  const auto [lo, hi] = std::minmax(a, b);
  const std::vector<MessageRow> ab = {ckpt_plain_row(50, "a"), ckpt_plain_row(50, "b")};
  const std::vector<MessageRow> ba = {ckpt_plain_row(50, "b"), ckpt_plain_row(50, "a")};
  EXPECT_EQ(sync::ckpt_conversation_root(ab), ckpt_ref_node(lo, hi));
  EXPECT_EQ(sync::ckpt_conversation_root(ba), ckpt_ref_node(lo, hi));

  // Times compare signed: -5 sorts before 0 (unsigned it would sort last).
  const std::vector<MessageRow> mixed = {ckpt_plain_row(0, "zero"), ckpt_plain_row(-5, "before")};
  EXPECT_EQ(sync::ckpt_conversation_root(mixed), ckpt_ref_node(ckpt_ref_leaf(-5, ckpt_text("before")), ckpt_ref_leaf(0, ckpt_text("zero"))));
}

class CkptRoot : public ConversationAppTest {
 protected:
  // A second friend beside the fixture's friend and sibling.
  std::size_t add_friend(std::uint8_t v) {
    // The new friend is a copy of the fixture's friend with three identity fields replaced by v, v
    // + 1 and v + 2 (0x70 gives 70, 71, 72). Values for two friends should lie at least three
    // apart, or their fields share fills. The result is an index, because push_back may move the
    // contacts.
    types::Contact c = app->contacts[kFriend];
    c.id = filled(v);
    c.identity_key = filled(static_cast<std::uint8_t>(v + 1));
    c.identity_hash = filled(static_cast<std::uint8_t>(v + 2));
    app->contacts.push_back(c);
    return app->contacts.size() - 1;
  }
  conversation::Conversation& conversation_of(std::size_t contact, std::vector<MessageRow> rows) {
    conversation::Conversation* c = ui::materialize_conversation(*app, contact);
    EXPECT_NE(c, nullptr);
    c->rows = std::move(rows);
    return *c;
  }
  // Builds the fleet root with the BLAKE3 library directly: tag, 01, then token and conversation
  // root for each pair. The pairs are taken by value and sorted by token, so callers may list them
  // in any order.
  static CkptTestHash ref_root(std::vector<std::pair<CkptTestHash, CkptTestHash>> pairs) {
    std::sort(pairs.begin(), pairs.end());
    blake3_hasher h;
    blake3_hasher_init(&h);
    // The length 18 leaves out the literal's terminating zero, which is not part of the layout.
    blake3_hasher_update(&h, "QORVAT_CKPT_CONV_v", 18);
    blake3_hasher_update(&h, kCkptOne.data(), 1);
    for (const auto& [token, root] : pairs) {
      blake3_hasher_update(&h, token.data(), 32);
      blake3_hasher_update(&h, root.data(), 32);
    }
    CkptTestHash out;
    blake3_hasher_finalize(&h, out.data(), 32);
    return out;
  }
};

TEST_F(CkptRoot, WithNoFriendTheRootIsTheTagAloneAndSiblingConversationsDoNotCount) {
  app->contacts.erase(app->contacts.begin() + kFriend);
  // With the friend erased, the sibling is the contact left at index 0. Its conversation has a row
  // that would count for a friend, so the bare tag shows that siblings are skipped.
  conversation_of(0, {ckpt_plain_row(1, "between our own devices")});
  EXPECT_EQ(sync::compute_ckpt_root(*app), reference_blake3({ckpt_text("QORVAT_CKPT_CONV_v"), kCkptOne}));
}

// The friend's token still enters the root, paired with the empty conversation root; a friend who
// has no conversation at all adds no pair.
TEST_F(CkptRoot, AFriendWithOnlyControlRowsGivesTheEmptyConversationRoot) {
  const CkptTestHash token = conversation_of(kFriend, {ckpt_control_row(3)}).token;
  EXPECT_EQ(sync::compute_ckpt_root(*app), ref_root({{token, ckpt_ref_empty()}}));
}

TEST_F(CkptRoot, ContactListsInAnotherOrderGiveTheSameRoot) {
  const std::size_t second = add_friend(0x70);
  const CkptTestHash t1 = conversation_of(kFriend, {ckpt_plain_row(10, "hi"), ckpt_plain_row(11, "there")}).token;
  const CkptTestHash t2 = conversation_of(second, {ckpt_plain_row(12, "yo")}).token;
  const CkptTestHash expected = ref_root({{t1, ckpt_ref_node(ckpt_ref_leaf(10, ckpt_text("hi")), ckpt_ref_leaf(11, ckpt_text("there")))},
                                  {t2, ckpt_ref_leaf(12, ckpt_text("yo"))}});
  EXPECT_EQ(sync::compute_ckpt_root(*app), expected);
  // The reversal makes the indices kFriend and second stale, so the tokens and the expected root
  // are taken before it.
  std::reverse(app->contacts.begin(), app->contacts.end());
  EXPECT_EQ(sync::compute_ckpt_root(*app), expected);
  // A friend without a conversation adds nothing.
  add_friend(0x90);
  EXPECT_EQ(sync::compute_ckpt_root(*app), expected);
}

// The copy the UI thread takes hashes as its rows do (a file row by its
// reference, control rows left out, an empty text kept), and what happens to
// the rows after it is taken does not reach it.
TEST_F(CkptRoot, TheSnapshotHashesAsItsRowsAndHoldsNoReferenceToThem) {
  MessageRow with_file = ckpt_plain_row(5, "caption not hashed");
  with_file.file = conversation::RowFile{};
  with_file.file->file_hash = filled(0x3C);
  with_file.file->file_name = "b.pdf";
  // The first text is too long to sit inside the string object, so a snapshot that kept a view of
  // it would point at freed or overwritten memory once the rows are replaced. The rows are also
  // out of time order, with time 2 last.
  const std::vector<MessageRow> rows = {ckpt_plain_row(3, "a text longer than any short-string buffer holds"),
                                        ckpt_control_row(4), with_file, ckpt_plain_row(6, ""),
                                        ckpt_plain_row(2, "x")};
  conversation::Conversation& conv = conversation_of(kFriend, rows);
  const CkptTestHash expected = ref_root({{conv.token, sync::ckpt_conversation_root(std::span(rows))}});
  const sync::CkptInputs inputs = sync::snapshot_ckpt_inputs(*app);
  conv.rows.assign({ckpt_plain_row(9, "written after the copy")});
  EXPECT_EQ(sync::ckpt_root_of_inputs(inputs), expected);
  // Shows that the live rows really changed; without it, the match above would prove nothing about
  // the snapshot.
  EXPECT_NE(sync::compute_ckpt_root(*app), expected);
}

TEST(CkptCommit, IsTheTaggedHashOfTheRoot) {
  const CkptTestHash root = filled(0x21);
  EXPECT_EQ(sync::ckpt_commit(root), reference_blake3({ckpt_text("QORVAT_CKPT_COMMIT_v"), kCkptOne, root}));
}

TEST(EpochCustody, SealsTo120BytesAndOpensOnlyUnderTheSameFleetKeyAndAsAWholeRecord) {
  const CkptTestHash fleet_key = filled(0x4F);
  const auto record = sync::encode_epoch_state(9, filled(0x69), ::zemk::FleetEpochSeal{8, base::Secret<32>(filled(0x68))});
  auto sealed = sync::seal_epoch_custody(fleet_key, base::ByteView(record.data(), record.size()));
  ASSERT_TRUE(sealed) << sealed.error();
  ASSERT_EQ(sealed->size(), 120u);

  // The key is BLAKE3("QORVAT_FLEET_EPOCH_CUSTODY_v" 01 fleet key): a reference
  // opener with that key reads it.
  const CkptTestHash custody = reference_blake3({ckpt_text("QORVAT_FLEET_EPOCH_CUSTODY_v"), kCkptOne, fleet_key});
  EXPECT_TRUE(sync::open_under(base::Secret<32>(custody), *sealed));

  auto opened = sync::open_epoch_custody(fleet_key, *sealed);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->current.epoch, 9u);
  EXPECT_TRUE(opened->current.secret == base::Secret<32>(filled(0x69)));
  ASSERT_TRUE(opened->previous);
  EXPECT_EQ(opened->previous->epoch, 8u);

  // A wrong fleet key derives a wrong custody key, so the box does not open and the record is
  // never looked at.
  EXPECT_EQ(sync::open_epoch_custody(filled(0x50), *sealed).error(), sync::CustodyRefusal::unopened);
  const base::Bytes seventy_nine(record.data(), record.data() + 79);
  // Sealing does not check the record's length; opening does. The 79-byte record opens under the
  // right key and is then refused as malformed, whereas cutting the sealed bytes themselves breaks
  // the box and gives unopened.
  auto short_sealed = sync::seal_epoch_custody(fleet_key, seventy_nine);
  ASSERT_TRUE(short_sealed);
  EXPECT_EQ(sync::open_epoch_custody(fleet_key, *short_sealed).error(), sync::CustodyRefusal::malformed);
  EXPECT_EQ(sync::open_epoch_custody(fleet_key, base::ByteView(*sealed).first(79)).error(),
            sync::CustodyRefusal::unopened);
}

}  // namespace
}  // namespace qorvat::testing
