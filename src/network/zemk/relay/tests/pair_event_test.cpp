// Reading the service's notices: what makes one, and what is dropped.

#include <gtest/gtest.h>

#include "qorvat/network/zemk/relay/pair_event.hpp"
#include "qxd/builder.hpp"
#include "pair_notice_testing.hpp"

namespace qorvat::network::zemk {
namespace {

using testing::handle_hash;
using testing::pair_evt;

base::Bytes document(std::vector<qxd::QxdSection> sections) {
  qxd::QxdBuilder builder;
  for (auto& s : sections) builder.add_section(std::move(s));
  return builder.build().value();
}

TEST(PairEvent, ANoticeGivesItsKindAndHandleHash) {
  auto event = parse_pair_event(pair_evt("request", 0x5A));
  ASSERT_TRUE(event);
  EXPECT_EQ(event->k, "request");
  EXPECT_EQ(event->hp, handle_hash(0x5A));
}

TEST(PairEvent, AnAsciiKindIsAText) {
  qxd::QxdSection s("pair_evt");
  s.add_value("k", qxd::QxdType::text(qxd::Kind::a, "offline"));
  s.add_value("hp", qxd::QxdType::bytes(qxd::Kind::hP, base::Bytes(32, 0x11)));
  std::vector<qxd::QxdSection> sections;
  sections.push_back(std::move(s));
  auto event = parse_pair_event(document(std::move(sections)));
  ASSERT_TRUE(event);
  EXPECT_EQ(event->k, "offline");
}

TEST(PairEvent, WhatIsNoNoticeGivesNothing) {
  auto integer_kind = [] {
    qxd::QxdSection s("pair_evt");
    s.add_value("k", qxd::QxdType::u(7));
    s.add_value("hp", qxd::QxdType::bytes(qxd::Kind::hP, base::Bytes(32, 0x11)));
    std::vector<qxd::QxdSection> v;
    v.push_back(std::move(s));
    return document(std::move(v));
  };
  auto wrong_hash_kind = [] {
    qxd::QxdSection s("pair_evt");
    s.add_value("k", qxd::QxdType::text(qxd::Kind::x, "request"));
    s.add_value("hp", qxd::QxdType::bytes(qxd::Kind::hb, base::Bytes(32, 0x11)));
    std::vector<qxd::QxdSection> v;
    v.push_back(std::move(s));
    return document(std::move(v));
  };
  auto notice_second = [] {
    std::vector<qxd::QxdSection> v;
    qxd::QxdSection first("other");
    first.add_value("k", qxd::QxdType::text(qxd::Kind::x, "request"));
    v.push_back(std::move(first));
    qxd::QxdSection s("pair_evt");
    s.add_value("k", qxd::QxdType::text(qxd::Kind::x, "request"));
    s.add_value("hp", qxd::QxdType::bytes(qxd::Kind::hP, base::Bytes(32, 0x11)));
    v.push_back(std::move(s));
    return document(std::move(v));
  };
  auto tampered = [] {
    base::Bytes doc = pair_evt("request", 0x11);
    doc[doc.size() - 3] ^= 0x01;  // inside the section body: the provenance hash no longer holds
    return doc;
  };
  const struct {
    const char* name;
    base::Bytes message;
  } cases[] = {
      {"another first section", pair_evt("request", 0x11, 32, "pair_evx")},
      {"a 31-byte hp", pair_evt("request", 0x11, 31)},
      {"a 33-byte hp", pair_evt("request", 0x11, 33)},
      {"an integer k", integer_kind()},
      {"an hp of another kind", wrong_hash_kind()},
      {"the notice as a second section", notice_second()},
      {"a tampered document", tampered()},
      {"no document", base::Bytes{'h', 'i'}},
      {"nothing", base::Bytes{}},
  };
  for (const auto& c : cases) EXPECT_FALSE(parse_pair_event(c.message)) << c.name;
}

}  // namespace
}  // namespace qorvat::network::zemk
