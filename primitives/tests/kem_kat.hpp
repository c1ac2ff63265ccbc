#pragma once
// Regenerates KEM known-answer files in NIST's PQCgenKAT_kem format.

#include <cstddef>
#include <string>
#include <string_view>

#include "primitives/kem.hpp"

namespace primitives::testing {

// The text of a KAT file with `records` records: "# <header>\n\n" then, per
// record, count/seed/pk/sk/ct/ss lines (uppercase hex) and a blank line. Seeds
// come from a DRBG seeded with bytes 0..47; each record reseeds the DRBG with
// its seed and runs keypair, encapsulation and decapsulation in that order (records are made
// on several threads and joined in order).
// A decapsulated secret that differs from the encapsulated one fails the test.
std::string generate_kem_kat(const Kem& kem, std::string_view header, std::size_t records);

// Empty when equal, else the first differing line of each text with its number.
std::string first_difference(std::string_view expected, std::string_view actual);

}  // namespace primitives::testing
