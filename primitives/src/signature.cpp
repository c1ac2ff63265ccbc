/*
 * Gives the signature schemes one checked interface over their raw C-style functions. Key lengths
 * are compared with the scheme's record before a raw call, since the raw functions receive keys as
 * bare pointers. Their integer results, where 0 means success, become an expected value or a bool.
 */
#include "primitives/signature.hpp"

#include "base/fatal.hpp"
#include "base/format.hpp"

namespace primitives {
namespace {

// Never null, even for an empty message (the C code may hand it to memcpy).
const std::uint8_t* message_data(base::ByteView message) {
  // Static, so the pointer stays valid after the return; the length passed along is still 0.
  static const std::uint8_t none = 0;
  return message.empty() ? &none : message.data();
}

}  // namespace

SignatureKeyPair signature_keypair(const SignatureScheme& scheme) {
  return generate_key_pair(scheme.name, scheme.public_key_size, scheme.secret_key_size, scheme.raw_keypair);
}

std::expected<base::Bytes, std::string> sign(const SignatureScheme& scheme,
                                             base::ByteView message,
                                             base::ByteView secret_key) {
  if (secret_key.size() != scheme.secret_key_size) {
    return std::unexpected(base::format("{}: secret key must be {} bytes, got {}", scheme.name,
                                        scheme.secret_key_size, secret_key.size()));
  }
  // signature_size is an upper bound: the buffer starts at that size and is cut to what the scheme
  // wrote.
  base::Bytes signature(scheme.signature_size);
  std::size_t written = 0;
  if (scheme.raw_sign(signature.data(), &written, message_data(message), message.size(),
                      secret_key.data()) != 0) {
    return std::unexpected(base::format("{}: signing failed (malformed secret key)",
                                        scheme.name));
  }
  base::ensure(written <= signature.size(), "signature larger than its scheme allows");
  signature.resize(written);
  return signature;
}

bool verify(const SignatureScheme& scheme, base::ByteView message, base::ByteView signature,
            base::ByteView public_key) {
  if (public_key.size() != scheme.public_key_size) return false;
  // Shorter signatures go through because the scheme's size is a maximum; wrong sizes yield the
  // same false as a bad signature.
  if (signature.empty() || signature.size() > scheme.signature_size) return false;
  return scheme.raw_verify(signature.data(), signature.size(), message_data(message), message.size(),
                           public_key.data()) == 0;
}

}  // namespace primitives
