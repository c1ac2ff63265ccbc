#pragma once
// Phonebook records: fixed 256-byte records that publish an identity's devices
// (an identity record heading a directory of pointer records) and where each device
// can be reached (address records). Each record is signed by Ed25519 keys; the
// signatures travel beside it as an eggs blob whose digest the record holds.
//
// Eggs blob: per signer, in signer order, a u16 little-endian length L and L bytes of
// an egg list (L = 0: an empty list); nothing after the last signer's list.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "base/bytes.hpp"

namespace zemk {

inline constexpr std::size_t kPhonebookRecordSize = 256;
inline constexpr std::size_t kMaxEggsBlobSize = 32'768;

inline constexpr std::uint8_t kRecordIdentity = 1;
inline constexpr std::uint8_t kRecordPointer = 2;
inline constexpr std::uint8_t kRecordAddress = 3;

using PhonebookRecord = std::array<std::uint8_t, kPhonebookRecordSize>;
using Digest32 = std::array<std::uint8_t, 32>;
using KeyView32 = std::span<const std::uint8_t, 32>;

// Eggs blobs by their digest, as they came with fetched records.
using EggsMap = std::map<Digest32, base::Bytes>;

struct PhonebookDirectory {
  std::optional<PhonebookRecord> head;   // an identity record
  std::vector<PhonebookRecord> pointers;  // in position order
  EggsMap eggs;
};

// Field offsets of the three kinds (each field's first byte).
namespace record_field {
inline constexpr std::size_t kIdentityKey = 1;       // kinds 1 and 2
inline constexpr std::size_t kDeviceCount = 33;      // kind 1, u32
inline constexpr std::size_t kIdentityStamp = 37;    // kind 1, 8 bytes
inline constexpr std::size_t kCountSigner = 45;      // kind 1
inline constexpr std::size_t kDepartingKey = 77;     // kind 1, zero when none
inline constexpr std::size_t kPosition = 33;         // kind 2, u32
inline constexpr std::size_t kPointerDevice = 37;    // kind 2
inline constexpr std::size_t kPointerStamp = 69;     // kind 2, 8 bytes
inline constexpr std::size_t kPlaceSigner = 77;      // kind 2
inline constexpr std::size_t kDirectoryDigest = 109; // kinds 1 and 2
inline constexpr std::size_t kAddressDevice = 1;     // kind 3, also the signer
inline constexpr std::size_t kAddressOwner = 33;     // kind 3
inline constexpr std::size_t kAddressIp = 65;        // kind 3, 16 bytes (IPv4 mapped)
inline constexpr std::size_t kAddressPort = 81;      // kind 3, u16 little-endian
inline constexpr std::size_t kAddressLan = 83;       // kind 3, 16 bytes
inline constexpr std::size_t kAddressStamp = 99;     // kind 3, 8 bytes
inline constexpr std::size_t kAddressDigest = 107;   // kind 3
}  // namespace record_field

// The record's phonebook address; nothing for a kind other than 1, 2 or 3. A fetched
// record belongs at an address only when its own address equals it.
std::optional<Digest32> phonebook_record_hash(const PhonebookRecord& record);

Digest32 phonebook_eggs_digest(base::ByteView eggs_blob);

// The blob of the given egg lists (each already encoded; empty for an empty list).
base::Bytes encode_eggs_blob(std::span<const base::Bytes> egg_lists);

// The exact byte strings the signers sign.
base::Bytes phonebook_count_message(const PhonebookRecord& identity);
base::Bytes phonebook_depart_message(const PhonebookRecord& identity);
base::Bytes phonebook_place_message(const PhonebookRecord& pointer);
base::Bytes phonebook_address_message(const PhonebookRecord& address);

// True when `eggs_blob` (at most 32,768 bytes) has the record's eggs digest, splits
// into exactly `signer_count` egg lists, and list `signer_index` holds at least one
// egg, all of scheme 0 and all valid Ed25519 signatures of `message` by `signer`.
bool verify_phonebook_signature(const PhonebookRecord& record, base::ByteView eggs_blob,
                                std::size_t signer_index, std::size_t signer_count,
                                KeyView32 signer, base::ByteView message);

// An address record signed by its own device key.
bool verify_address_record(const PhonebookRecord& record, base::ByteView eggs_blob);

// Checks one identity's device directory against the expected identity key: the head's
// count (and, when there is a departing key, depart) signature, that the head and every
// pointer name `expected_identity`, that the head's device count equals the number of
// pointers, and each pointer's place signature and position. A directory without a head
// verifies only when it has no pointers.
//
// Contract: the count signer (head bytes 45-76) and each place signer (pointer bytes
// 77-108) are taken from the records themselves; this check proves only that those
// keys signed, not that they belong to the identity. Callers must check that every
// such signer is a device of the identity (for example against the fleet chain)
// before trusting the directory.
bool verify_phonebook_record(const PhonebookDirectory& directory, KeyView32 expected_identity);

// The eggs blob stored under the record's eggs digest, or null.
const base::Bytes* phonebook_lookup(const EggsMap& eggs, const PhonebookRecord& record);

// Per record, in order: the device key of an address record (bytes 1-32), bytes 37-68
// of any other record.
std::vector<Digest32> phonebook_record_keys(std::span<const PhonebookRecord> records);

}  // namespace zemk
