/*
 * Checks two ways of reading a section's fields. gather_fields flattens a section into name and
 * first-value pairs, and the read_ functions search that list; the find_ functions look at the raw
 * fields. They differ on empty and repeated fields: gathering drops an empty field, while a raw
 * finder stops at it. Required readers return an error text, optional ones just come back empty.
 */
#include <gtest/gtest.h>

#include "qorvat/network/wire/field_readers.hpp"
#include "wire_fixture.hpp"

namespace qorvat::network::wire {
namespace {

using namespace testing;

qxd::QxdSection sec(const Fields& f) { return section("s", f); }

TEST(FieldReaders, GatherSkipsEmptyFieldsAndKeepsFirstValues) {
  // The first "a" is empty and leaves no pair, so "b" comes first, with 1 and not 2. The later "a"
  // keeps its own place and gives 3.
  const auto s = sec({{"a", {}}, {"b", {QxdType::u(1), QxdType::u(2)}}, {"a", {QxdType::u(3)}}});
  const Gathered g = gather_fields(s.fields);
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[0].name, "b");
  EXPECT_EQ(g[0].value->as_u64(), 1u);
  EXPECT_EQ(g[1].name, "a");
  EXPECT_EQ(g[1].value->as_u64(), 3u);
}

TEST(FieldReaders, RequiredReaderTexts) {
  using Read = std::function<std::expected<void, WireError>(const Gathered&)>;
  // The readers return different value types. Dropping the value and keeping the error gives them
  // one signature, so that a single table can hold them.
  auto key_reader = [](auto fn, std::string_view key) -> Read {
    return [fn, key](const Gathered& g) -> std::expected<void, WireError> {
      auto r = fn(g, key);
      if (!r) return std::unexpected(r.error());
      return {};
    };
  };
  auto plain = [](auto fn) -> Read {
    return [fn](const Gathered& g) -> std::expected<void, WireError> {
      auto r = fn(g);
      if (!r) return std::unexpected(r.error());
      return {};
    };
  };
  // A wrong kind and a wrong length give different texts: a token of kind hb is "missing or
  // invalid", while an hg of 31 bytes "must be 32 bytes". The kinds allowed depend on the reader:
  // lane refuses hp, which prev takes along with hb.
  struct Case {
    Fields fields;
    Read read;
    std::string_view text;  // empty: succeeds
  } cases[] = {
      {{}, key_reader(read_token_field, "tok"), "Missing or invalid spaghetti hash: tok"},
      {{{"tok", {hb(1)}}}, key_reader(read_token_field, "tok"), "Missing or invalid spaghetti hash: tok"},
      {{{"tok", {hash(Kind::hg, 1, 31)}}}, key_reader(read_token_field, "tok"), "Spaghetti hash tok must be 32 bytes"},
      // The first pair decides, even when a later one would pass.
      {{{"tok", {hb(1)}}, {"tok", {tok()}}}, key_reader(read_token_field, "tok"), "Missing or invalid spaghetti hash: tok"},
      // An empty field is not in the gathered list.
      {{{"tok", {}}, {"tok", {tok()}}}, key_reader(read_token_field, "tok"), ""},
      {{{"eggs_proof", {tok()}}}, key_reader(read_token_field, "eggs_proof"), ""},
      {{}, key_reader(read_pubkey_field, "device_pubkey"), "Missing or invalid pubkey: device_pubkey"},
      {{{"requester_pubkey", {hash(Kind::ke, 1, 33)}}}, key_reader(read_pubkey_field, "requester_pubkey"),
       "Pubkey requester_pubkey must be 32 bytes"},
      {{{"hash", {hash(Kind::hg, 1)}}}, key_reader(read_hash_field, "hash"), "Missing or invalid hash: hash"},
      {{{"handle_proof", {hash(Kind::hP, 1, 16)}}}, key_reader(read_hash_field, "handle_proof"),
       "Hash handle_proof must be 32 bytes"},
      {{{"handle_proof", {hash(Kind::hP, 1)}}}, key_reader(read_hash_field, "handle_proof"), ""},
      {{{"lane", {hash(Kind::hp, 1)}}}, plain(read_lane_field), "Missing or invalid hash: lane"},
      {{{"lane", {hb(1, 8)}}}, plain(read_lane_field), "lane must be 32 bytes"},
      {{{"prev", {hb(1)}}}, plain(read_prev_field), ""},
      {{{"prev", {hash(Kind::hg, 1)}}}, plain(read_prev_field), "Missing or invalid provenance hash: prev"},
      {{{"prev", {hash(Kind::hp, 1, 2)}}}, plain(read_prev_field), "Provenance hash prev must be 32 bytes"},
      {{{"data", {QxdType::x("d")}}}, plain(read_data_field), "Missing or invalid data: data"},
      {{{"data", {bytes_value({})}}}, plain(read_data_field), ""},
      {{{"time", {QxdType::e(qxd::OrvenTime::e5(1))}}}, plain(read_time_field), "Missing or invalid orven time: time"},
      {{{"time", {e6(1)}}}, plain(read_time_field), ""},
  };
  for (const auto& c : cases) {
    const auto s = sec(c.fields);
    auto r = c.read(gather_fields(s.fields));
    if (c.text.empty()) {
      EXPECT_TRUE(r) << r.error().text;
    } else {
      ASSERT_FALSE(r) << c.text;
      EXPECT_EQ(r.error().text, c.text);
    }
  }
}

TEST(FieldReaders, OptionalReaders) {
  // Repeated fields are treated in two ways. For era the first pair is 2^32, one too large for 32
  // bits, and the 5 after it is not tried. name, apin and enc pass over unusable pairs: name skips
  // a value of another kind and an empty text, apin skips 63 bytes for 64, enc skips an hb.
  const auto s = sec({{"era", {QxdType::u(std::uint64_t{1} << 32)}},
                      {"era", {QxdType::u(5)}},
                      {"obs", {hb(1, 5)}},
                      {"name", {QxdType::a("first")}},
                      {"name", {QxdType::x("")}},
                      {"name", {QxdType::x("second")}},
                      {"apin", {hash(Kind::hR, 1, 63)}},
                      {"apin", {hash(Kind::hR, 2, 64)}},
                      {"enc", {hb(1)}},
                      {"enc", {bytes_value({4})}}});
  const Gathered g = gather_fields(s.fields);
  EXPECT_FALSE(read_era_field(g));  // the first pair decides
  EXPECT_FALSE(read_obs_field(g));  // 5 bytes is not an address
  EXPECT_EQ(read_name_field(g), "second");
  ASSERT_TRUE(read_apin_field(g));
  EXPECT_EQ((*read_apin_field(g))[0], 2);
  EXPECT_EQ(read_enc_field(g), base::Bytes{4});

  // Six bytes make an address: four for the IP, then the port with its high byte first, 0x11 * 256
  // + 0x1F = 4383. The era is the largest that 32 bits hold.
  const auto t = sec({{"era", {QxdType::u(0xFFFF'FFFF)}}, {"obs", {QxdType::bytes(Kind::hb, {10, 0, 0, 1, 0x11, 0x1F})}}});
  const Gathered h = gather_fields(t.fields);
  EXPECT_EQ(read_era_field(h), 0xFFFF'FFFFu);
  EXPECT_EQ(read_obs_field(h), SocketAddr::v4({10, 0, 0, 1}, 4383));
  EXPECT_FALSE(read_name_field(h));
  EXPECT_FALSE(read_apin_field(h));
  EXPECT_FALSE(read_enc_field(h));
}

TEST(FieldReaders, RawFinders) {
  // gather_fields would drop the empty "limit" and find 4; the raw finder gives nothing. A u7
  // value does not read as a u64, but a u0 flag does, true as 1.
  const auto s = sec({{"limit", {}}, {"limit", {QxdType::u(4)}}, {"osc", {QxdType::u7(1)}}, {"n", {QxdType::u0(true)}}});
  EXPECT_FALSE(find_u64(s.fields, "limit"));  // the first field decides, even an empty one
  EXPECT_FALSE(find_u64(s.fields, "osc"));
  EXPECT_EQ(find_u64(s.fields, "n"), 1u);
  EXPECT_FALSE(find_u64(s.fields, "missing"));
}

}  // namespace
}  // namespace qorvat::network::wire
