// A build configured without the development options talks to the shipped service.

#include "service_client/built_service_config.hpp"

#include <gtest/gtest.h>

namespace service_client {
namespace {

TEST(BuiltServiceConfig, ABuildWithoutTheDevelopmentOptionsKeepsTheShippedService) {
  const ServiceConfig built = built_service_config();
  EXPECT_EQ(built.base_url, kShippedZemkUrl);
  EXPECT_TRUE(built.ca_file.empty());
  EXPECT_EQ(built.signing_key, kShippedZemkSigningKey);
  EXPECT_EQ(built.sealing_key, kShippedZemkSealingKey);
  EXPECT_FALSE(built_for_development());
}

TEST(BuiltServiceConfig, AProgramRunAgainstAnotherServiceReadsThatServicesSettings) {
  ServiceConfig other;
  other.base_url = "https://127.0.0.1:47610";
  other.ca_file = "/tmp/dev/ca.pem";
  other.signing_key = std::array<std::uint8_t, 32>{1};
  other.sealing_key = std::array<std::uint8_t, 32>{2};
  run_against_service(other);
  const ServiceConfig built = built_service_config();
  EXPECT_EQ(built.base_url, other.base_url);
  EXPECT_EQ(built.ca_file, other.ca_file);
  EXPECT_EQ(built.signing_key, other.signing_key);
  EXPECT_EQ(built.sealing_key, other.sealing_key);
  EXPECT_TRUE(built_for_development());
  // Back to the shipped service, as this process was built.
  run_against_service(shipped_service_config());
  EXPECT_FALSE(built_for_development());
}

}  // namespace
}  // namespace service_client
