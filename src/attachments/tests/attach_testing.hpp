#pragma once
// Two devices for the attachment jobs: each a services value over its own
// vault in memory with its blob key set, an Ed25519 signer, a transfer channel
// whose requests the test takes, and a report channel.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/channel.hpp"
#include "base/testing/bytes.hpp"
#include "base/testing/sandbox.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "primitives/blake3.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/attachments/receive_jobs.hpp"
#include "qorvat/network/status/send_requests.hpp"
#include "qorvat/network/wire/frame_signer.hpp"
#include "qorvat/services/services.hpp"
#include "qorvat/storage/blob_census.hpp"
#include "yelb/memory_vault.hpp"

namespace qorvat::attachments::testing {

using base::testing::filled;
using network::status::PtSendRequest;

// Bytes no other test writes (the blob census is process-wide).
inline base::Bytes unique_bytes(std::size_t n, std::string_view head = {}) {
  static std::mt19937_64 rng(std::random_device{}());
  base::Bytes out(n);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng());
  std::copy(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(std::min(head.size(), n)), out.begin());
  return out;
}

inline Key32 hash_of(base::ByteView b) { return primitives::blake3(b); }

template <class T>
std::vector<T> take_all(base::Receiver<T>& r) {
  std::vector<T> out;
  while (auto v = r.try_recv()) out.push_back(std::move(*v));
  return out;
}

struct Device {
  explicit Device(std::uint8_t id) : seed(filled(id)), key(primitives::Ed25519KeyPair::from_seed(filled(id ^ 0x80))) {
    yelb::DeviceVaultOptions options;
    options.device_id = filled(static_cast<std::uint8_t>(id + 1));
    handle = yelb::open_memory_vault(store, options);
    EXPECT_TRUE(handle.vault->set_identity(filled(id)));
    services = std::make_shared<services::Services>(handle.vault);
    services->cache_store_for_identity(handle.vault, filled(id));
    services->set_current_identity(filled(id));
    services->ensure_blob_key(seed.span());
  }

  network::wire::FrameSigner signer() const { return network::wire::frame_signer_of(key); }
  Key32 device_key() const { return key.public_key(); }

  std::shared_ptr<yelb::MemoryStore> store = std::make_shared<yelb::MemoryStore>();
  yelb::MemoryVaultHandle handle;
  std::shared_ptr<services::Services> services;
  base::Secret<32> seed;
  primitives::Ed25519KeyPair key;
  std::pair<base::Sender<PtSendRequest>, base::Receiver<PtSendRequest>> sends = base::channel<PtSendRequest>();
  std::pair<base::Sender<AttachStoredReport>, base::Receiver<AttachStoredReport>> reports =
      base::channel<AttachStoredReport>();
};

class AttachJobsTest : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
  }
  void TearDown() override {
    logging::clear_log();
    SandboxTest::TearDown();
  }

  // The log lines that start with `prefix`.
  static std::vector<std::string> lines(std::string_view prefix) {
    std::vector<std::string> out;
    for (auto& t : logging::read_log_texts()) {
      if (t.starts_with(prefix)) out.push_back(std::move(t));
    }
    return out;
  }

  const base::Secret<32> seal_key{filled(0x5C)};
  const Key32 tok = filled(0x70);
  Device a{0x11};  // the device that holds the blob
  Device b{0x22};  // the device that asks for it
};

}  // namespace qorvat::attachments::testing
