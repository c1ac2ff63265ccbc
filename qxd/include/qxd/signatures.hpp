#pragma once
// The signer key (ke) and signature (ge, or gm holding an egg list) slots of a
// document header: finding them, verifying a document's signature and writing a
// plain signature in.
//
// A signature covers the BLAKE3 of the document with the signature slot's whole
// payload set to zero; the Ed25519 signature is over those 32 digest bytes.

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "base/bytes.hpp"
#include "qxd/egg_list.hpp"
#include "qxd/hash_slots.hpp"

namespace qxd {

std::expected<SlotLocation, std::string> locate_signer_key(base::ByteView doc);
std::expected<SlotLocation, std::string> locate_signature_slot(base::ByteView doc);
std::expected<std::array<std::uint8_t, 32>, std::string> read_signer_pubkey(base::ByteView doc);

// True when the signature holds, false when it does not, an error when the
// document lacks what verification needs (slots, sizes, an egg list with an
// Ed25519 anchor, a valid key, a filled signature). Ed25519 is checked strictly:
// besides a canonical S, keys and R of small order are refused (false).
std::expected<bool, std::string> verify_qxd_signature(base::ByteView doc);
// The same over `doc` and its header parsed once, from the slots the header holds.
struct QxdHeader;
std::expected<bool, std::string> verify_qxd_signature(base::ByteView doc, const QxdHeader& header);

// Writes 64 bytes over a plain `ge` slot; never fills an egg slot. The document is
// unchanged on failure.
std::expected<void, std::string> fill_signature(base::Bytes& doc, std::span<const std::uint8_t, 64> signature);

}  // namespace qxd
