// The process-wide blob-naming key slot.

#include <mutex>

#include "primitives/blake3.hpp"
#include "yelb/contexts.hpp"
#include "yelb/device_vault.hpp"

namespace yelb {
namespace {

struct BlobKeySlot {
  std::mutex mu;
  std::optional<base::Secret<32>> key;
};

BlobKeySlot& slot() {
  static BlobKeySlot s;
  return s;
}

}  // namespace

void DeviceVault::blob_name_key(std::span<const std::uint8_t, 32> secret) const {
  auto key = primitives::blake3_derive_key(context_text(options_.app_name, kBlobNameTail), secret);
  std::lock_guard lock(slot().mu);
  slot().key = key;
}

std::optional<base::Secret<32>> process_blob_key() {
  std::lock_guard lock(slot().mu);
  return slot().key;
}

}  // namespace yelb
