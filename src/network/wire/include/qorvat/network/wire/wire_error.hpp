#pragma once
// The error of every decoder of peer bytes: a kind callers switch on and the
// readable text.

#include <cstdint>
#include <string>

namespace qorvat::network::wire {

enum class WireErrorKind : std::uint8_t {
  malformed,       // not a document, a header or section that does not read, a missing or mistyped field
  oversized,       // more bytes than any frame may have
  unverified,      // hashes or signature do not check out
  unsigned_frame,  // a frame taken in a sender's name that no key signed
  wrong_section,   // a document of another kind (or sent to the wrong parser)
};

struct WireError {
  WireErrorKind kind = WireErrorKind::malformed;
  std::string text;

  friend bool operator==(const WireError&, const WireError&) = default;
};

inline WireError malformed(std::string text) { return {WireErrorKind::malformed, std::move(text)}; }

}  // namespace qorvat::network::wire
