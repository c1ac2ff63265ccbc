#include "qorvat/app/jobs/detached_workers.hpp"

#include <gtest/gtest.h>

namespace qorvat::app {
namespace {

TEST(DetachedWorkers, ListsWhatRunsUntilItsEntryGoes) {
  auto list = std::make_shared<DetachedWorkers>();
  auto keygen = list->enlist("clutch-keygen");
  auto encap = list->enlist("clutch-kem-encap");
  EXPECT_EQ(list->running(), (std::vector<std::string>{"clutch-keygen", "clutch-kem-encap"}));
  keygen.reset();
  EXPECT_EQ(list->running(), std::vector<std::string>{"clutch-kem-encap"});
  EXPECT_FALSE(list->abandoned());
  EXPECT_EQ(list->abandon(), std::vector<std::string>{"clutch-kem-encap"});
  EXPECT_TRUE(list->abandoned());
  encap.reset();
  EXPECT_TRUE(list->running().empty());
}

}  // namespace
}  // namespace qorvat::app
