#pragma once
// Verified reading: the header of a document whose provenance hash, and then its
// signature (optionally from a pinned signer) or its rolling hash, check out; and
// one schema-typed section of such a document.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "base/bytes.hpp"
#include "qxd/header.hpp"
#include "qxd/schema.hpp"

namespace qxd {

using PinnedKey = std::optional<std::array<std::uint8_t, 32>>;

// The returned header names a signer key only when its signature verified; an
// unsigned document comes back with neither key nor signature.
std::expected<QxdHeader, std::string> parse_verified_header(base::ByteView doc, const PinnedKey& pinned = std::nullopt);
// The header would view bytes about to go away.
std::expected<QxdHeader, std::string> parse_verified_header(const base::Bytes&& doc,
                                                            const PinnedKey& pinned = std::nullopt) = delete;

// The first section of the schema's name, read from its table-of-contents range.
// find_typed_section gives nullopt when the table of contents has no such section;
// read_typed_section counts that as an error.
std::expected<std::optional<TypedSection>, QxdSchemaError> find_typed_section(SectionSchema schema, base::ByteView doc,
                                                                              const PinnedKey& pinned = std::nullopt);
// The same in a document whose header was read, and verified, from `doc` before:
// for readers that take several sections of one document.
std::expected<std::optional<TypedSection>, QxdSchemaError> find_typed_section(SectionSchema schema, base::ByteView doc,
                                                                              const QxdHeader& verified);
std::expected<TypedSection, QxdSchemaError> read_typed_section(SectionSchema schema, base::ByteView doc,
                                                               const PinnedKey& pinned = std::nullopt);

}  // namespace qxd
