#pragma once
// The front of a document: magic "RÅ<", version gate, fixed header values, the
// hash/key/signature slots and the table of contents, up to ">".

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "qxd/hash_slots.hpp"
#include "qxd/section.hpp"
#include "qxd/value.hpp"

namespace qxd {

inline constexpr std::uint8_t qxd_magic[4] = {0x52, 0xC3, 0x85, 0x3C};
// The format version this build writes and reads.
inline constexpr std::uint64_t qxd_format_version = 9;

struct TocEntry {
  std::string name;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint64_t count = 0;
  std::optional<QxdType> hash;       // last hp, hb or hs
  std::optional<QxdType> signature;  // last ge, gm, gp, gd, gs, gf or gr
  std::optional<QxdType> key;        // last ke, kx, kc, ka, kvf or kvs
  std::vector<QxdType> other_values;

  // Sorts a field's values into an entry (no `o` value: offset, size and count 0).
  static TocEntry from_field(QxdField field);
  friend bool operator==(const TocEntry&, const TocEntry&) = default;
};

struct QxdHeader {
  std::uint64_t version = 0;
  std::uint64_t backward_compat = 0;
  std::uint64_t header_length = 0;  // just after ">" (or the input's length)
  std::uint64_t file_length = 0;    // 0 when the header has no `l`
  std::optional<QxdType> creation_time;
  QxdType provenance_hash = QxdType::bytes(Kind::hp, {});
  std::optional<QxdType> rolling_hash;
  std::optional<QxdType> signer_pubkey;
  std::optional<QxdType> signature;
  std::vector<TocEntry> toc;

  // Where the values above lie in the parsed bytes: the first byte of each and its
  // payload, so digests and signature checks need not walk the header again.
  struct Slots {
    SlotLocation provenance;
    std::optional<SlotLocation> rolling;
    std::optional<SlotLocation> signer_key;
    std::optional<SlotLocation> signature;
  };
  Slots slots;

  // Refuses a second rolling hash, signer key or signature: verification and the
  // parsed header must never name different slots.
  static std::expected<QxdHeader, std::string> parse(base::ByteView data);
};

// Where an entry's body starts ("["), or nothing for an empty section (size 0 and
// count 0); the errors are parse_toc_sections'.
std::expected<std::optional<std::size_t>, std::string> toc_body_at(const TocEntry& entry, base::ByteView data,
                                                                  std::uint64_t header_length);
// A body read without a name of its own takes the entry's, which must then be valid.
std::expected<void, std::string> check_toc_body_name(const TocEntry& entry, std::string_view body_name);

// One section per entry, in order: size 0 and count 0 is an empty section,
// otherwise the body at the entry's offset (or at header_length for offset 0).
std::expected<std::vector<QxdSection>, std::string> parse_toc_sections(const std::vector<TocEntry>& toc,
                                                                       base::ByteView data,
                                                                       std::uint64_t header_length);

}  // namespace qxd
