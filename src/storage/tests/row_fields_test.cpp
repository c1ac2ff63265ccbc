// A conversation row's stored fields and row key, and rows read back through
// the loader after being stored in that form.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/testing/bytes.hpp"
#include "conversation_table_testing.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/storage/conversation_rows.hpp"
#include "qorvat/storage/message_rows.hpp"
#include "qorvat/storage/row_fields.hpp"
#include "yelb/testing/memory_vault_test.hpp"

namespace qorvat::storage {
namespace {

using base::testing::cat;
using base::testing::filled;
using conversation::ControlValue;
using conversation::MessageRow;
using pelkoro::RowTime;
using pelkoro::RowValue;

base::Bytes id_bytes(std::uint8_t v) { return base::Bytes(32, v); }

base::Bytes hash_of(std::string_view text) {
  const auto digest = primitives::blake3(base::as_bytes(text));
  return base::Bytes(digest.begin(), digest.end());
}

MessageRow text_row(std::int64_t ts, std::string content) {
  MessageRow r;
  r.timestamp = ts;
  r.content = std::move(content);
  r.notified = true;
  return r;
}

MessageRow file_row(std::int64_t ts) {
  MessageRow r = text_row(ts, "");
  r.file = conversation::RowFile{.file_role = 0, .file_hash = filled(0xF1), .file_size = 4096, .file_name = "a.png"};
  r.attachment = conversation::RowAttachment{.attach_kind = 2, .attach_w = 640, .attach_h = 480,
                                             .attach_ph = filled(0xAF)};
  r.attach_pv = base::Bytes{1, 2, 3};
  return r;
}

MessageRow control_row(ControlValue v) {
  MessageRow r = text_row(50, "");
  r.control = v;
  return r;
}

std::vector<std::string> names_of(const pelkoro::Row& row) {
  std::vector<std::string> out;
  for (const auto& [name, value] : row) out.push_back(name);
  return out;
}

const RowValue* value_of(const pelkoro::Row& row, std::string_view name) {
  for (const auto& [n, v] : row) {
    if (n == name) return &v;
  }
  return nullptr;
}

// The row key as the stored form defines it, from payload bytes built here.
RowKey expected_key(std::int64_t ts, base::ByteView payload) {
  RowKey key{};
  base::store_u64_be(key.data(), static_cast<std::uint64_t>(ts));
  const auto hash = primitives::blake3(payload);
  std::copy_n(hash.begin(), 8, key.begin() + 8);
  return key;
}

// A mark text of `chars` three-byte characters after a web scheme.
std::string long_link(std::size_t chars) {
  std::string s = "https://x";
  for (std::size_t i = 0; i < chars; ++i) s += "\u65E5";
  return s;
}

TEST(RowFields, FieldsAndTheirOrder) {
  using V = std::vector<std::string>;
  const V always = {"content", "timestamp", "is_outgoing", "delivered", "content_hash"};
  const auto with = [&](V more) {
    V out = always;
    out.insert(out.end(), more.begin(), more.end());
    return out;
  };

  MessageRow full = text_row(7, "hi");
  full.is_outgoing = true;
  full.ack_hash = filled(0xAC);
  full.notified = false;
  full.recovered = true;
  full.deleted = true;
  full.ref_kind = 3;
  full.ref_ts = 6;
  full.marks = {{1, 0, 2, "https://a"}};
  full.wave_out = 2;
  full.wave_secs = 30;
  full.wave_env = {9};
  full.attachment = conversation::RowAttachment{.attach_kind = 1};
  full.attach_pv = {4};
  full.star = -5;
  full.author = filled(0xA0);

  MessageRow file_with_head = file_row(9);
  file_with_head.file->file_head = filled(0xE0);

  ControlValue dev_nonce{.tag = 2, .sub_kind = 0, .id = {}, .nonce = filled(1), .dev = filled(2)};
  ControlValue nonce_only{.tag = 2, .sub_kind = 1, .id = {}, .nonce = filled(1)};

  struct Case {
    const char* name;
    MessageRow row;
    V fields;
    std::vector<std::pair<std::string, RowValue>> values;
  };
  const std::vector<Case> cases = {
      {"a text row", text_row(7, "hi"), always,
       {{"content", std::string("hi")},
        {"timestamp", RowTime{7}},
        {"is_outgoing", std::uint64_t{0}},
        {"content_hash", hash_of("hi")}}},
      {"every optional field of a text row", full,
       with({"ack_hash", "unnotified", "recovered", "deleted", "ref_kind", "ref_ts", "marks", "wave_out", "wave_secs",
             "wave_env", "attach_kind", "attach_pv", "star", "author"}),
       {{"is_outgoing", std::uint64_t{1}}, {"unnotified", std::uint64_t{1}}, {"ref_ts", RowTime{6}},
        {"star", RowTime{-5}}, {"wave_secs", std::uint64_t{30}}}},
      {"a file row", file_row(9),
       with({"attach_kind", "attach_w", "attach_h", "attach_ph", "attach_pv", "file_role", "file_hash", "file_name",
             "file_size"}),
       {{"file_role", std::uint64_t{1}}, {"file_size", std::uint64_t{4096}}, {"attach_w", std::uint64_t{640}}}},
      {"a file row with a head stores no attachment", file_with_head,
       with({"file_role", "file_hash", "file_name", "file_size", "file_head"}), {}},
      {"control kind 0", control_row({.tag = 0}), with({"ctl_kind", "ctl_sub"}),
       {{"ctl_kind", std::uint64_t{1}}, {"ctl_sub", std::uint64_t{0}}}},
      {"control kind 1", control_row({.tag = 1, .ts = 77}), with({"ctl_kind", "ctl_sub", "ctl_ts"}),
       {{"ctl_kind", std::uint64_t{2}}, {"ctl_ts", RowTime{77}}}},
      {"control kind 2, sub-kind 0 with a device", control_row(dev_nonce),
       with({"ctl_kind", "ctl_sub", "ctl_id", "ctl_nonce", "ctl_dev"}),
       {{"ctl_sub", std::uint64_t{1}}, {"ctl_id", base::Bytes(16, 0)}, {"ctl_dev", id_bytes(2)}}},
      {"control kind 2, sub-kind 1 without one", control_row(nonce_only),
       with({"ctl_kind", "ctl_sub", "ctl_id", "ctl_nonce"}), {{"ctl_sub", std::uint64_t{2}}}},
      {"control kind 2, sub-kind 4", control_row({.tag = 2, .sub_kind = 4}), with({"ctl_kind", "ctl_sub", "ctl_id"}),
       {{"ctl_sub", std::uint64_t{5}}}},
      {"control kind 3, variant 0", control_row({.tag = 3, .sub_kind = 0, .nonce = filled(3), .num = 8, .ctl_tag = 9, .set = 1}),
       with({"ctl_kind", "ctl_sub", "ctl_nonce", "ctl_num", "ctl_tag", "ctl_set"}),
       {{"ctl_kind", std::uint64_t{4}}, {"ctl_sub", std::uint64_t{1}}, {"ctl_set", std::uint64_t{1}}}},
      {"control kind 3, variant 1", control_row({.tag = 3, .sub_kind = 1, .nonce = filled(3), .num = 8, .ctl_tag = 9}),
       with({"ctl_kind", "ctl_sub", "ctl_nonce", "ctl_num", "ctl_tag"}), {{"ctl_sub", std::uint64_t{2}}}},
      {"control kind 3, variant 2", control_row({.tag = 3, .sub_kind = 2, .ctl_tag = 9}),
       with({"ctl_kind", "ctl_sub", "ctl_tag"}), {{"ctl_sub", std::uint64_t{3}}, {"ctl_tag", std::uint64_t{9}}}},
      {"control kind 4", control_row({.tag = 4, .sub_kind = 2}), with({"ctl_kind", "ctl_sub"}),
       {{"ctl_kind", std::uint64_t{5}}, {"ctl_sub", std::uint64_t{3}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const pelkoro::Row stored = stored_row_fields(c.row);
    EXPECT_EQ(names_of(stored), c.fields);
    for (const auto& [name, want] : c.values) {
      const RowValue* got = value_of(stored, name);
      ASSERT_NE(got, nullptr) << name;
      EXPECT_EQ(*got, want) << name;
    }
  }
}

TEST(RowFields, RowKeys) {
  MessageRow empty = text_row(-2, "");
  MessageRow file = file_row(9);
  const base::Bytes file_payload =
      cat({base::Bytes{0xFF, 0x02, 0x01}, id_bytes(0xF1), base::Bytes{0x00, 0x10, 0, 0, 0, 0, 0, 0},
           base::testing::text("a.png")});
  MessageRow file_at_text_time = file_row(7);
  MessageRow control = control_row({.tag = 1, .ts = 5});
  const base::Bytes control_payload = base::testing::text(std::string_view(
      "\xFF\x01\x02\x00\x01\x08\x00\x00\x00\x05\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 23));
  struct Case {
    const char* name;
    MessageRow row;
    RowKey want;
  } cases[] = {
      {"text", text_row(7, "hi"), expected_key(7, base::testing::text("hi"))},
      {"empty text at a negative time", empty, expected_key(-2, {})},
      {"file, role 0 as the byte 1", file, expected_key(9, file_payload)},
      {"control", control, expected_key(50, control_payload)},
  };
  for (const Case& c : cases) EXPECT_EQ(message_row_key(c.row), c.want) << c.name;
  EXPECT_NE(message_row_key(text_row(7, "")), message_row_key(file_at_text_time));
}

TEST(RowFields, PackedMarks) {
  MessageRow row = text_row(1, "see");
  for (int i = 0; i < 33; ++i) row.marks.push_back({1, static_cast<std::uint32_t>(i), 1, "t"});
  EXPECT_EQ(decode_row_marks(pack_row_marks(row.marks)).size(), 32u);

  // A 3,000-byte text is cut after the last whole character within 2,048 bytes.
  const std::string text = long_link(997);
  ASSERT_EQ(text.size(), 3000u);
  const base::Bytes packed = pack_row_marks(std::vector<conversation::RowMark>{{1, 0x01020304, 3, text}});
  ASSERT_EQ(packed.size(), 11u + 2046u);
  EXPECT_EQ((base::Bytes{packed.begin(), packed.begin() + 11}),
            (base::Bytes{1, 0x04, 0x03, 0x02, 0x01, 3, 0, 0, 0, 0xFE, 0x07}));
  const auto back = decode_row_marks(packed);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].text, text.substr(0, 2046));
}

struct StoredRowsTest : yelb::testing::MemoryVaultTest<0x5A> {
  conversation::Conversation conv = [] {
    conversation::Conversation c;
    c.token = filled(0x71);
    return c;
  }();

  void store(const std::vector<MessageRow>& rows) {
    std::vector<std::pair<pelkoro::PkValue, pelkoro::Row>> records;
    for (const MessageRow& r : rows) {
      const RowKey key = message_row_key(r);
      records.push_back({base::Bytes(key.begin(), key.end()), stored_row_fields(r)});
    }
    testing::seed_table(h.vault, conv.token, records);
  }
};

TEST_F(StoredRowsTest, RowsComeBackFieldByField) {
  MessageRow text = text_row(10, "see https://example.org now");
  text.is_outgoing = true;
  text.delivered = true;
  text.ack_hash = filled(0xAC);
  text.notified = false;
  text.star = 44;
  text.author = filled(0xA0);
  text.ref_kind = 2;
  text.ref_ts = 9;
  text.marks = {{1, 4, 19, "https://example.org"}, {7, 0, 3, "not a link"}};
  MessageRow call = text_row(11, "");
  call.wave_out = 6;
  call.wave_secs = 61;
  call.wave_env = {1, 2};
  call.recovered = true;
  call.deleted = true;
  MessageRow file = file_row(12);
  MessageRow headed = file_row(13);
  headed.file->file_head = filled(0xE0);
  headed.file->file_role = 2;
  MessageRow control = control_row({.tag = 3, .sub_kind = 0, .nonce = filled(3), .num = 8, .ctl_tag = 9, .set = 1});
  MessageRow with_dev = control_row({.tag = 2, .sub_kind = 0, .id = {7}, .nonce = filled(1), .dev = filled(2)});
  with_dev.timestamp = 51;
  // The multi-byte link whose cut text must stay whole characters.
  const std::string target = long_link(997);
  MessageRow long_mark = text_row(14, "x " + target);
  long_mark.marks = {{1, 2, static_cast<std::uint32_t>(target.size()), target}};

  std::vector<MessageRow> rows = {text, call, file, headed, long_mark, control, with_dev};
  store(rows);
  ASSERT_TRUE(load_conversation_rows(conv, h.vault));
  ASSERT_EQ(conv.rows.size(), rows.size());

  // What the stored form does not hold: attachments of a headed file, the
  // mark text past its cut; links are read from the marks.
  headed.attachment.reset();
  headed.attach_pv.clear();
  long_mark.marks[0].text = target.substr(0, 2046);
  for (MessageRow* r : {&text, &call, &file, &headed, &long_mark, &control, &with_dev}) {
    r->links = collect_links(r->content, r->marks);
  }
  EXPECT_EQ(text.links.size(), 1u);
  ASSERT_EQ(long_mark.links.size(), 1u);  // the link survives the cut
  EXPECT_EQ(long_mark.links[0].target, target.substr(0, 2046));
  rows = {text, call, file, headed, long_mark, control, with_dev};
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(conv.rows[i], rows[i]) << "row " << i;
}

TEST_F(StoredRowsTest, DamagedMarksLoadWithoutThem) {
  MessageRow past_content = text_row(3, "ab");
  past_content.marks = {{1, 1, 40, "https://far"}};
  MessageRow truncated = text_row(4, "cd");
  pelkoro::Row truncated_fields = stored_row_fields(truncated);
  base::Bytes marks = pack_row_marks(std::vector<conversation::RowMark>{{1, 0, 2, "https://x"}});
  marks.resize(marks.size() - 3);
  truncated_fields.emplace_back("marks", marks);
  const RowKey past_key = message_row_key(past_content);
  const RowKey truncated_key = message_row_key(truncated);
  testing::seed_table(h.vault, conv.token,
                      {{base::Bytes(past_key.begin(), past_key.end()), stored_row_fields(past_content)},
                       {base::Bytes(truncated_key.begin(), truncated_key.end()), truncated_fields}});
  ASSERT_TRUE(load_conversation_rows(conv, h.vault));
  ASSERT_EQ(conv.rows.size(), 2u);
  EXPECT_EQ(conv.rows[0].marks.size(), 1u);
  EXPECT_TRUE(conv.rows[0].links.empty());
  EXPECT_TRUE(conv.rows[1].marks.empty());
  EXPECT_EQ(conv.rows[1].content, "cd");
}

}  // namespace
}  // namespace qorvat::storage
