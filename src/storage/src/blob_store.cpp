#include "qorvat/storage/blob_store.hpp"

#include <algorithm>
#include <cstring>
#include <memory>

#include "blob_holders.hpp"
#include "logging/log.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/storage/blob_census.hpp"

namespace qorvat::storage {
namespace {

using yelb::DeviceVault;

struct Target {
  yelb::EntryKey key;
  std::shared_ptr<DeviceVault> vault;
};

// The key (first) and the vault for a write, with the store's two error texts.
std::expected<Target, std::string> write_target(Services& services, std::optional<yelb::EntryKey> key) {
  if (!key) return std::unexpected(std::string("blob: no session name key"));
  auto vault = services.device_vault();
  if (!vault) return std::unexpected(std::string("blob: vault unavailable"));
  return Target{*key, std::move(vault)};
}

std::expected<void, std::string> put(const Target& t, base::ByteView bytes) {
  auto r = t.vault->put(t.key, bytes);
  if (!r) return std::unexpected(yelb::yelb_error_fmt(r.error()));
  return {};
}

bool hashes_to(base::ByteView bytes, const Hash32& hash) { return primitives::blake3(bytes) == hash; }

// Holders of `value` that still use it: the value itself when listed (saved as
// a blob of its own), and blobs whose stored manifest names it. A manifest that
// cannot be read counts as using it. `dropped` gets the listed holders that no
// longer do.
std::vector<Hash32> live_holders(const Services& services, DeviceVault& vault, const Hash32& value,
                                 const std::vector<Hash32>& listed, std::vector<Hash32>& dropped) {
  std::vector<Hash32> live;
  for (const auto& holder : listed) {
    bool uses = holder == value;
    if (!uses) {
      auto manifest = detail::read_manifest(services, vault, holder);
      uses = !manifest || (*manifest && std::find((*manifest)->chunk_hashes.begin(), (*manifest)->chunk_hashes.end(),
                                                  value) != (*manifest)->chunk_hashes.end());
    }
    (uses ? live : dropped).push_back(holder);
  }
  return live;
}

// Takes `holder` (when given) off the list of `value` and removes the stored
// value when no other blob uses it any more. Every blob that loses the value
// forgets its marks.
void release_value(const Services& services, DeviceVault& vault, const Hash32& value,
                   const std::optional<Hash32>& holder) {
  auto listed = detail::read_holders(services, vault, value);
  if (!listed) return;  // unreadable: keep the value
  if (holder) std::erase(*listed, *holder);
  std::vector<Hash32> dropped;
  auto live = live_holders(services, vault, value, *listed, dropped);
  if (!live.empty()) {
    (void)detail::write_holders(services, vault, value, live);
    return;
  }
  if (auto key = blob_vault_key(services, value)) (void)vault.delete_entry(*key);
  (void)detail::write_holders(services, vault, value, {});
  forget_blob_state(value);
  for (const auto& h : dropped) {
    set_blob_chunked(h, false);
    forget_blob_state(h);
  }
}

}  // namespace

std::expected<void, std::string> detail::save_chunk(Services& services, BlobSecret secret, const Hash32& hash,
                                                   base::ByteView bytes) {
  services.ensure_blob_key(secret);
  auto target = write_target(services, blob_vault_key(services, hash));
  if (!target) return std::unexpected(target.error());
  forget_blob_state(hash);
  return put(*target, bytes);
}

std::expected<void, std::string> save_blob_chunk(Services& services, BlobSecret secret, const Hash32& chunk,
                                                 base::ByteView bytes) {
  return detail::save_chunk(services, secret, chunk, bytes);
}

void discard_unheld_value(Services& services, const Hash32& hash) {
  auto vault = services.device_vault();
  if (!vault || !blob_vault_key(services, hash)) return;
  std::lock_guard lock(detail::holders_lock());
  release_value(services, *vault, hash, std::nullopt);
}

base::Bytes encode_blob_manifest(const BlobManifest& manifest) {
  base::Bytes out(16 + 32 * manifest.chunk_hashes.size());
  base::store_u64_le(out.data(), manifest.total_size);
  base::store_u32_le(out.data() + 8, manifest.chunk_size);
  base::store_u32_le(out.data() + 12, static_cast<std::uint32_t>(manifest.chunk_hashes.size()));
  for (std::size_t i = 0; i < manifest.chunk_hashes.size(); ++i) {
    std::memcpy(out.data() + 16 + 32 * i, manifest.chunk_hashes[i].data(), 32);
  }
  return out;
}

std::optional<BlobManifest> decode_blob_manifest(base::ByteView stored) {
  if (stored.size() < 16) return std::nullopt;
  BlobManifest m;
  m.total_size = base::load_u64_le(stored.data());
  m.chunk_size = base::load_u32_le(stored.data() + 8);
  const std::uint64_t count = base::load_u32_le(stored.data() + 12);
  if (m.chunk_size == 0 || stored.size() != 16 + 32 * count) return std::nullopt;
  const std::uint64_t needed = m.total_size / m.chunk_size + (m.total_size % m.chunk_size != 0);
  if (needed != count) return std::nullopt;
  m.chunk_hashes.resize(count);
  for (std::size_t i = 0; i < count; ++i) std::memcpy(m.chunk_hashes[i].data(), stored.data() + 16 + 32 * i, 32);
  return m;
}

std::expected<void, std::string> save_blob_single(Services& services, BlobSecret secret, const Hash32& hash,
                                                  base::ByteView bytes) {
  services.ensure_blob_key(secret);
  auto target = write_target(services, blob_vault_key(services, hash));
  if (!target) return std::unexpected(target.error());
  forget_blob_state(hash);
  {
    // Listed as its own holder first, so that a blob sharing the value as a
    // chunk never removes it from under this one.
    std::lock_guard lock(detail::holders_lock());
    auto held = detail::add_holder(services, *target->vault, hash, hash);
    if (!held) return std::unexpected(held.error());
  }
  return put(*target, bytes);
}

std::expected<void, std::string> save_blob_chunked(Services& services, BlobSecret secret, const Hash32& hash,
                                                   const BlobManifest& manifest) {
  services.ensure_blob_key(secret);
  auto target = write_target(services, blob_manifest_vault_key(services, hash));
  if (!target) return std::unexpected(target.error());
  forget_blob_state(hash);
  // The manifest goes in under the same lock: a removal that finds this blob on
  // a chunk's list must also find its manifest.
  std::lock_guard lock(detail::holders_lock());
  for (const auto& chunk : manifest.chunk_hashes) {
    auto held = detail::add_holder(services, *target->vault, chunk, hash);
    if (!held) return std::unexpected(held.error());
  }
  return put(*target, encode_blob_manifest(manifest));
}

std::expected<std::optional<BlobManifest>, std::string> save_blob(Services& services, BlobSecret secret,
                                                                  const Hash32& hash, base::ByteView bytes) {
  if (bytes.size() <= kBlobChunkSize) {
    auto r = save_blob_single(services, secret, hash, bytes);
    if (!r) return std::unexpected(r.error());
    return std::optional<BlobManifest>();
  }
  BlobManifest manifest;
  manifest.total_size = bytes.size();
  manifest.chunk_size = kBlobChunkSize;
  for (std::size_t off = 0; off < bytes.size(); off += kBlobChunkSize) {
    manifest.chunk_hashes.push_back(primitives::blake3(bytes.subspan(off, std::min(kBlobChunkSize, bytes.size() - off))));
  }
  for (std::size_t i = 0; i < manifest.chunk_hashes.size(); ++i) {
    const std::size_t off = i * kBlobChunkSize;
    auto r = detail::save_chunk(services, secret, manifest.chunk_hashes[i],
                                bytes.subspan(off, std::min(kBlobChunkSize, bytes.size() - off)));
    if (!r) return std::unexpected(r.error());
  }
  auto r = save_blob_chunked(services, secret, hash, manifest);
  if (!r) return std::unexpected(r.error());
  set_blob_chunked(hash, true);
  forget_blob_state(hash);
  return std::optional<BlobManifest>(std::move(manifest));
}

std::optional<base::Bytes> read_whole_blob(Services& services, const Hash32& hash) {
  auto key = blob_vault_key(services, hash);
  auto vault = services.device_vault();
  if (!key || !vault) return std::nullopt;
  auto value = vault->get(*key);
  if (!value || !*value || !hashes_to(**value, hash)) return std::nullopt;
  return std::move(**value);
}

std::optional<BlobManifest> load_blob_manifest(Services& services, const Hash32& hash) {
  auto vault = services.device_vault();
  if (!vault) return std::nullopt;
  auto m = detail::read_manifest(services, *vault, hash);
  if (!m) return std::nullopt;
  return std::move(*m);
}

std::optional<base::Bytes> load_blob_verified(Services& services, BlobSecret secret, const Hash32& hash) {
  services.ensure_blob_key(secret);
  auto key = blob_vault_key(services, hash);
  auto vault = services.device_vault();
  if (!key || !vault) return std::nullopt;
  auto value = vault->get(*key);
  if (value && *value) {
    if (hashes_to(**value, hash)) return std::move(**value);
    logging::log_info("blob: content hash mismatch on load \xE2\x80\x94 corrupt blob value dropped");
    return std::nullopt;
  }
  auto manifest = load_blob_manifest(services, hash);
  if (!manifest) return std::nullopt;
  base::Bytes out;
  out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(manifest->total_size, 1ull << 32)));
  // Only the whole blob's hash is taken while loading: when it matches, every chunk
  // is the one its manifest names. Each chunk is checked alone only after a
  // mismatch, to tell a bad chunk (a failed load, as a missing one) from a blob
  // whose chunks are sound but whose whole is not (dropped with the log line).
  std::vector<std::size_t> ends;
  ends.reserve(manifest->chunk_hashes.size());
  primitives::Blake3 running;  // fed while each chunk is still in cache
  for (const auto& chunk : manifest->chunk_hashes) {
    auto chunk_key = blob_vault_key(services, chunk);
    if (!chunk_key) return std::nullopt;
    auto bytes = vault->get(*chunk_key);
    if (!bytes || !*bytes) return std::nullopt;
    running.update(**bytes);
    out.insert(out.end(), (*bytes)->begin(), (*bytes)->end());
    ends.push_back(out.size());
  }
  if (running.finalize() == hash) return out;
  std::size_t begin = 0;
  for (std::size_t i = 0; i < ends.size(); ++i) {
    if (!hashes_to(base::ByteView(out).subspan(begin, ends[i] - begin), manifest->chunk_hashes[i])) return std::nullopt;
    begin = ends[i];
  }
  logging::log_info("blob: chunked content hash mismatch on load \xE2\x80\x94 dropped");
  return std::nullopt;
}

std::optional<std::vector<bool>> held_chunks_of_manifest(Services& services, const Hash32& hash) {
  auto manifest = load_blob_manifest(services, hash);
  auto vault = services.device_vault();
  if (!manifest || !vault) return std::nullopt;
  std::vector<bool> held;
  held.reserve(manifest->chunk_hashes.size());
  for (const auto& chunk : manifest->chunk_hashes) {
    auto key = blob_vault_key(services, chunk);
    auto raw = key ? vault->get_raw(*key) : std::expected<std::optional<base::Bytes>, yelb::YelbError>();
    held.push_back(key && raw && raw->has_value());
  }
  return held;
}

void delete_blob(Services& services, const Hash32& hash) {
  auto vault = services.device_vault();
  if (!vault || !blob_vault_key(services, hash)) return;
  {
    std::lock_guard lock(detail::holders_lock());
    release_value(services, *vault, hash, hash);
    auto manifest = detail::read_manifest(services, *vault, hash);
    if (auto key = blob_manifest_vault_key(services, hash)) (void)vault->delete_entry(*key);
    if (manifest && *manifest) {
      auto chunks = (*manifest)->chunk_hashes;
      std::sort(chunks.begin(), chunks.end());
      chunks.erase(std::unique(chunks.begin(), chunks.end()), chunks.end());
      for (const auto& chunk : chunks) release_value(services, *vault, chunk, hash);
    }
  }
  set_blob_chunked(hash, false);
  forget_blob_state(hash);
}

}  // namespace qorvat::storage
