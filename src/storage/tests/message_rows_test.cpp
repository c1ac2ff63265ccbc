#include <gtest/gtest.h>

#include "qorvat/storage/message_rows.hpp"

namespace qorvat::storage {
namespace {

using pelkoro::Column;
using pelkoro::Row;
using pelkoro::RowTime;

constexpr std::int64_t kFallback = -77;

base::Bytes b32(std::uint8_t v) { return base::Bytes(32, v); }

conversation::MessageRow decode(const Row& r) {
  auto row = decode_message_row(r, kFallback);
  EXPECT_TRUE(row);
  return row.value_or(conversation::MessageRow{});
}

Row with_content(std::initializer_list<Column> extra) {
  Row r = {{"content", std::string("hello")}};
  r.insert(r.end(), extra);
  return r;
}

base::Bytes mark(std::uint8_t kind, std::uint32_t start, std::uint32_t len, std::string_view target) {
  base::ByteWriter w;
  w.u8(kind).u32_le(start).u32_le(len).u16_le(static_cast<std::uint16_t>(target.size())).text(target);
  return w.take();
}

TEST(MessageRows, ContentRule) {
  EXPECT_FALSE(decode_message_row(Row{}, 0));
  EXPECT_FALSE(decode_message_row(Row{{"content", base::Bytes{1}}}, 0));
  // A later pair of the wrong kind hides an earlier good one.
  EXPECT_FALSE(decode_message_row(Row{{"content", std::string("a")}, {"content", std::uint64_t{1}}}, 0));
  const std::string prefix("\x01\x02qorvat-", 9);
  EXPECT_FALSE(decode_message_row(Row{{"content", prefix}}, 0));
  EXPECT_FALSE(decode_message_row(Row{{"content", prefix + "rest"}}, 0));
  auto short_one = decode_message_row(Row{{"content", prefix.substr(0, 8)}}, 0);
  ASSERT_TRUE(short_one);
  EXPECT_EQ(short_one->content, prefix.substr(0, 8));
}

TEST(MessageRows, DefaultsOfAPlainRow) {
  auto row = decode(with_content({}));
  EXPECT_EQ(row.content, "hello");
  EXPECT_EQ(row.timestamp, kFallback);
  EXPECT_TRUE(row.notified);
  EXPECT_FALSE(row.is_outgoing || row.delivered || row.recovered || row.deleted);
  EXPECT_FALSE(row.attachment || row.file || row.control || row.ack_hash || row.author);
  EXPECT_EQ(row.ref_kind, 0);
  EXPECT_EQ(row.star, 0);
}

TEST(MessageRows, LastPairWins) {
  EXPECT_EQ(decode(with_content({{"timestamp", RowTime{1}}, {"timestamp", RowTime{2}}})).timestamp, 2);
  EXPECT_EQ(decode(with_content({{"timestamp", RowTime{1}}, {"timestamp", std::uint64_t{2}}})).timestamp, kFallback);
}

TEST(MessageRows, ScalarColumns) {
  auto row = decode(with_content({{"is_outgoing", std::uint64_t{2}},
                                  {"delivered", std::uint64_t{1}},
                                  {"recovered", std::uint64_t{1}},
                                  {"deleted", std::uint64_t{0}},
                                  {"unnotified", std::uint64_t{1}},
                                  {"star", RowTime{-5}},
                                  {"ack_hash", b32(0xAC)},
                                  {"author", base::Bytes(31, 1)},
                                  {"wave_out", std::uint64_t{0x106}},
                                  {"wave_secs", std::uint64_t{0x1'0000'0007}},
                                  {"wave_env", base::Bytes{}}}));
  EXPECT_TRUE(row.is_outgoing && row.delivered && row.recovered);
  EXPECT_FALSE(row.deleted || row.notified);
  EXPECT_EQ(row.star, -5);
  EXPECT_TRUE(row.ack_hash);
  EXPECT_FALSE(row.author);  // 31 bytes
  EXPECT_EQ(row.wave_out, 6);
  EXPECT_EQ(row.wave_secs, 7u);
  EXPECT_FALSE(decode(with_content({{"wave_out", std::uint64_t{7}}, {"wave_secs", std::uint64_t{3}}})).wave_secs);
}

TEST(MessageRows, References) {
  struct Case {
    std::uint64_t kind;
    std::uint8_t want;
  } cases[] = {{1, 1}, {10, 10}, {257, 1}, {0, 0}, {11, 0}, {256, 0}};
  for (const auto& c : cases) {
    auto row = decode(with_content({{"ref_kind", c.kind}, {"ref_ts", RowTime{99}}}));
    EXPECT_EQ(row.ref_kind, c.want) << c.kind;
    EXPECT_EQ(row.ref_ts, c.want ? 99 : 0) << c.kind;
  }
}

TEST(MessageRows, Attachments) {
  auto sized = decode(with_content({{"attach_kind", std::uint64_t{0}},
                                    {"attach_w", std::uint64_t{640}},
                                    {"attach_h", std::uint64_t{480}},
                                    {"attach_ph", b32(7)}}));
  ASSERT_TRUE(sized.attachment);
  EXPECT_EQ(sized.attachment->attach_kind, 0);
  EXPECT_EQ(sized.attachment->attach_w, 640u);
  EXPECT_EQ(sized.attachment->attach_h, 480u);
  EXPECT_TRUE(sized.attachment->attach_ph);

  auto one_dim = decode(with_content({{"attach_kind", std::uint64_t{9}}, {"attach_w", std::uint64_t{640}},
                                      {"attach_h", std::uint64_t{0}}}));
  ASSERT_TRUE(one_dim.attachment);
  EXPECT_FALSE(one_dim.attachment->attach_w || one_dim.attachment->attach_h);

  auto bad_kind = decode(with_content({{"attach_kind", std::uint64_t{10}}, {"attach_w", std::uint64_t{1}},
                                       {"attach_h", std::uint64_t{1}}, {"attach_pv", base::Bytes{1, 2}}}));
  EXPECT_FALSE(bad_kind.attachment);
  EXPECT_EQ(bad_kind.attach_pv, (base::Bytes{1, 2}));  // read whatever the kind

  for (std::size_t n : {0u, 1u, 1730u, 1731u}) {
    auto row = decode(with_content({{"attach_pv", base::Bytes(n, 0xEE)}}));
    EXPECT_EQ(row.attach_pv.size(), n >= 1 && n <= 1730 ? n : 0u) << n;
  }
}

TEST(MessageRows, Files) {
  Row good = with_content({{"file_role", std::uint64_t{3}},
                           {"file_hash", b32(0xF1)},
                           {"file_name", std::string("")},
                           {"file_size", std::uint64_t{12}},
                           {"file_head", b32(0xE0)}});
  auto row = decode(good);
  ASSERT_TRUE(row.file);
  EXPECT_EQ(row.file->file_role, 2);
  EXPECT_EQ(row.file->file_size, 12u);
  EXPECT_TRUE(row.file->file_head);

  auto role4 = good;
  role4[1].second = std::uint64_t{4};
  EXPECT_FALSE(decode(role4).file);
  auto no_size = good;
  no_size[4].second = RowTime{12};
  EXPECT_FALSE(decode(no_size).file);
  auto short_hash = good;
  short_hash[2].second = base::Bytes(31, 0);
  EXPECT_FALSE(decode(short_hash).file);
}

TEST(MessageRows, ControlValues) {
  auto nonce = b32(0x0A);
  auto id16 = base::Bytes(16, 0x1D);
  struct Case {
    const char* what;
    Row cols;
    std::optional<std::pair<int, int>> want;  // tag, sub-kind
  } cases[] = {
      {"kind 1", {{"ctl_kind", std::uint64_t{1}}}, std::pair{0, 0}},
      {"kind 2", {{"ctl_kind", std::uint64_t{2}}, {"ctl_ts", RowTime{4}}}, std::pair{1, 0}},
      {"kind 2 no ts", {{"ctl_kind", std::uint64_t{2}}}, std::nullopt},
      {"kind 3 sub 1", {{"ctl_kind", std::uint64_t{3}}, {"ctl_sub", std::uint64_t{1}}, {"ctl_id", id16}, {"ctl_nonce", nonce}}, std::pair{2, 0}},
      {"kind 3 sub 2 no nonce", {{"ctl_kind", std::uint64_t{3}}, {"ctl_sub", std::uint64_t{2}}, {"ctl_id", id16}}, std::nullopt},
      {"kind 3 sub 7", {{"ctl_kind", std::uint64_t{3}}, {"ctl_sub", std::uint64_t{7}}, {"ctl_id", id16}}, std::pair{2, 6}},
      {"kind 3 id 15", {{"ctl_kind", std::uint64_t{3}}, {"ctl_sub", std::uint64_t{5}}, {"ctl_id", base::Bytes(15, 0)}}, std::nullopt},
      {"kind 4 sub 1", {{"ctl_kind", std::uint64_t{4}}, {"ctl_sub", std::uint64_t{1}}, {"ctl_num", std::uint64_t{3}}, {"ctl_nonce", nonce}, {"ctl_tag", std::uint64_t{5}}, {"ctl_set", std::uint64_t{1}}}, std::pair{3, 0}},
      {"kind 4 sub 1 tag too big", {{"ctl_kind", std::uint64_t{4}}, {"ctl_sub", std::uint64_t{1}}, {"ctl_num", std::uint64_t{3}}, {"ctl_nonce", nonce}, {"ctl_tag", std::uint64_t{1} << 32}, {"ctl_set", std::uint64_t{1}}}, std::nullopt},
      {"kind 4 sub 2", {{"ctl_kind", std::uint64_t{4}}, {"ctl_sub", std::uint64_t{2}}, {"ctl_num", std::uint64_t{3}}, {"ctl_nonce", nonce}, {"ctl_tag", std::uint64_t{5}}}, std::pair{3, 1}},
      {"kind 4 sub 3", {{"ctl_kind", std::uint64_t{4}}, {"ctl_sub", std::uint64_t{3}}, {"ctl_tag", std::uint64_t{5}}}, std::pair{3, 2}},
      {"kind 5 sub 4", {{"ctl_kind", std::uint64_t{5}}, {"ctl_sub", std::uint64_t{4}}}, std::pair{4, 3}},
      {"kind 5 sub 5", {{"ctl_kind", std::uint64_t{5}}, {"ctl_sub", std::uint64_t{5}}}, std::nullopt},
      {"kind 257", {{"ctl_kind", std::uint64_t{257}}}, std::nullopt},
      {"kind 6", {{"ctl_kind", std::uint64_t{6}}}, std::nullopt},
  };
  for (const auto& c : cases) {
    Row r = with_content({});
    r.insert(r.end(), c.cols.begin(), c.cols.end());
    auto row = decode(r);
    ASSERT_EQ(row.control.has_value(), c.want.has_value()) << c.what;
    if (!c.want) continue;
    EXPECT_EQ(row.control->tag, c.want->first) << c.what;
    EXPECT_EQ(row.control->sub_kind, c.want->second) << c.what;
  }
  Row dev = with_content({{"ctl_kind", std::uint64_t{3}}, {"ctl_sub", std::uint64_t{2}}, {"ctl_id", id16},
                          {"ctl_nonce", nonce}, {"ctl_dev", b32(0xDE)}});
  auto row = decode(dev);
  ASSERT_TRUE(row.control && row.control->dev);
  EXPECT_EQ((*row.control->dev)[0], 0xDE);
  EXPECT_EQ(row.control->id[0], 0x1D);
}

TEST(MessageRows, Links) {
  const std::string content = "see https://a.example and HTTP://b.example ok";
  auto marks_of = [](std::initializer_list<base::Bytes> ms) {
    base::Bytes all;
    for (const auto& m : ms) all.insert(all.end(), m.begin(), m.end());
    return all;
  };
  Row r = {{"content", content},
           {"marks", marks_of({mark(1, 26, 16, "HTTP://b.example"), mark(1, 4, 17, "https://a.example"),
                               mark(1, 0, 3, "ftp://x"), mark(2, 0, 3, "https://kind2"),
                               mark(1, 4, 1, "https://overlapped")})}};
  auto row = decode(r);
  EXPECT_EQ(row.marks.size(), 5u);
  ASSERT_EQ(row.links.size(), 2u);
  EXPECT_EQ(row.links[0].target, "https://a.example");
  EXPECT_EQ(row.links[1].target, "HTTP://b.example");

  // A target past the end of the column empties it.
  base::Bytes broken = mark(1, 4, 17, "https://a.example");
  broken.pop_back();
  EXPECT_TRUE(decode(Row{{"content", content}, {"marks", broken}}).marks.empty());
  base::Bytes bad_utf8 = mark(1, 4, 2, "\xC3(");
  EXPECT_TRUE(decode(Row{{"content", content}, {"marks", bad_utf8}}).marks.empty());
}

TEST(MessageRows, LinkRules) {
  const std::string content = "caf\xC3\xA9 http://x";  // "é" spans bytes 3 and 4
  using conversation::RowMark;
  std::vector<RowMark> marks = {
      {1, 6, 8, "http://x"},        // good
      {1, 4, 2, "http://mid-char"}, // starts inside a character
      {1, 10, 8, "http://past"},    // runs past the end
      {1, 6, 0, "http://empty"},    // empty stretch
      {1, 6, 8, "http://" + std::string(2042, 'h')},  // target over 2048 bytes
  };
  auto links = collect_links(content, marks);
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].start, 6u);

  // Equal starts: the earlier mark survives; 33 marks give at most 32 links.
  std::vector<RowMark> twins = {{1, 0, 2, "https://first"}, {1, 0, 1, "https://second"}};
  auto t = collect_links("abcdef", twins);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].target, "https://first");

  std::string long_content(40, 'a');
  base::Bytes packed;
  for (std::uint32_t i = 0; i < 33; ++i) {
    auto m = mark(1, i, 1, "https://l");
    packed.insert(packed.end(), m.begin(), m.end());
  }
  auto row = decode(Row{{"content", long_content}, {"marks", packed}});
  EXPECT_EQ(row.marks.size(), 32u);
  EXPECT_EQ(row.links.size(), 32u);
  EXPECT_EQ(row.links.back().start, 31u);
}

TEST(MessageRows, ThePageCopyOfARowKeepsItsFieldsAndDropsTheWorkingState) {
  conversation::MessageRow row;
  row.content = "x";
  row.timestamp = 5;
  row.notified = true;
  row.author = conversation::Id32{};
  row.attachment = conversation::RowAttachment{3, 10, 20, std::nullopt};
  row.attach_pv = {1, 2};
  row.file = conversation::RowFile{1, {}, 9, "n", std::nullopt};
  row.scratch = {7};
  row.deleted = true;
  row.marks = {conversation::RowMark{1, 0, 1, "https://x"}};
  row.replicated = row.recovered = row.fleet_held = row.unsettled = true;
  row.ack_hash = conversation::Id32{};
  row.stream_end = 3;
  auto copy = clone_row_record(row);
  EXPECT_EQ(copy.content, "x");
  EXPECT_EQ(copy.timestamp, 5);
  EXPECT_TRUE(copy.notified && copy.author && copy.deleted);
  EXPECT_EQ(copy.marks, row.marks);
  EXPECT_TRUE(copy.scratch.empty());
  EXPECT_FALSE(copy.replicated || copy.recovered || copy.fleet_held || copy.unsettled || copy.ack_hash ||
               copy.stream_end);
  EXPECT_EQ(copy.attachment, row.attachment);
  EXPECT_EQ(copy.attach_pv, row.attach_pv);
  EXPECT_EQ(copy.file, row.file);

  row.file->file_head = conversation::Id32{};
  copy = clone_row_record(row);
  EXPECT_FALSE(copy.attachment);
  EXPECT_TRUE(copy.attach_pv.empty());
  EXPECT_EQ(copy.file, row.file);
}

}  // namespace
}  // namespace qorvat::storage
