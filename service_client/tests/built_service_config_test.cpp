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

}  // namespace
}  // namespace service_client
