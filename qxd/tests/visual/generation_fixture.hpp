#pragma once
// Generation headers whose declared length matches their bytes, for the tests.

#include "qxd/container/generation_header.hpp"

namespace qxd::testing {

// Calls the encoder until the declared header length equals the bytes written;
// `extra` is added to the header length to give the file length.
inline base::Bytes settled_generation_header(const GenerationLabels& labels, std::span<const CarriedEntry> entries,
                                             std::uint64_t extra = 0,
                                             const std::optional<QxdType>& creation_time = std::nullopt) {
  std::uint64_t length = 0;
  for (;;) {
    base::Bytes h = encode_document_header(creation_time, labels, entries, {}, length, length + extra);
    if (h.size() == length) return h;
    length = h.size();
  }
}

inline GenerationLabels labels(std::uint32_t gen, std::uint64_t start) {
  GenerationLabels l;
  l.gen = gen;
  l.start = start;
  l.tool = "test";
  l.action = gen == 0 ? "create" : "append";
  return l;
}

// A first document with one 20-byte body, then a second generation header at its end.
struct TwoDocuments {
  base::Bytes bytes;
  std::uint64_t second = 0;
  std::size_t first_header = 0;
};

inline TwoDocuments two_documents() {
  TwoDocuments t;
  std::vector<CarriedEntry> first_entries = {CarriedEntry{"body", 0, 20, 1, std::nullopt, std::nullopt, std::nullopt, {}}};
  base::Bytes first = settled_generation_header(labels(0, 0), first_entries, 20);
  t.first_header = first.size();
  t.bytes = first;
  t.bytes.insert(t.bytes.end(), 20, 0x5A);
  t.second = t.bytes.size();
  std::vector<CarriedEntry> second_entries = {CarriedEntry{"more", 0, 0, 0, std::nullopt, std::nullopt, std::nullopt, {}}};
  auto second = settled_generation_header(labels(1, t.second), second_entries);
  t.bytes.insert(t.bytes.end(), second.begin(), second.end());
  return t;
}

}  // namespace qxd::testing
