#pragma once
// The cloud contacts backup: a document of every contact, sealed under a key that
// only holders of the identity's handle seed and the fleet key can derive, and
// kept at the discovery service in a blob slot named from the same two secrets.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "base/clock.hpp"
#include "base/secret.hpp"
#include "qorvat/types/contact.hpp"
#include "qxd/schema.hpp"

namespace qorvat::storage {

struct BackupRow {
  std::string name;
  std::array<std::uint8_t, 32> proof{};
  std::array<std::uint8_t, 32> party_key{};
  std::array<std::uint8_t, 64> pin{};
  std::int64_t added = 0;
  std::optional<std::array<std::uint8_t, 32>> pubkey;
  std::uint8_t trust = 0;
  friend bool operator==(const BackupRow&, const BackupRow&) = default;
};

struct CloudContactsError {
  enum class Kind : std::uint8_t { Encryption, Decryption, Parse, Network };
  Kind kind = Kind::Parse;
  std::string text;

  static CloudContactsError encryption(std::string t) { return {Kind::Encryption, std::move(t)}; }
  static CloudContactsError decryption(std::string t) { return {Kind::Decryption, std::move(t)}; }
  static CloudContactsError parse(std::string t) { return {Kind::Parse, std::move(t)}; }
  static CloudContactsError network(std::string t) { return {Kind::Network, std::move(t)}; }
  // "Encryption error: {}", "Decryption error: {}", "Parse error: {}", "Network error: {}".
  std::string display() const;
  friend bool operator==(const CloudContactsError&, const CloudContactsError&) = default;
};

using Secret32View = std::span<const std::uint8_t, 32>;

std::vector<BackupRow> contacts_backup_rows(const std::vector<types::Contact>& contacts);
qxd::SectionSchema cloud_contacts_schema();

// The blob slot: BLAKE3(handle seed ‖ fleet key ‖ "contacts_storage_key_v1") in
// unpadded URL-safe base64 (43 characters).
std::string contacts_backup_name(Secret32View handle_seed, Secret32View fleet_key);
// The sealing key: BLAKE3(handle seed ‖ fleet key ‖ "contacts_v1").
base::Secret<32> contacts_backup_key(Secret32View handle_seed, Secret32View fleet_key);

// The document (one section "cloud_contacts") sealed under the key: a fresh
// 24-byte nonce, the XChaCha20-Poly1305 ciphertext and its tag.
std::expected<base::Bytes, CloudContactsError> cloud_contacts_document(const std::vector<BackupRow>& rows,
                                                                       Secret32View backup_key,
                                                                       base::Clock& clock = base::system_clock());

// The restoring side: opens a sealed backup and reads its rows back through the
// schema. Rows whose values do not fit are skipped.
std::expected<std::vector<BackupRow>, CloudContactsError> open_contacts_backup(base::ByteView sealed,
                                                                               Secret32View backup_key);

}  // namespace qorvat::storage
