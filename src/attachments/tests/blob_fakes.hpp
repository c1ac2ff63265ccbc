/*
 * Stands in for the vault's blob store by filling a BlobAccess with functions over one map, where
 * tests can plant, damage or remove blobs between calls.
 */
#pragma once
// A blob store in memory behind BlobAccess, with faults to inject.

#include <map>
#include <memory>

#include "primitives/blake3.hpp"
#include "qorvat/attachments/blob_access.hpp"

namespace qorvat::attachments::testing {

struct MemoryBlobs {
  std::map<types::Hash32, base::Bytes> blobs;
  bool refuse_blobs = false, refuse_heads = false;

  // The functions capture this, so the object must outlive the returned value and must not move.
  BlobAccess access() {
    BlobAccess a;
    a.load = [this](const types::Hash32& h) -> std::optional<base::Bytes> {
      const auto it = blobs.find(h);
      // A blob whose bytes no longer match its key counts as absent.
      if (it == blobs.end() || primitives::blake3(it->second) != h) return std::nullopt;
      return it->second;
    };
    a.save = [this](const types::Hash32& h, base::ByteView b)
        -> std::expected<std::optional<types::BlobManifest>, std::string> {
      if (refuse_blobs) return std::unexpected(std::string("blob: vault unavailable"));
      blobs[h] = base::Bytes(b.begin(), b.end());
      if (b.size() <= 262'144) return std::optional<types::BlobManifest>{};
      // The manifest names the blob's own hash as its single chunk, whatever its size.
      return std::optional<types::BlobManifest>(types::BlobManifest{{h}, b.size(), 262'144});
    };
    a.save_single = [this](const types::Hash32& h, base::ByteView b) -> std::expected<void, std::string> {
      if (refuse_heads) return std::unexpected(std::string("blob: vault unavailable"));
      blobs[h] = base::Bytes(b.begin(), b.end());
      return {};
    };
    return a;
  }
};

}  // namespace qorvat::attachments::testing
