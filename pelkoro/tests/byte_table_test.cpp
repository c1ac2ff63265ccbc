/*
 * Runs the byte table over an in-memory vault and checks both what callers read back and what
 * reaches the store. A test opens a vault handle, loads a table from it and commits write groups,
 * then looks at the request log, the sealed entries or a second load. Log records are planted by
 * hand under the next sequence number to exercise replay, and planned faults make a batch fail.
 * The remaining tests feed hand-built documents to the decoders and let several threads commit
 * through one vault.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "base/testing/bytes.hpp"
#include "pelkoro/db.hpp"
#include "pelkoro/record.hpp"
#include "yelb/memory_vault.hpp"
#include "yelb/seal.hpp"

namespace pelkoro {
namespace {

using yelb::Fault;
using yelb::RequestKind;

using base::testing::filled;

// The store belongs to the fixture and not to a vault handle, so a test can drop its handle, call
// start() again and find what the earlier session stored. GoogleTest builds a new fixture for each
// test, so nothing carries over between tests.
class ByteTableTest : public ::testing::Test {
 protected:
  yelb::MemoryVaultHandle start() {
    yelb::DeviceVaultOptions options;
    // The device id and the identity are the same on every call, which lets a later session open
    // entries sealed by an earlier one.
    options.device_id = filled(0xDE);
    auto h = yelb::open_memory_vault(store, options);
    EXPECT_TRUE(h.vault->set_identity(filled(0x5E)));
    return h;
  }
  ByteTable load(const yelb::MemoryVaultHandle& h) {
    auto t = ByteTable::load(h.vault);
    EXPECT_TRUE(t) << (t ? "" : t.error().text);
    return std::move(*t);
  }
  // What is stored under `key`, opened.
  std::optional<base::Bytes> opened(const yelb::MemoryVaultHandle& h, const EntryKey& key) {
    // The bytes come straight from the store, past the vault's own reads, so this shows what was
    // really stored. An absent entry gives nullopt.
    auto raw = store->get(key);
    if (!raw) return std::nullopt;
    return *yelb::open_with_key(*raw, h.vault->entry_encryption_key(key)->span());
  }

  std::shared_ptr<yelb::MemoryStore> store = std::make_shared<yelb::MemoryStore>();
  const TableId table = filled(0x7A);
};

TEST_F(ByteTableTest, FreshStoreThenEmptyCommit) {
  auto h = start();
  auto t = load(h);
  EXPECT_EQ(t.committed_seq(), 0u);
  // Nothing has been committed yet, but the load has already left a superroot with number 0 in the
  // fresh store.
  auto superroot = opened(h, h.vault->named_key("meta/superroot"));
  ASSERT_TRUE(superroot);
  auto section = parse_record(*superroot);
  ASSERT_TRUE(section);
  EXPECT_EQ(section->name, "superroot");
  EXPECT_EQ(*first_field(*section, "version"), std::vector{qxd::QxdType::u3(0)});
  EXPECT_EQ(*first_field(*section, "committed_seq"), std::vector{qxd::QxdType::u6(0)});
  EXPECT_EQ(load(h).committed_seq(), 0u);

  // One write group is one request, so one vault commit: the superroot and
  // the removal of any log record of its number.
  const auto before = h.service->seen().size();
  // A group without ops still takes a number: committed_seq goes from 0 to 1, and the batch holds
  // just the two bookkeeping writes.
  ASSERT_TRUE(t.commit({}));
  EXPECT_EQ(t.committed_seq(), 1u);
  auto seen = h.service->seen();
  ASSERT_EQ(seen.size(), before + 1);
  ASSERT_EQ(seen[before].kind, RequestKind::batch);
  ASSERT_EQ(seen[before].writes.size(), 2u);
  EXPECT_EQ(seen[before].writes[0].key, h.vault->named_key("meta/superroot"));
  EXPECT_EQ(seen[before].writes[1], (yelb::VaultWrite{h.vault->named_key("wal/1"), std::nullopt}));
  EXPECT_FALSE(store->get(h.vault->named_key("wal/1")));
  EXPECT_EQ(decode_superroot(*opened(h, h.vault->named_key("meta/superroot"))), 1u);
}

TEST_F(ByteTableTest, RowsRoundTrip) {
  auto h = start();
  auto t = load(h);
  // One field for each kind of value a row is given here. The text goes beyond ASCII, the time is
  // negative, and the empty bytes must come back as an empty value, not as a missing field.
  Row row = {{"content", std::string("héllo")},
             {"n", std::uint64_t{70000}},
             {"blob", base::Bytes{0, 1, 2}},
             {"empty", base::Bytes{}},
             {"when", RowTime{-123456789012345}}};
  std::vector<PkValue> keys = {std::uint64_t{300}, std::string("k"), base::Bytes{9}};
  // The catalog lists three keys but only the first gets a row. Commit stores the ops as given and
  // doesn't bring the two into line.
  ASSERT_TRUE(t.commit({WalOp{row_key(table, keys[0]), encode_row_record(row)},
                        WalOp{catalog_key(table), encode_catalog(keys)}}));
  auto back = load_table_row(*h.vault, table, keys[0]);
  ASSERT_TRUE(back && *back);
  EXPECT_EQ(**back, row);
  // keys[1] is in the catalog but has no row. That is a successful read holding nothing: the outer
  // check asks whether the read worked, the inner one whether the row exists.
  auto missing = load_table_row(*h.vault, table, keys[1]);
  ASSERT_TRUE(missing);
  EXPECT_FALSE(*missing);
  auto catalog = vault_get_text_err(*h.vault, catalog_key(table));
  ASSERT_TRUE(catalog && *catalog);
  EXPECT_EQ(decode_catalog(**catalog), keys);
  // Int 300 is written as u4.
  EXPECT_EQ((*first_field(*parse_record(**catalog), "pk"))[0], qxd::QxdType::u4(300));

  // Deleting the row through a commit.
  ASSERT_TRUE(t.commit({WalOp{row_key(table, keys[0]), std::nullopt}}));
  auto deleted = load_table_row(*h.vault, table, keys[0]);
  ASSERT_TRUE(deleted);
  EXPECT_FALSE(*deleted);
}

// The values of one group take their nonces from one draw: each must still get
// its own, and open under its entry's key to what was committed.
TEST_F(ByteTableTest, EveryValueOfAGroupHasItsOwnNonce) {
  auto h = start();
  auto t = load(h);
  // Values of 1, 300, 0 and 2 bytes stand around a delete, which has no value to seal. A slip in
  // dividing up the shared draw can then show as a repeated nonce or as a value that doesn't open.
  const std::vector<WalOp> ops = {WalOp{row_key(table, std::uint64_t{1}), base::Bytes{1}},
                                  WalOp{row_key(table, std::uint64_t{2}), std::nullopt},
                                  WalOp{row_key(table, std::uint64_t{3}), base::Bytes(300, 3)},
                                  WalOp{std::string("named"), base::Bytes{}},
                                  WalOp{catalog_key(table), base::Bytes{4, 4}}};
  const auto before = h.service->seen().size();
  ASSERT_TRUE(t.commit(ops));
  auto seen = h.service->seen();
  ASSERT_EQ(seen.size(), before + 1);
  const auto& batch = seen[before].writes;
  // Five ops make seven writes: the ops at 0 to 4 in their own order, the superroot at 5 and the
  // removal of the log record at 6. The list of expected values is built in that order, so one
  // index serves both.
  ASSERT_EQ(batch.size(), ops.size() + 2);
  std::set<base::Bytes> nonces;
  std::vector<std::optional<base::Bytes>> want;
  for (const auto& op : ops) want.push_back(op.value);
  want.push_back(base::Bytes{});  // the superroot, checked by its sequence number
  want.push_back(std::nullopt);
  for (std::size_t i = 0; i < batch.size(); ++i) {
    ASSERT_EQ(batch[i].value.has_value(), want[i].has_value()) << i;
    if (!batch[i].value) continue;
    const base::Bytes& stored = *batch[i].value;
    // The size is checked before 24 bytes are taken from the front. The empty put has to pass as
    // well, since its stored form still carries the seal's overhead.
    ASSERT_GE(stored.size(), yelb::kSealOverhead) << i;
    // insert reports false for a nonce already in the set, so a repeat fails at the index of the
    // second entry that uses it.
    EXPECT_TRUE(nonces.insert(base::Bytes(stored.begin(), stored.begin() + 24)).second) << i;
    auto plain = yelb::open_with_key(stored, h.vault->entry_encryption_key(batch[i].key)->span());
    ASSERT_TRUE(plain) << i;
    if (i == ops.size()) {
      EXPECT_EQ(decode_superroot(*plain), 1u);
    } else {
      EXPECT_EQ(*plain, *want[i]) << i;
    }
  }
  EXPECT_EQ(nonces.size(), 5u);  // four values and the superroot
}

// A store that wrote its log record in a commit of its own, and was stopped
// before the group's batch: the next load applies the record's group once.
TEST_F(ByteTableTest, ALogRecordLeftByAnOlderStoreIsAppliedByTheNextLoad) {
  // The record covers both kinds of target and both kinds of op: a row put by address, a put by
  // name and a catalog delete.
  const std::vector<WalOp> ops = {
      WalOp{row_key(table, std::uint64_t{1}), encode_row_record({{"a", std::uint64_t{1}}})},
      WalOp{std::string("named/entry"), base::Bytes{4, 5}}, WalOp{catalog_key(table), std::nullopt}};
  {
    // The inner scope ends the first session, so its table and handle are gone before the store is
    // opened again.
    auto h = start();
    auto t = load(h);
    // This puts a catalog entry in the store, so the delete in the log record has something to
    // remove.
    ASSERT_TRUE(t.commit({WalOp{catalog_key(table), base::Bytes{9}}}));  // committed_seq 1
    // The record is stored on its own, outside a commit, so the superroot still says 1 while the
    // record for group 2 is waiting.
    ASSERT_TRUE(table_put_named(*h.vault, "wal/2", encode_wal_record(2, ops, encode_superroot(2))));
  }
  auto h = start();
  auto t = load(h);
  EXPECT_EQ(t.committed_seq(), 2u);
  auto replayed = h.service->seen();
  // The handle is new and the table has only been loaded, so the first batch in its log is the
  // replay.
  auto batch = std::find_if(replayed.begin(), replayed.end(),
                            [](const yelb::SeenRequest& s) { return s.kind == RequestKind::batch; });
  ASSERT_NE(batch, replayed.end());
  ASSERT_EQ(batch->writes.size(), ops.size() + 2);
  for (std::size_t i = 0; i < ops.size(); ++i) {
    // A string target has to go through named_key to become an entry key, while an address already
    // is one. Only the op at index 1 has a name.
    const EntryKey key = i == 1 ? h.vault->named_key("named/entry") : std::get<Address>(ops[i].target);
    EXPECT_EQ(batch->writes[i].key, key) << i;
    ASSERT_EQ(batch->writes[i].value.has_value(), ops[i].value.has_value()) << i;
    if (!ops[i].value) continue;
    EXPECT_EQ(yelb::open_with_key(*batch->writes[i].value, h.vault->entry_encryption_key(key)->span()),
              *ops[i].value);
  }
  // The removal of the log record travels in the same batch as its ops, so the record goes away
  // together with the work it describes.
  EXPECT_EQ(batch->writes.back(), (yelb::VaultWrite{h.vault->named_key("wal/2"), std::nullopt}));
  EXPECT_FALSE(store->get(h.vault->named_key("wal/2")));
  EXPECT_FALSE(store->get(catalog_key(table)));
  EXPECT_EQ(opened(h, h.vault->named_key("named/entry")), (base::Bytes{4, 5}));
  EXPECT_EQ(load(h).committed_seq(), 2u);  // applied once
  // The next group takes the number after it.
  ASSERT_TRUE(t.commit({}));
  EXPECT_EQ(decode_superroot(*opened(h, h.vault->named_key("meta/superroot"))), 3u);
}

// A group whose batch never reached the vault leaves no trace: nothing of it
// is stored, the read cache does not claim it, and the next load finds nothing
// to replay.
TEST_F(ByteTableTest, AGroupStoppedBeforeItsBatchLeavesNoTrace) {
  // This row is stored as 1 by a first group, so the failed group that tries to make it 2 has an
  // older value to leave in place.
  const EntryKey row = row_key(table, std::uint64_t{1});
  {
    auto h = start();
    auto t = load(h);
    ASSERT_TRUE(t.commit({WalOp{row, encode_row_record({{"a", std::uint64_t{1}}})}}));
    // A planned fault hits the next batch and is then used up.
    h.service->plan(Fault::error(RequestKind::batch, "tract refused"));
    auto r = t.commit({WalOp{row, encode_row_record({{"a", std::uint64_t{2}}})},
                       WalOp{catalog_key(table), base::Bytes{7}}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), TableError::store("Vault: tract refused"));
    // These reads go through the same vault that refused the batch. They must give the old row, 1,
    // and no catalog, even though the refused group carried 2 and a catalog value.
    EXPECT_EQ(load_table_row(*h.vault, table, std::uint64_t{1}).value(), Row({{"a", std::uint64_t{1}}}));
    EXPECT_EQ(vault_get_text_err(*h.vault, catalog_key(table)).value(), std::nullopt);
    // This fault takes the vault thread away instead of returning an error, so the rest of the
    // test opens a new handle.
    h.service->plan(Fault::vanish(RequestKind::batch));
    EXPECT_EQ(t.commit({WalOp{row, base::Bytes{3}}}).error(), TableError::store("Vault: vault thread gone"));
  }
  auto h = start();
  EXPECT_EQ(load(h).committed_seq(), 1u);
  EXPECT_FALSE(store->get(h.vault->named_key("wal/2")));
  EXPECT_EQ(load_table_row(*h.vault, table, std::uint64_t{1}).value(), Row({{"a", std::uint64_t{1}}}));
}

// The number moves on success alone. The group with x tries for 1 and fails, committed_seq stays
// 0, and the group with y then gets 1.
TEST_F(ByteTableTest, FailedApplyReusesTheSequenceNumber) {
  auto h = start();
  auto t = load(h);
  h.service->plan(Fault::error(RequestKind::batch, "tract refused"));
  EXPECT_EQ(t.commit({WalOp{std::string("x"), base::Bytes{1}}}).error(), TableError::store("Vault: tract refused"));
  EXPECT_EQ(t.committed_seq(), 0u);
  ASSERT_TRUE(t.commit({WalOp{std::string("y"), base::Bytes{2}}}));
  EXPECT_EQ(t.committed_seq(), 1u);
  EXPECT_FALSE(opened(h, h.vault->named_key("x")));
  EXPECT_EQ(opened(h, h.vault->named_key("y")), (base::Bytes{2}));
}

// With 1 committed, the record that can follow is 2. Record 3 has no predecessor, so the load
// neither applies it nor removes it, and still succeeds.
TEST_F(ByteTableTest, GapStopsReplay) {
  auto h = start();
  ASSERT_TRUE(load(h).commit({}));  // committed_seq 1
  const base::Bytes record = encode_wal_record(3, {WalOp{std::string("late"), base::Bytes{3}}}, encode_superroot(3));
  ASSERT_TRUE(table_put_named(*h.vault, "wal/3", record));
  auto t = load(h);
  EXPECT_EQ(t.committed_seq(), 1u);
  EXPECT_TRUE(store->get(h.vault->named_key("wal/3")));
  EXPECT_FALSE(store->get(h.vault->named_key("late")));
}

TEST_F(ByteTableTest, CorruptLogRecordsStopTheLoad) {
  auto h = start();
  // This commit brings the number to 1, which makes wal/2 the record the next load reads.
  ASSERT_TRUE(load(h).commit({}));
  // Builds a record from arbitrary fields, which encode_wal_record can't do because its lists come
  // out equally long and correctly typed.
  auto broken = [&](std::vector<std::pair<std::string, std::vector<qxd::QxdType>>> fields) {
    qxd::QxdSection s{"wal"};
    for (auto& [name, values] : fields) s.add_field(name, std::move(values));
    qxd::QxdBuilder b;
    b.add_section(std::move(s));
    return *std::move(b).build();
  };
  using qxd::QxdType;
  auto bs = [](std::string_view s) { return byte_string_value(base::as_bytes(s)); };
  // The decoder reports the first fault it meets, so each record must pass the checks that come
  // before the one it is meant for. That is why most of them can leave out the superroot, which is
  // looked at last. The final case is a valid delete that lacks nothing else.
  struct Case {
    const char* want;
    base::Bytes record;
  } cases[] = {
      {"wal kind/key/op/val arrays misaligned",
       broken({{"kind", {QxdType::u3(0), QxdType::u3(0)}}, {"key", {bs("a"), bs("b")}},
               {"op", {QxdType::u3(1)}}, {"val", {bs("1"), bs("2")}}, {"superroot", {bs("")}}})},
      {"wal missing field op", broken({{"kind", {}}, {"key", {}}, {"val", {}}})},
      {"wal target kind unknown",
       broken({{"kind", {QxdType::u3(2)}}, {"key", {bs("a")}}, {"op", {QxdType::u3(1)}}, {"val", {bs("")}}})},
      {"wal address not 32 bytes",
       broken({{"kind", {QxdType::u3(1)}}, {"key", {bs("a")}}, {"op", {QxdType::u3(1)}}, {"val", {bs("")}}})},
      {"wal string key not utf8",
       broken({{"kind", {QxdType::u3(0)}}, {"key", {bs("\xFF")}}, {"op", {QxdType::u3(1)}}, {"val", {bs("")}}})},
      {"wal key not opaque bytes",
       broken({{"kind", {QxdType::u3(0)}}, {"key", {QxdType::x("a")}}, {"op", {QxdType::u3(1)}}, {"val", {bs("")}}})},
      {"wal op/val type mismatch",
       broken({{"kind", {QxdType::u3(0)}}, {"key", {bs("a")}}, {"op", {QxdType::u3(1)}}, {"val", {QxdType::u3(0)}}})},
      {"wal missing superroot",
       broken({{"kind", {QxdType::u3(0)}}, {"key", {bs("a")}}, {"op", {QxdType::u3(0)}}, {"val", {QxdType::u3(0)}}})},
  };
  for (const auto& c : cases) {
    // Each round overwrites the same entry. A failed load leaves the committed number at 1, so the
    // next round reads record 2 again.
    ASSERT_TRUE(table_put_named(*h.vault, "wal/2", c.record));
    auto r = ByteTable::load(h.vault);
    ASSERT_FALSE(r) << c.want;
    EXPECT_EQ(r.error(), TableError::corrupt(c.want));
  }
  // A delete whose value is not a byte string still decodes.
  auto record = decode_wal_record(
      broken({{"kind", {QxdType::u3(0)}}, {"key", {bs("a")}}, {"op", {QxdType::u3(0)}}, {"val", {QxdType::u6(9)}},
              {"superroot", {bs("s")}}}));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->ops, (std::vector{WalOp{std::string("a"), std::nullopt}}));
}

TEST_F(ByteTableTest, CatalogAndRowDecoding) {
  auto doc = [](std::string_view section, std::vector<std::pair<std::string, std::vector<qxd::QxdType>>> fields) {
    qxd::QxdSection s{std::string(section)};
    for (auto& [name, values] : fields) s.add_field(name, std::move(values));
    qxd::QxdBuilder b;
    b.add_section(std::move(s));
    return *std::move(b).build();
  };
  // The reader takes an integer key in a wider form than the writer picks: 5 arrives here as u6,
  // while encode_catalog writes even 300 as u4.
  EXPECT_EQ(decode_catalog(doc("catalog", {{"pk", {qxd::QxdType::u6(5)}}})), (std::vector<PkValue>{std::uint64_t{5}}));
  EXPECT_EQ(decode_catalog(doc("catalog", {{"pk", {qxd::QxdType::i3(5)}}})).error(),
            TableError::corrupt("catalog pk has unsupported QXD type"));
  // A catalog without a pk field is an empty list, not an error, unlike a pk of an unsupported
  // type or bytes that don't parse.
  EXPECT_EQ(decode_catalog(doc("catalog", {{"other", {qxd::QxdType::u3(1)}}})), std::vector<PkValue>{});
  EXPECT_EQ(decode_catalog(base::Bytes{1, 2, 3}).error().kind, TableError::Kind::Corrupt);

  EXPECT_EQ(decode_row_record(doc("row", {{"at", {qxd::QxdType::e(qxd::OrvenTime::f6(1.5))}}})).error(),
            TableError::corrupt("row field at has unsupported type"));
  // A field with no values is dropped, and a field with several keeps its first, so u becomes 9.
  // The e7 time is wider than a RowTime: 2^64 + 7 keeps its low 64 bits and comes back as 7.
  auto row = decode_row_record(doc("row", {{"skip", {}},
                                           {"t5", {qxd::QxdType::e(qxd::OrvenTime::e5(-2))}},
                                           {"t7", {qxd::QxdType::e(qxd::OrvenTime::e7(qxd::i128(1) << 64 | 7))}},
                                           {"u", {qxd::QxdType::u5(9), qxd::QxdType::u3(1)}}}));
  ASSERT_TRUE(row);
  EXPECT_EQ(*row, (Row{{"t5", RowTime{-2}}, {"t7", RowTime{7}}, {"u", std::uint64_t{9}}}));

  // A stored name the writer would refuse (a control byte) is corrupt, and a row that
  // does decode can always be written back.
  qxd::QxdSection odd{"row"};
  // The field is pushed directly onto the section's list, and the builder accepts it, so it is the
  // decoder that has to refuse the name.
  odd.fields.push_back(qxd::QxdField{"a\x01", {qxd::QxdType::u3(1)}});
  qxd::QxdBuilder odd_builder;
  odd_builder.add_section(std::move(odd));
  const auto refused = decode_row_record(*std::move(odd_builder).build());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, TableError::Kind::Corrupt);
  EXPECT_NE(refused.error().text.find("Invalid field name"), std::string::npos) << refused.error().text;
  EXPECT_EQ(decode_row_record(encode_row_record(*row)), *row);

  // A record without fields has no section body.
  EXPECT_EQ(decode_row_record(encode_row_record({})), Row{});
  EXPECT_EQ(decode_catalog(encode_catalog({})), std::vector<PkValue>{});
}

// Each thread loads its own table over the shared vault, so the number a handle saw at load is
// soon out of date. Commits must still take successive numbers across the handles.
TEST_F(ByteTableTest, HandlesOnOneVaultCommitInTurn) {
  auto h = start();
  constexpr int kThreads = 4, kEach = 25;
  std::vector<std::thread> workers;
  for (int w = 0; w < kThreads; ++w) {
    workers.emplace_back([&, w] {
      auto t = ByteTable::load(h.vault);
      // Inside the lambda a failed ASSERT ends that worker alone. The other threads go on, and the
      // total below then comes out short.
      ASSERT_TRUE(t);
      for (int i = 0; i < kEach; ++i) {
        // Steps of 1000 keep the threads' keys apart, since i stays below 25: thread 2 writes 2000
        // to 2024.
        PkValue pk = std::uint64_t(w * 1000 + i);
        ASSERT_TRUE(t->commit({WalOp{row_key(table, pk), encode_row_record({{"v", std::uint64_t(i)}})}}));
      }
    });
  }
  for (auto& w : workers) w.join();
  // Four threads with 25 commits each must end at exactly 100. Two groups sharing a number would
  // leave the total lower.
  EXPECT_EQ(load(h).committed_seq(), std::uint64_t{kThreads * kEach});
  // The total doesn't show that the data survived, so every row is looked up as well.
  for (int w = 0; w < kThreads; ++w) {
    for (int i = 0; i < kEach; ++i) {
      auto row = load_table_row(*h.vault, table, std::uint64_t(w * 1000 + i));
      ASSERT_TRUE(row && *row);
    }
  }
}

}  // namespace
}  // namespace pelkoro
