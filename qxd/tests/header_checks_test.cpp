/*
 * Checks the typed accessors over a parsed header's optional values, and the search for "obs"
 * fields. Each accessor accepts one kind at one exact size and gives the same error text whether
 * the value is absent, of another kind or of another length.
 */
#include "qxd/header_checks.hpp"

#include <gtest/gtest.h>

#include <deque>

#include "qxd/value_view.hpp"

namespace qxd {
namespace {

QxdType bytes(Kind k, std::size_t n) { return QxdType::bytes(k, base::Bytes(n, 0x2A)); }

TEST(HeaderChecks, EachAccessorHasOneText) {
  // A header's values are views: their bytes are kept here.
  std::deque<base::Bytes> held;
  // The deque keeps references to earlier elements valid as it grows, and `held` is declared
  // before `h`, so the bytes outlive the views stored in the header.
  auto view = [&](const QxdType& v) {
    held.push_back(v.encode());
    std::size_t pos = 0;
    return read_value_view(held.back(), pos).value();
  };
  QxdHeader h;
  EXPECT_EQ(header_timestamp(h).error(), "invalid header timestamp");
  EXPECT_EQ(header_signer_pubkey(h).error(), "invalid or missing header signer pubkey");
  EXPECT_EQ(header_provenance_hash(h).error(), "invalid or missing header provenance hash");
  EXPECT_EQ(header_signature(h).error(), "invalid or missing header signature");

  for (auto t : {OrvenTime::e5(1), OrvenTime::e7(1), OrvenTime::f5(1), OrvenTime::f6(1)}) {
    h.creation_time = view(QxdType::e(t));
    EXPECT_FALSE(header_timestamp(h));
  }
  h.creation_time = view(QxdType::i6(5));
  EXPECT_FALSE(header_timestamp(h));
  h.creation_time = view(QxdType::e(OrvenTime::e6(-1)));
  // A negative time is a valid result, so success must be read from the returned object and not
  // from the sign.
  EXPECT_EQ(header_timestamp(h).value(), -1);

  // One case has the right size with the wrong kind; the other two have the right kind, one byte
  // short and one byte long.
  for (auto k : {bytes(Kind::kx, 32), bytes(Kind::ke, 31), bytes(Kind::ke, 33)}) {
    h.signer_pubkey = view(k);
    EXPECT_FALSE(header_signer_pubkey(h));
  }
  h.signer_pubkey = view(bytes(Kind::ke, 32));
  EXPECT_EQ(header_signer_pubkey(h).value()[31], 0x2A);

  h.provenance_hash = view(bytes(Kind::hp, 0));
  EXPECT_FALSE(header_provenance_hash(h));
  h.provenance_hash = view(bytes(Kind::hb, 32));
  EXPECT_FALSE(header_provenance_hash(h));
  h.provenance_hash = view(bytes(Kind::hp, 32));
  EXPECT_TRUE(header_provenance_hash(h));

  h.signature = view(bytes(Kind::gm, 64));
  EXPECT_EQ(header_signature(h).error(), "invalid or missing header signature");
  h.signature = view(bytes(Kind::ge, 63));
  EXPECT_FALSE(header_signature(h));
  h.signature = view(bytes(Kind::ge, 64));
  EXPECT_EQ(header_signature(h).value()[0], 0x2A);
}

TEST(HeaderChecks, FindObsFieldWalksFromTheCursor) {
  std::vector<QxdField> fields = {{"Obs", {}}, {"obs2", {}}, {"obs", {QxdType::u3(1)}}, {"obs", {QxdType::u3(2)}}};
  std::size_t cursor = 0;
  // Names must match exactly, so "Obs" and "obs2" are passed over. The cursor stops one past the
  // match (index 2 gives 3), which lets the next call find the following one.
  EXPECT_EQ(find_obs_field(fields, cursor), &fields[2]);
  EXPECT_EQ(cursor, 3u);
  EXPECT_EQ(find_obs_field(fields, cursor), &fields[3]);
  EXPECT_EQ(find_obs_field(fields, cursor), nullptr);
  EXPECT_EQ(cursor, fields.size());
}

}  // namespace
}  // namespace qxd
