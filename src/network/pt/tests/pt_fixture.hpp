#pragma once
// What the transfer layer's tests share: a state on a manual clock with a jitter
// the test sets, the log lines written, and payloads that look like frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.hpp"
#include "base/encoding.hpp"
#include "base/testing/sandbox.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "qorvat/network/pt/state.hpp"
#include "qxd/builder.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::network::pt::testing {

inline primitives::Ed25519KeyPair device_key_pair(std::uint8_t seed) {
  std::array<std::uint8_t, 32> s;
  s.fill(seed);
  return primitives::Ed25519KeyPair::from_seed(s);
}

// `n` bytes that begin as a document does (0x52) and differ from `salt` to `salt`.
inline base::Bytes frame_bytes(std::size_t n, std::uint8_t salt = 0) {
  base::Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i * 131 + salt * 7 + (i >> 10)) & 0xFF);
  if (n > 0) b[0] = 0x52;
  return b;
}

// A SPEC document with chosen fields and header slots, as a stranger could write it.
inline base::Bytes forged_spec(const SpecInfo& fields, const Hash32& hp, const Key32& key,
                               const std::array<std::uint8_t, 64>& sig, std::int64_t created) {
  qxd::QxdSection s("pt_spec");
  s.add_value("sid", qxd::QxdType::u(fields.sid));
  s.add_value("count", qxd::QxdType::u(fields.count));
  s.add_value("psize", qxd::QxdType::u(fields.psize));
  s.add_value("total", qxd::QxdType::u(fields.total));
  s.add_value("hash", qxd::QxdType::bytes(qxd::Kind::hb, base::Bytes(fields.hash.begin(), fields.hash.end())));
  qxd::QxdBuilder b = qxd::QxdBuilder::without_creation_time();
  b.with_creation_time(qxd::QxdType::e(qxd::OrvenTime::e6(created)));
  b.add_section(std::move(s));
  b.with_provenance_hash(hp);
  b.with_signature(key, sig);
  return *b.build();
}

inline SocketAddr v4_addr(std::uint8_t last, std::uint16_t port = 4383) {
  return SocketAddr::v4({10, 0, 0, last}, port);
}
inline SocketAddr mapped_addr(std::uint8_t last, std::uint16_t port = 4383) {
  return SocketAddr::v6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 10, 0, 0, last}, port);
}

struct PtTest : base::testing::SandboxTest {
  void TearDown() override {
    logging::clear_log();
    SandboxTest::TearDown();
  }
  std::vector<std::string> logged() {
    logging::flush_log();
    return logging::read_log_texts();
  }
  std::size_t count_logged(std::string_view needle) {
    const auto lines = logged();
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(needle) != std::string::npos; }));
  }

  base::ManualClock clock;
  // The jitter's next draws: 0 gives u = 0, ~0 gives u just below 1.
  std::uint64_t draw = 0;
  PtState state{device_key_pair(1), clock, [this] { return draw; }};
};

}  // namespace qorvat::network::pt::testing
