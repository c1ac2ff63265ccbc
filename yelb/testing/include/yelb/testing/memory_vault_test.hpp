#pragma once
// A sandbox test over a fresh vault in memory, bound to the identity made of
// the byte `Seed`, with the log emptied before and after each test.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "base/testing/bytes.hpp"
#include "base/testing/sandbox.hpp"
#include "logging/log.hpp"
#include "yelb/memory_vault.hpp"

namespace yelb::testing {

template <std::uint8_t Seed>
class MemoryVaultTest : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
    h = open_memory_vault(store);
    ASSERT_TRUE(h.vault->set_identity(base::testing::filled(Seed)));
  }
  void TearDown() override {
    logging::clear_log();
    SandboxTest::TearDown();
  }

  std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
  MemoryVaultHandle h;
};

}  // namespace yelb::testing
