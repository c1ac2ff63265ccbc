/*
 * Finds the newest header in a source that grows by appended generations, and walks back from it
 * to the first. Locating tries the trailer at the very end; if that does not lead to a header
 * spanning the source, it reads the header at 0 and scans forward, one accepted generation at a
 * time. Walking goes the other way, following prev offsets and checking the hash recorded beside
 * them. Both directions share the label lookup and the computation of where the first generation
 * ends.
 */
#include "qxd/container/generations.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

#include "container/header_probe.hpp"
#include "primitives/blake3.hpp"

namespace qxd {

namespace {

// Neighbouring windows share three bytes, so a four-byte magic that starts in the last three bytes
// of one window is seen whole in the next.
constexpr std::uint64_t kScanStep = kScanWindow - 3;
constexpr std::uint64_t kMaxWalkSteps = 1'000'000;

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  std::uint64_t r = 0;
  return __builtin_add_overflow(a, b, &r) ? std::numeric_limits<std::uint64_t>::max() : r;
}

std::uint64_t big_endian_u64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = v << 8 | p[i];
  return v;
}

bool is_trailer_of(base::ByteView t, std::uint64_t header_offset) {
  return t.size() == kTrailerBytes && std::equal(kTrailerMagic.begin(), kTrailerMagic.end(), t.begin()) &&
         big_endian_u64(t.data() + 8) == header_offset;
}

// A scan candidate at p: cheap checks first (its 64-byte window, then its trailer),
// then the whole header, its `start` and its `l`.
std::optional<GenerationHeader> accepted_candidate(const ByteSource& source, std::uint64_t p, std::uint64_t current_end) {
  const std::uint64_t size = source.size();
  auto window = source.read_at(p, std::min(detail::header_window, size - p));
  if (!window) return std::nullopt;
  auto declared = detail::probe_header_window(*window, p, size);
  if (!declared) return std::nullopt;
  const std::uint64_t trailer_at = p + *declared;  // within the source, as the probe checked
  if (size - trailer_at < kTrailerBytes) return std::nullopt;
  auto trailer = source.read_at(trailer_at, kTrailerBytes);
  if (!trailer || !is_trailer_of(*trailer, p)) return std::nullopt;
  auto g = read_generation_header(source, p);
  if (!g || g->header.toc.empty()) return std::nullopt;
  // The candidate must record that it starts where the previous generation ended, so a document
  // merely embedded in the data is passed over unless it records the same start.
  if (label_u64(g->header.toc, "start") != current_end) return std::nullopt;
  if (g->header.file_length != trailer_at + kTrailerBytes) return std::nullopt;
  return std::move(*g);
}

// The first position at or after `from` where an accepted candidate starts, with
// it; nothing when the scan runs off the end. A failed window read ends the scan.
std::optional<GenerationHeader> scan_for_generation(const ByteSource& source, std::uint64_t from,
                                                    std::uint64_t current_end) {
  const std::uint64_t size = source.size();
  // from must not exceed size, or the subtraction wraps. After a full window the next start is
  // still below size, because the step is shorter than the window.
  for (std::uint64_t start = from; size - start >= 4; start += kScanStep) {
    const std::uint64_t len = std::min(kScanWindow, size - start);
    base::Bytes owned;
    base::ByteView window;
    if (auto v = source.view()) {
      window = v->subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(len));
    } else {
      auto read = source.read_at(start, len);
      if (!read) return std::nullopt;
      owned = std::move(*read);
      window = owned;
    }
    // Counts the positions where four bytes still fit: a 10-byte tail gives 7, indexes 0 to 6. A
    // full window gives exactly kScanStep, so no position is tried twice.
    const std::size_t candidates = static_cast<std::size_t>(std::min<std::uint64_t>(kScanStep, len - 3));
    std::size_t i = 0;
    while (i < candidates) {
      const void* hit = std::memchr(window.data() + i, qxd_magic[0], candidates - i);
      if (!hit) break;
      i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - window.data());
      if (std::memcmp(window.data() + i, qxd_magic, 4) == 0) {
        if (auto g = accepted_candidate(source, start + i, current_end)) return g;
      }
      ++i;
    }
    if (len < kScanWindow) break;
  }
  return std::nullopt;
}

}  // namespace

// The first entry with this name settles the answer: if it has no values, or its first value is
// not an unsigned kind, the result is empty even when a later entry would fit.
std::optional<std::uint64_t> label_u64(const TocList& toc, std::string_view name) {
  for (const TocEntry& entry : toc) {
    if (entry.name != name) continue;
    // The label's values: every value of an entry without offset, size or count.
    const auto values = entry.other_values.to_values();
    if (values.empty()) return std::nullopt;
    switch (values.front().kind()) {
      case Kind::u0: case Kind::u: case Kind::u3: case Kind::u4: case Kind::u5: case Kind::u6:
        return values.front().as_u64();
      default:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

// Takes the furthest of the header's file length and the ends of its entries. With a file length
// of 100, a zero_offset of 40 and an entry of offset 0 and size 80, the end is 40 + 80 = 120. An
// overflowing sum becomes the maximum, which stops the forward scan instead of wrapping to a small
// end.
std::uint64_t first_generation_end(const GenerationHeader& g, std::uint64_t zero_offset) {
  std::uint64_t end = g.header.file_length;
  for (const TocEntry& entry : g.header.toc) {
    if (entry.size == 0 && entry.count == 0) continue;
    end = std::max(end, saturating_add(entry.offset == 0 ? zero_offset : entry.offset, entry.size));
  }
  return end;
}

std::expected<GenerationHeader, ContainerError> locate_newest_generation(const ByteSource& source) {
  const std::uint64_t size = source.size();
  if (size >= 24) {
    auto trailer = source.read_at(size - kTrailerBytes, kTrailerBytes);
    if (!trailer) return std::unexpected(ContainerError(std::move(trailer.error())));
    if (std::equal(kTrailerMagic.begin(), kTrailerMagic.end(), trailer->begin())) {
      const std::uint64_t at = big_endian_u64(trailer->data() + 8);
      if (at < size - 8) {
        auto g = read_generation_header(source, at);
        if (g && g->header.file_length == size) return std::move(*g);
      }
    }
  }
  auto current = read_generation_header(source, 0);
  if (!current) return std::unexpected(std::move(current.error()));
  std::uint64_t end = first_generation_end(*current, current->end);
  // An accepted candidate starts at or after end and its file length lies beyond its start, so end
  // grows on each pass and the loop finishes.
  while (end != 0 && end < size) {
    auto next = scan_for_generation(source, end, end);
    if (!next) break;
    end = next->header.file_length;
    current = std::move(*next);
  }
  return std::move(*current);
}

std::expected<std::uint64_t, ContainerError> walk_generations(const ByteSource& source, const GenerationHeader& newest) {
  const GenerationHeader* current = &newest;
  GenerationHeader held;
  for (std::uint64_t steps = 0;; ++steps) {
    const auto g = static_cast<std::uint32_t>(label_u64(current->header.toc, "gen").value_or(0));
    if (g == 0) return first_generation_end(*current, current->offset + current->declared_length);
    const auto mismatch = [](std::uint64_t at, std::uint32_t gen) {
      return std::unexpected(ContainerError(ContainerError::GenerationMismatch{gen, at}));
    };
    const auto p = label_u64(current->header.toc, "prev");
    std::optional<std::array<std::uint8_t, 32>> recorded;
    // Only the first prev entry is considered, as in label_u64, so offset and hash come from the
    // same entry. The hash is copied out because h lives only inside this block.
    for (const TocEntry& entry : current->header.toc) {
      if (entry.name != "prev") continue;
      if (entry.hash) {
        const QxdType h = entry.hash->to_value();
        if (auto bytes = h.bytes_payload(); bytes && bytes->size() == 32) {
          recorded.emplace();
          std::copy(bytes->begin(), bytes->end(), recorded->begin());
        }
      }
      break;
    }
    // A missing link is blamed on the current header. An unreadable or altered predecessor is
    // blamed on its own offset as generation g - 1, which cannot wrap because 0 has already
    // returned above.
    if (!p || !recorded) return mismatch(current->offset, g);
    auto previous = read_generation_header(source, *p);
    if (!previous) return mismatch(*p, g - 1);
    std::uint64_t end = 0;
    if (__builtin_add_overflow(*p, previous->declared_length, &end) || end > source.size()) {
      return std::unexpected(ContainerError(SourceError(SourceError::OutOfRange{*p, previous->declared_length, source.size()})));
    }
    // The header's own bytes, as read: exactly its declared length from p.
    if (primitives::blake3(previous->bytes) != *recorded) return mismatch(*p, g - 1);
    if (steps >= kMaxWalkSteps) return mismatch(*p, g);
    // What was taken from current has been copied by now; this matters because current may already
    // point at held, which is overwritten here.
    held = std::move(*previous);
    current = &held;
  }
}

}  // namespace qxd
