/*
 * Sizes both key buffers, lets a raw generator fill them, and treats a non-zero status as fatal,
 * so callers have no error to handle.
 */
#include "primitives/key_pair.hpp"

#include "base/fatal.hpp"
#include "base/format.hpp"

namespace primitives {

KeyPair generate_key_pair(std::string_view name, std::size_t public_key_size, std::size_t secret_key_size,
                          RawKeyPairFn generate) {
  KeyPair pair;
  pair.secret_key.resize(secret_key_size);
  pair.public_key.resize(public_key_size);
  if (generate(pair.public_key.data(), pair.secret_key.data()) != 0) {
    base::fatal(base::format("{}: key generation failed", name));
  }
  return pair;
}

}  // namespace primitives
