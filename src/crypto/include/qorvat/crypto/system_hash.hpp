#pragma once
// The system hash: the program's general 32-byte hash behind most domain-tagged
// derivations of the ceremony and the eras. It mixes the input's BLAKE3
// extendable output through the same program as the hardened hash, then takes
// the triple hash of the 48 mixed bytes followed by the input.
//
// The triple hash is BLAKE3 XOR SHA3-256 XOR the first 32 bytes of SHA-512 of
// the parts laid end to end.

#include <initializer_list>
#include <span>

#include "base/bytes.hpp"
#include "qorvat/crypto/hardened_hash.hpp"

namespace qorvat::crypto {

Hash32 triple_hash(std::span<const base::ByteView> parts);
Hash32 triple_hash(std::initializer_list<base::ByteView> parts);

Hash32 system_hash(base::ByteView input);

}  // namespace qorvat::crypto
