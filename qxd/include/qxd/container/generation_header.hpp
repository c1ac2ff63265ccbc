#pragma once
// The header of one generation of the image container: writing it, and reading
// the header that starts at an offset of the container's bytes.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "qxd/container/byte_source.hpp"
#include "qxd/container/errors.hpp"
#include "qxd/header.hpp"
#include "qxd/value.hpp"

namespace qxd {

// The fixed description of a generation, written as its first five entries.
struct GenerationLabels {
  std::uint32_t gen = 0;
  std::uint64_t start = 0;               // where this generation begins
  std::uint64_t prev = 0;                // offset of the previous generation's header
  std::array<std::uint8_t, 32> prev_hash{};  // BLAKE3 of that header's bytes
  std::string_view tool;                 // ASCII
  std::string_view action;               // ASCII
};

// A table-of-contents entry held in memory, as the container writes it again.
struct CarriedEntry {
  std::string name;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint64_t count = 0;
  std::optional<QxdType> hash;
  std::optional<QxdType> signature;  // never written
  std::optional<QxdType> key;
  std::vector<QxdType> other_values;

  // The values of an entry read from a header.
  static CarriedEntry of(const TocEntry& entry);
  friend bool operator==(const CarriedEntry&, const CarriedEntry&) = default;
};

// Magic, z 9, y 9, b `header_length`, l `file_length` (both as given, even when
// they do not match the bytes produced: the caller repeats the call until the
// header length is right), the creation time when given, empty hp and hb slots,
// n, the entries "gen", "start", "prev", "tool", "action", then one entry per
// CarriedEntry (first `carried`, then `added`), then ">". Cannot fail.
base::Bytes encode_document_header(const std::optional<QxdType>& creation_time, const GenerationLabels& labels,
                                   std::span<const CarriedEntry> carried, std::span<const CarriedEntry> added,
                                   std::uint64_t header_length, std::uint64_t file_length);

// Holds the header's bytes, which the parsed header views: it moves but is not copied.
struct GenerationHeader {
  GenerationHeader() = default;
  GenerationHeader(GenerationHeader&&) = default;
  GenerationHeader& operator=(GenerationHeader&&) = default;
  GenerationHeader(const GenerationHeader&) = delete;
  GenerationHeader& operator=(const GenerationHeader&) = delete;

  base::Bytes bytes;                 // the header's bytes
  QxdHeader header;                  // as parsed; its header_length is the parser's end position
  std::uint64_t offset = 0;          // where the header starts
  std::uint64_t declared_length = 0; // its b value
  std::uint64_t end = 0;             // offset + the parser's end position
};

// The header at `offset` of `source`. Range faults are ContainerError Source;
// every other fault is Header with the texts of the file sniffer ("header offset
// {} outside a {}-byte source", "not a QXD document (no RÅ< magic)", ...) or the
// header parser's message.
std::expected<GenerationHeader, ContainerError> read_generation_header(const ByteSource& source, std::uint64_t offset);
std::expected<GenerationHeader, ContainerError> read_generation_header(base::ByteView source, std::uint64_t offset);

}  // namespace qxd
