#include "digest.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "primitives/blake3.hpp"
#include "primitives/blake3_tree.hpp"
#include "qxd/reader.hpp"

namespace qxd::detail {

namespace {

bool is_signature_letter(std::uint8_t c) {
  switch (c) {
    case 'd': case 'e': case 'f': case 'm': case 'p': case 'r': case 's': return true;
    default: return false;
  }
}

bool in_ranges(std::span<const ZeroRange> ranges, std::size_t at) {
  for (const ZeroRange& r : ranges) {
    if (at >= r.offset && at - r.offset < r.len) return true;
  }
  return false;
}

// The payload of the signature value (ge gm gp gd gs gf gr) at `i`, as
// QxdType::parse reads it, with the bytes of `patched` read as zeros; nothing when
// no such value starts there. Only the marker, the letter and the length number
// are read, so the candidate costs nothing like a parsed value.
std::optional<ZeroRange> signature_payload_at(base::ByteView doc, std::size_t i,
                                              std::span<const ZeroRange> patched) {
  auto byte_at = [&](std::size_t k) -> std::uint8_t { return in_ranges(patched, k) ? 0 : doc[k]; };
  if (i + 1 >= doc.size() || byte_at(i) != 'g' || !is_signature_letter(byte_at(i + 1))) return std::nullopt;
  // The length number takes at most 17 bytes; the window sees the patches and
  // ends where the document does.
  const std::size_t start = i + 2;
  std::array<std::uint8_t, 17> window{};
  const std::size_t n_window = std::min(window.size(), doc.size() - start);
  for (std::size_t k = 0; k < n_window; ++k) window[k] = byte_at(start + k);
  std::size_t used = 0;
  auto length = read_ewe(base::ByteView(window.data(), n_window), used);
  if (!length) return std::nullopt;
  const std::uint64_t n = *length + 1;  // the empty array's length wraps to 0
  const std::size_t payload = start + used;
  if (doc.size() - payload < n) return std::nullopt;
  return ZeroRange{payload, static_cast<std::size_t>(n)};
}

}  // namespace

void signature_payloads(base::ByteView doc, std::span<const ZeroRange> patched, ZeroRanges& out) {
  if (doc.size() < 2) return;
  const std::size_t last = doc.size() - 1;  // the last byte never starts a value
  std::size_t i = 0;
  while (i < last) {
    const void* hit = std::memchr(doc.data() + i, 'g', last - i);
    if (!hit) return;
    i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - doc.data());
    auto payload = signature_payload_at(doc, i, patched);
    if (!payload) {
      ++i;
      continue;
    }
    out.push_back(*payload);
    i = payload->offset + payload->len;
  }
}

namespace {

constexpr std::size_t kChunkBytes = 1024;

// A large document hashed on several threads: the tree of its bytes as they
// are, with the few chunks that hold a zeroed range given again with zeros.
std::optional<Digest32> tree_digest_with_zeros(base::ByteView doc, std::span<const ZeroRange> zeros) {
  std::vector<std::size_t> chunks;
  for (const ZeroRange& r : zeros) {
    if (r.len == 0 || r.offset >= doc.size()) continue;
    const std::size_t end = std::min(doc.size(), r.offset + std::min(r.len, doc.size() - r.offset));
    for (std::size_t c = r.offset / kChunkBytes; c <= (end - 1) / kChunkBytes; ++c) chunks.push_back(c);
  }
  std::sort(chunks.begin(), chunks.end());
  chunks.erase(std::unique(chunks.begin(), chunks.end()), chunks.end());
  // Ranges that cover much of the document gain nothing from the tree.
  if (chunks.size() * kChunkBytes > doc.size() / 8) return std::nullopt;
  std::vector<base::Bytes> contents;
  contents.reserve(chunks.size());
  std::vector<primitives::Blake3ChunkChange> changes;
  changes.reserve(chunks.size());
  for (const std::size_t c : chunks) {
    const std::size_t start = c * kChunkBytes;
    const base::ByteView original = doc.subspan(start, std::min(kChunkBytes, doc.size() - start));
    base::Bytes& chunk = contents.emplace_back(original.begin(), original.end());
    for (const ZeroRange& r : zeros) {
      if (r.len == 0 || r.offset >= doc.size()) continue;
      const std::size_t r_end = r.offset + std::min(r.len, doc.size() - r.offset);
      if (r.offset >= start + chunk.size() || r_end <= start) continue;
      const std::size_t from = std::max(r.offset, start) - start;
      const std::size_t to = std::min(r_end, start + chunk.size()) - start;
      std::fill(chunk.begin() + static_cast<std::ptrdiff_t>(from), chunk.begin() + static_cast<std::ptrdiff_t>(to),
                std::uint8_t{0});
    }
    changes.push_back({c, chunk});
  }
  return primitives::Blake3Tree(doc).root_with_changed_chunks(changes);
}

}  // namespace

Digest32 digest_with_zeros(base::ByteView doc, ZeroRanges zeros) {
  if (doc.size() >= kParallelDigestBytes) {
    if (const auto digest = tree_digest_with_zeros(doc, zeros)) return *digest;
  }
  if (zeros.empty()) return primitives::blake3(doc);
  if (doc.size() <= 1024) {
    // Small documents: a zeroed copy on the stack costs less than feeding pieces.
    std::array<std::uint8_t, 1024> copy;
    std::copy(doc.begin(), doc.end(), copy.begin());
    for (const ZeroRange& r : zeros) {
      if (r.offset >= doc.size()) continue;
      std::fill_n(copy.begin() + static_cast<std::ptrdiff_t>(r.offset), std::min(r.len, doc.size() - r.offset),
                  std::uint8_t{0});
    }
    return primitives::blake3(base::ByteView(copy.data(), doc.size()));
  }
  static constexpr std::array<std::uint8_t, 4096> zero_block{};
  std::sort(zeros.begin(), zeros.end(), [](const ZeroRange& a, const ZeroRange& b) { return a.offset < b.offset; });
  primitives::Blake3 hasher;
  std::size_t at = 0;
  for (const ZeroRange& r : zeros) {
    const std::size_t end = std::min(doc.size(), r.offset + r.len);
    if (end <= at) continue;
    if (r.offset > at) hasher.update(doc.subspan(at, r.offset - at));
    for (std::size_t z = std::max(at, r.offset); z < end;) {
      const std::size_t n = std::min(zero_block.size(), end - z);
      hasher.update(base::ByteView(zero_block.data(), n));
      z += n;
    }
    at = end;
  }
  hasher.update(doc.subspan(at));
  return hasher.finalize();
}

}  // namespace qxd::detail
