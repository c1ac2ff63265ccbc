#pragma once
// Scoped publishing: one piece of content sealed under a fresh content key in a
// service blob slot named by a fresh content id, and per reader a slot (from the
// reader's id and a label) holding the content id and key sealed for that reader.
// What was published is recorded in the vault under the label, so readers who
// appear later are granted the same blob.

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "base/clock.hpp"
#include "base/secret.hpp"
#include "service_client/zemk_calls.hpp"
#include "yelb/device_vault.hpp"
#include "zemk/device_signer.hpp"
#include "zemk/fleet_op.hpp"
#include "zemk/scoped.hpp"

namespace qorvat::storage {

using ScopedReader = std::array<std::uint8_t, 32>;

// Where and as whom blob slots are written.
struct ScopedContext {
  service_client::ZemkEndpoint endpoint;
  zemk::DeviceSigner signer;
  zemk::Key32 hp{};
  base::Clock* clock = &base::system_clock();
};

struct ScopedPublication {
  std::array<std::uint8_t, 32> content_id{};
  base::Secret<zemk::kCapsuleSize> capsule;  // content id, then content key
  std::vector<ScopedReader> failed;          // readers whose slot was not written, in list order
  std::size_t written = 0;
};

// The avatar's label: "avatar" followed by the owner's Ed25519 public key.
base::Bytes avatar_scope_label(const zemk::Key32& owner);
// The slot name of a 32-byte id: 43 characters of unpadded URL-safe base64.
std::string scoped_slot_name(std::span<const std::uint8_t, 32> id);

// Seals and uploads the content, then writes every reader's slot. Errors:
// "scoped: content seal failed", "scoped: content upload failed: {}", "scoped:
// slot seal failed", and "scoped: no reader slot written (0/{})" when readers
// were asked for and none got a slot. Readers whose write failed are listed in
// the result for a later grant.
std::expected<ScopedPublication, std::string> publish_scoped_content(base::ByteView content,
                                                                     const std::vector<ScopedReader>& readers,
                                                                     base::ByteView label, const ScopedContext& context);

// Stores the capsule as the label's published record; a failure is logged.
void record_scoped_publish(base::ByteView label, zemk::ReaderCapsule capsule, yelb::DeviceVault& vault);
// The label's published record, when one of 64 bytes is stored.
std::optional<base::Secret<zemk::kCapsuleSize>> scoped_published_record(base::ByteView label, yelb::DeviceVault& vault);

struct ScopedGrantJob {
  std::vector<ScopedReader> readers;
  std::shared_ptr<yelb::DeviceVault> vault;
  zemk::Key32 owner{};  // the avatar label's public key
  ScopedContext context;
};

// Gives each reader a slot onto the recorded avatar publication; returns the
// readers whose slot could not be written (none are written without a record).
std::vector<ScopedReader> grant_scoped_reader(const ScopedGrantJob& job);

}  // namespace qorvat::storage
