/*
 * Looks up fields by name with required_field and checks that it gives back the 32 bytes of the
 * first match, or else an error text with the reason.
 */
#include <gtest/gtest.h>

#include "qxd/required_field.hpp"
#include "qxd/value.hpp"

namespace qxd {
namespace {

using qxd::Kind;
using qxd::QxdField;
using qxd::QxdType;

TEST(RequiredField, FirstValueOfTheFirstFieldOrTheReason) {
  const base::Bytes a(32, 0xAA), b(32, 0xBB);
  // The two "hash" fields hold different bytes, so a lookup that took the later one would return b
  // and fail.
  const std::vector<QxdField> fields = {
      {"hash", {QxdType::bytes(Kind::hb, a)}},
      {"hash", {QxdType::bytes(Kind::hb, b)}},
      {"key", {QxdType::bytes(Kind::ke, b)}},
      {"sig", {QxdType::bytes(Kind::ge, a)}},
      {"none", {}},
      {"short", {QxdType::bytes(Kind::hb, base::Bytes(31, 1))}},
      {"num", {QxdType::u3(4)}},
  };
  auto expect_value = [&](const char* name, const base::Bytes& want) {
    auto r = required_field(fields, name);
    // A failed ASSERT leaves only this lambda, so the names after it are still checked.
    ASSERT_TRUE(r) << name << ": " << r.error();
    EXPECT_TRUE(std::equal(r->begin(), r->end(), want.begin())) << name;
  };
  expect_value("hash", a);
  expect_value("key", b);
  expect_value("sig", a);
  EXPECT_EQ(required_field(fields, "from").error(), "Field 'from' not set");
  EXPECT_EQ(required_field(fields, "none").error(), "Field 'none' is empty");
  EXPECT_EQ(required_field(fields, "short").error(), "Field 'short' holds 31 bytes, not 32");
  EXPECT_FALSE(required_field(fields, "num"));
}

}  // namespace
}  // namespace qxd
