/*
 * Pins the numbers, names and markers of the kind table, then checks how a value copies, compares,
 * reads as an integer and gives up a 32-byte payload. Values are built through the static
 * constructors of QxdType and read back through get_if, as_u64, as_i64 and bytes32_of, so a
 * mismatch can come from either side. The tests share no state. Broken tensor shapes end the
 * process instead of returning an error, which is why they sit in a death test.
 */
#include "qxd/value.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace qxd {
namespace {

// The numbers are pinned at points along the enum, so a kind inserted or removed between two of
// them shifts the later ones and fails here. For example, t_u0 at 128, q_u0 at 143 and p at 158
// leave exactly 15 places for each run.
TEST(Kinds, TableOrderNamesAndMarkers) {
  EXPECT_EQ(static_cast<int>(Kind::d), 0);
  EXPECT_EQ(static_cast<int>(Kind::hp), 17);
  EXPECT_EQ(static_cast<int>(Kind::ge), 28);
  EXPECT_EQ(static_cast<int>(Kind::ke), 36);
  EXPECT_EQ(static_cast<int>(Kind::kvf), 49);
  EXPECT_EQ(static_cast<int>(Kind::ksx), 51);
  EXPECT_EQ(static_cast<int>(Kind::mh), 59);
  EXPECT_EQ(static_cast<int>(Kind::u0), 63);
  EXPECT_EQ(static_cast<int>(Kind::x), 80);
  EXPECT_EQ(static_cast<int>(Kind::v_u0), 86);
  EXPECT_EQ(static_cast<int>(Kind::v), 101);
  EXPECT_EQ(static_cast<int>(Kind::rcb), 103);
  EXPECT_EQ(static_cast<int>(Kind::re), 116);
  EXPECT_EQ(static_cast<int>(Kind::rm), 127);
  EXPECT_EQ(static_cast<int>(Kind::t_u0), 128);
  EXPECT_EQ(static_cast<int>(Kind::q_u0), 143);
  EXPECT_EQ(static_cast<int>(Kind::p), 158);
  EXPECT_EQ(static_cast<int>(Kind::op), 159);
  EXPECT_EQ(kind_info(Kind::w).marker, "w6");
  EXPECT_EQ(kind_info(Kind::wm).marker, "wm6");
  EXPECT_EQ(kind_info(Kind::op).marker, "{");
  EXPECT_EQ(kind_info(Kind::u0).marker, "u");
  EXPECT_EQ(kind_info(Kind::v_j6).marker, "tn");
  EXPECT_EQ(kind_name(Kind::t_j6), "t_j6");
  EXPECT_EQ(element_type_of(Kind::q_f6), ElementType::f6);
  EXPECT_EQ(element_info(ElementType::j5).name, "Complex<f32>");
}

TEST(Value, CopiesAreDeepAndIndependent) {
  auto original = QxdType::bytes(Kind::hp, {});
  auto copy = original;
  EXPECT_EQ(copy, original);

  auto t = QxdType::tensor(Tensor({2}, std::vector<std::int32_t>{1, 2}));
  auto t2 = t;
  EXPECT_EQ(t, t2);
  // Equality goes by content, so two equal tensors must still live at different addresses; a
  // shared pointer behind the copy would fail here.
  EXPECT_NE(t.get_if<Tensor>(), t2.get_if<Tensor>());

  WaAddress a;
  a.line1 = "";
  a.city = "Oslo";
  auto w = QxdType::wa(a);
  auto w2 = w;
  const WaAddress* c = w2.get_if<WaAddress>();
  ASSERT_NE(c, nullptr);
  // line1 is set and line2 is left alone: a copy has to keep a present text apart from an absent
  // one.
  EXPECT_TRUE(c->line1.has_value());
  EXPECT_EQ(*c->line1, "");
  EXPECT_FALSE(c->line2.has_value());
  EXPECT_NE(c, w.get_if<WaAddress>());
}

TEST(Value, TensorWithoutDimensionsHoldsOneElement) {
  // The product over an empty shape is 1, not 0, so exactly one element fits.
  Tensor t({}, std::vector<double>{2.5});
  EXPECT_EQ(element_count(t.data()), 1u);
}

TEST(ValueDeathTest, TensorInvariants) {
  // A shape of 2 by 3 needs 6 elements and gets 5. The expected text is a regular expression,
  // hence the escaped brackets.
  EXPECT_DEATH(Tensor({2, 3}, std::vector<float>(5)), "Data length 5 doesn't match shape \\[2, 3\\] \\(expected 6\\)");
  EXPECT_DEATH(StridedTensor({2}, {1, 1}, std::vector<float>(2)), "Shape and stride must have same number of dimensions");
}

TEST(Value, IntegerAccessors) {
  // An empty optional means that the accessor refuses the value, whether for its kind or for its
  // range.
  struct Case { QxdType v; std::optional<std::uint64_t> u; std::optional<std::int64_t> i; };
  const Case cases[] = {
      {QxdType::o(5), 5, 5},
      {QxdType::n(7), 7, 7},
      {QxdType::u(9), 9, 9},
      {QxdType::u0(true), 1, 1},
      {QxdType::u3(200), 200, 200},
      {QxdType::u6(UINT64_MAX), UINT64_MAX, std::nullopt},
      {QxdType::b(3), std::nullopt, std::nullopt},
      {QxdType::z(9), std::nullopt, std::nullopt},
      {QxdType::u7(1), std::nullopt, std::nullopt},
      {QxdType::i3(-3), std::nullopt, -3},
      {QxdType::i(INT64_MIN), std::nullopt, INT64_MIN},
      {QxdType::i7(1), std::nullopt, std::nullopt},
      {QxdType::f6(1.0), std::nullopt, std::nullopt},
      {QxdType::i3(-1), std::nullopt, -1},
      {QxdType::i4(-300), std::nullopt, -300},
      {QxdType::i5(-70'000), std::nullopt, -70'000},
      {QxdType::i6(INT64_MIN), std::nullopt, INT64_MIN},
      {QxdType::u6(std::uint64_t{1} << 63), std::uint64_t{1} << 63, std::nullopt},
      {QxdType::u6(INT64_MAX), INT64_MAX, INT64_MAX},
      {QxdType::i7(5), std::nullopt, std::nullopt},
      {QxdType::u0(false), 0, 0},
      {QxdType::n(12), 12, 12},
      {QxdType::l(4), std::nullopt, std::nullopt},
      {QxdType::y(9), std::nullopt, std::nullopt},
      {QxdType::a("5"), std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // An unsigned value reads as signed while it fits: INT64_MAX answers both accessors, 2^63 just
    // as_u64. The rows for u7 and i7 answer neither, even for 1.
    EXPECT_EQ(c.v.as_u64(), c.u) << c.v.debug_string();
    EXPECT_EQ(c.v.as_i64(), c.i) << c.v.debug_string();
  }
}

}  // namespace
}  // namespace qxd

TEST(ValueBytes32, OnlyThirtyTwoBytesOfTheAskedKind) {
  const qxd::Bytes b32(32, 7);
  auto got = qxd::bytes32_of(qxd::QxdType::bytes(qxd::Kind::hp, b32), qxd::Kind::hp);
  ASSERT_TRUE(got);
  EXPECT_TRUE(std::equal(got->begin(), got->end(), b32.begin()));
  // The same 32 bytes under another kind are refused, as are lengths one below and one above, so
  // both kind and length must match.
  EXPECT_FALSE(qxd::bytes32_of(qxd::QxdType::bytes(qxd::Kind::ke, b32), qxd::Kind::hp));
  EXPECT_FALSE(qxd::bytes32_of(qxd::QxdType::bytes(qxd::Kind::hp, qxd::Bytes(31, 7)), qxd::Kind::hp));
  EXPECT_FALSE(qxd::bytes32_of(qxd::QxdType::bytes(qxd::Kind::hp, qxd::Bytes(33, 7)), qxd::Kind::hp));
  EXPECT_FALSE(qxd::bytes32_of(qxd::QxdType::u3(5), qxd::Kind::hp));
}
