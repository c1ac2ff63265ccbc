#include <gtest/gtest.h>

#include "qorvat/network/http/local_ip.hpp"

namespace qorvat::network::http {
namespace {

// Without a route (a sandbox) the answer is none; with one, never the unspecified address.
TEST(LocalIp, SystemAnswerIsNoneOrARealAddress) {
  SystemLocalIp probe;
  if (auto a = probe.local_ip()) {
    EXPECT_FALSE(IpAddr::v4(*a).is_unspecified());
  }
}

}  // namespace
}  // namespace qorvat::network::http
