#include "qxd/field_cursor.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "allocation_watch.hpp"
#include "qxd/section.hpp"
#include "qxd/value.hpp"

namespace qxd {
namespace {

ValueView view_of(const Bytes& encoded) {
  std::size_t pos = 0;
  auto v = read_value_view(encoded, pos);
  EXPECT_TRUE(v) << (v ? "" : v.error().display());
  EXPECT_EQ(pos, encoded.size());
  return *v;
}

std::string shown(const std::optional<std::int64_t>& ticks) {
  return ticks ? std::to_string(*ticks) : std::string("none");
}

template <class T>
std::string shown(const std::expected<T, ReadFault>& r) {
  if (!r) {
    switch (r.error()) {
      case ReadFault::wrong_kind: return "wrong kind";
      case ReadFault::wrong_length: return "wrong length";
      case ReadFault::out_of_range: return "out of range";
    }
  }
  if constexpr (std::is_same_v<T, std::string_view>) {
    return std::string(*r);
  } else if constexpr (std::is_integral_v<T>) {
    return std::to_string(*r);
  } else {
    return "ok";
  }
}

TEST(ValueView, TypedReadersCheckKindAndLength) {
  struct Case {
    const char* name;
    QxdType value;
    std::function<std::string(const ValueView&)> read;
    std::string want;
  };
  const Case cases[] = {
      {"hash", QxdType::bytes(Kind::hp, Bytes(32, 1)), [](const ValueView& v) { return shown(v.bytes32(Kind::hp)); },
       "ok"},
      {"hash of 31 bytes", QxdType::bytes(Kind::hp, Bytes(31, 1)),
       [](const ValueView& v) { return shown(v.bytes32(Kind::hp)); }, "wrong length"},
      {"hash of another kind", QxdType::bytes(Kind::hb, Bytes(32, 1)),
       [](const ValueView& v) { return shown(v.bytes32(Kind::hp)); }, "wrong kind"},
      {"empty signature", QxdType::bytes(Kind::ge, {}),
       [](const ValueView& v) { return std::to_string(v.bytes(Kind::ge)->size()); }, "0"},
      {"key of three letters", QxdType::bytes(Kind::kvs, Bytes(32, 1)),
       [](const ValueView& v) { return shown(v.bytes32(Kind::kvs)); }, "ok"},
      {"flag", QxdType::u0(true), [](const ValueView& v) { return shown(v.unsigned64()); }, "1"},
      {"u read back as u4", QxdType::u(300), [](const ValueView& v) { return shown(v.unsigned64()); }, "300"},
      {"u6", QxdType::u6(UINT64_MAX), [](const ValueView& v) { return shown(v.unsigned64()); },
       std::to_string(UINT64_MAX)},
      {"u7 that fits", QxdType::u7(5), [](const ValueView& v) { return shown(v.unsigned64()); }, "5"},
      {"u7 that does not", QxdType::u7(u128{1} << 64), [](const ValueView& v) { return shown(v.unsigned64()); },
       "out of range"},
      {"a signed value is not unsigned", QxdType::i(1), [](const ValueView& v) { return shown(v.unsigned64()); },
       "wrong kind"},
      {"signed", QxdType::i(-70000), [](const ValueView& v) { return shown(v.signed64()); }, "-70000"},
      {"i7 that fits", QxdType::i7(-3), [](const ValueView& v) { return shown(v.signed64()); }, "-3"},
      {"offset", QxdType::o(70000), [](const ValueView& v) { return shown(v.count(Kind::o)); }, "70000"},
      {"offset asked as a count", QxdType::o(1), [](const ValueView& v) { return shown(v.count(Kind::n)); },
       "wrong kind"},
      {"identifier", QxdType::d("fleet"), [](const ValueView& v) { return shown(v.text()); }, "fleet"},
      {"ascii", QxdType::a("text"), [](const ValueView& v) { return shown(v.text()); }, "text"},
      {"coded text", QxdType::x("text"), [](const ValueView& v) { return shown(v.text()); }, "wrong kind"},
      {"wrapped", QxdType::v('K', Bytes(3, 9)),
       [](const ValueView& v) { return std::string(1, static_cast<char>(v.wrapped()->algorithm)) +
                                        std::to_string(v.wrapped()->bytes.size()); },
       "K3"},
      {"time", QxdType::e(OrvenTime::e6(-5)), [](const ValueView& v) { return shown(v.time()->e6_ticks()); },
       "-5"},
      {"float time", QxdType::e(OrvenTime::f6(1.5)), [](const ValueView& v) { return shown(v.time()->e6_ticks()); },
       "none"},
      {"a number is no time", QxdType::u(5), [](const ValueView& v) { return shown(v.time()); }, "wrong kind"},
      {"as_u64 takes a count", QxdType::n(9), [](const ValueView& v) { return shown(read_u64_or_count(v)); }, "9"},
      {"as_u64 refuses u7", QxdType::u7(9), [](const ValueView& v) { return shown(read_u64_or_count(v)); },
       "wrong kind"},
      {"as_i64 of a large unsigned", QxdType::u6(UINT64_MAX),
       [](const ValueView& v) { return shown(read_i64_or_unsigned(v)); }, "out of range"},
      {"a byte", QxdType::u(200), [](const ValueView& v) { return shown(read_byte(v)); }, "200"},
      {"no byte past 255", QxdType::u(256), [](const ValueView& v) { return shown(read_byte(v)); }, "wrong kind"},
      {"time of a number", QxdType::u5(7),
       [](const ValueView& v) { return shown(read_time_from_number(v)->e6_ticks()); }, "7"},
      {"no time of a flag", QxdType::u0(true), [](const ValueView& v) { return shown(read_time_from_number(v)); },
       "wrong kind"},
  };
  for (const Case& c : cases) {
    const Bytes encoded = c.value.encode();
    const ValueView v = view_of(encoded);
    // u and i values read back as the fixed width that holds them.
    std::size_t at = 0;
    EXPECT_EQ(v.kind(), QxdType::parse(encoded, at)->kind()) << c.name;
    EXPECT_EQ(c.read(v), c.want) << c.name;
    EXPECT_EQ(v.to_value().encode(), encoded) << c.name;
  }
}

TEST(ValueView, FailsAsTheValueReaderFails) {
  const Bytes cases[] = {
      {},
      {'h', 'c', '3', 0, 1},           // a hash kind the reader does not know
      {'h', 'p', '4', 0, 0x1F},        // a length wider than needed
      {'h', 'p', '3', 0x1F, 1, 2},     // fewer bytes than the length
      {'u', '9', 1},                   // no such width
      {'u', '0', 7},                   // no such flag
      {'d', '3', 2, 'a', 0x80},        // an identifier that is not ASCII
      {'e', 'f', '7', 0},              // no such float time
      {'v', 'r', '3', 16, 1},          // wrapped bytes cut short
      {'n', '3'},                      // a count cut short
  };
  for (const Bytes& bytes : cases) {
    std::size_t a = 0, b = 0;
    auto value = QxdType::parse(bytes, a);
    auto view = read_value_view(bytes, b);
    ASSERT_FALSE(value);
    ASSERT_FALSE(view);
    EXPECT_EQ(view.error(), value.error()) << value.error().display();
  }
}

Bytes sample_body() {
  QxdSection s("msg");
  s.add_value("tok", QxdType::bytes(Kind::hb, Bytes(32, 3)))
      .add_field("pair", {QxdType::u3(1), QxdType::a("two"), QxdType::e(OrvenTime::e6(3))})
      .add_field("none", {})
      .add_value("text", QxdType::x("coded"));
  Bytes body;
  s.encode_body_into(body);
  return body;
}

TEST(FieldCursor, HandsOutEachFieldWithItsValues) {
  const Bytes body = sample_body();
  auto cursor = SectionCursor::open(body, 0);
  ASSERT_TRUE(cursor) << cursor.error();
  EXPECT_EQ(cursor->name(), "");
  std::vector<std::string> names;
  std::vector<std::size_t> counts;
  for (;;) {
    auto f = cursor->next();
    ASSERT_TRUE(f) << f.error();
    if (!*f) break;
    names.emplace_back((*f)->name);
    counts.push_back((*f)->value_count);
    if ((*f)->name == "pair") {
      ValueCursor values = (*f)->values;
      EXPECT_EQ(*values.next()->unsigned64(), 1u);
      EXPECT_EQ(*values.next()->text(), "two");
      EXPECT_EQ(values.next()->time()->e6_ticks(), 3);
      EXPECT_FALSE(values.next());
    }
    if ((*f)->name == "none") {
      EXPECT_EQ((*f)->first_value(), nullptr);
    }
  }
  EXPECT_EQ(names, (std::vector<std::string>{"tok", "pair", "none", "text"}));
  EXPECT_EQ(counts, (std::vector<std::size_t>{1, 3, 0, 1}));
  EXPECT_EQ(cursor->position(), body.size());

  QxdSection named("msg");
  named.add_value("a", QxdType::u3(1));
  const Bytes described = encode_section_bytes(named);
  auto head = SectionCursor::open(described, 0);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->name(), "msg");
  EXPECT_EQ(head->declared_count(), 1u);
}

TEST(FieldCursor, FailsAsTheSectionReaderFails) {
  const Bytes body = sample_body();
  QxdSection two("msg");
  two.add_value("a", QxdType::u3(1)).add_value("b", QxdType::u3(2));
  Bytes cut = encode_section_bytes(two);
  cut.erase(cut.end() - 1 - static_cast<std::ptrdiff_t>(two.fields[1].encode().size()), cut.end() - 1);
  const Bytes cases[] = {
      {'(', ')'},
      Bytes(body.begin(), body.end() - 1),               // no "]"
      Bytes(body.begin(), body.begin() + 20),            // cut inside a value
      {'[', '(', 'd', '3', 2, 'A', 'b', ')', ']'},       // a name the writer refuses
      {'[', '(', 'u', '3', 1, ')', ']'},                 // a name that is not an identifier
      {'[', 'u', '3', 1, ']'},                           // a head that is not a name
      cut,                                               // fewer fields than declared
  };
  for (const Bytes& bytes : cases) {
    std::size_t pos = 0;
    auto section = QxdSection::parse(bytes, pos);
    ASSERT_FALSE(section);
    std::string failure;
    if (auto cursor = SectionCursor::open(bytes, 0)) {
      for (;;) {
        auto f = cursor->next();
        if (!f) {
          failure = f.error();
          break;
        }
        ASSERT_TRUE(*f) << section.error();
      }
    } else {
      failure = cursor.error();
    }
    EXPECT_EQ(failure, section.error());
  }
}

TEST(FieldCursor, ReadsWithoutAllocating) {
  QxdSection s("frame");
  s.add_value("tok", QxdType::bytes(Kind::hb, Bytes(32, 3)))
      .add_value("idx", QxdType::u(70000))
      .add_value("era", QxdType::i(-4))
      .add_value("t", QxdType::e(OrvenTime::e6(99)))
      .add_value("data", QxdType::v('r', Bytes(800, 5)))
      .add_value("name", QxdType::a("a name longer than any small-string buffer"))
      .add_field("set", {QxdType::bytes(Kind::ke, Bytes(32, 1)), QxdType::bytes(Kind::ge, Bytes(64, 2))});
  Bytes body;
  s.encode_body_into(body);
  std::size_t fields = 0, values = 0;
  testing::AllocationWatch watch;
  auto cursor = SectionCursor::open(body, 0);
  ASSERT_TRUE(cursor);
  for (;;) {
    auto f = cursor->next();
    ASSERT_TRUE(f);
    if (!*f) break;
    ++fields;
    ValueCursor each = (*f)->values;
    while (auto v = each.next()) {
      ++values;
      (void)v->bytes32(Kind::hb);
      (void)v->unsigned64();
      (void)v->signed64();
      (void)v->time();
      (void)v->wrapped();
      (void)v->text();
    }
  }
  EXPECT_EQ(watch.count(), 0u);
  EXPECT_EQ(fields, 7u);
  EXPECT_EQ(values, 8u);
}

}  // namespace
}  // namespace qxd
