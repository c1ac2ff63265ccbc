/*
 * Copies the three 32-byte session roots between the launch state's indexed parts and the network
 * layer's named fields, with one pairing that both directions must share, or a round trip would
 * swap roots.
 */
#include "qorvat/app/launch/launch_state.hpp"

#include <algorithm>

namespace qorvat::app {

network::SessionRoots to_network_roots(const SessionRoots& roots) {
  network::SessionRoots out;
  auto copy = [&](std::size_t part, network::Key32& to) { std::copy_n(roots.parts[part].span().begin(), 32, to.begin()); };
  // kIdentitySeedPart goes to party_seed, while identity_seed takes kIdentityBindingPart.
  copy(kIdentitySeedPart, out.party_seed);
  copy(kIdentityBindingPart, out.identity_seed);
  copy(kHandleHashPart, out.handle_proof);
  return out;
}

SessionRoots from_network_roots(const network::SessionRoots& roots) {
  SessionRoots out;
  out.parts[kIdentitySeedPart] = base::Secret<32>(roots.party_seed);
  out.parts[kIdentityBindingPart] = base::Secret<32>(roots.identity_seed);
  out.parts[kHandleHashPart] = base::Secret<32>(roots.handle_proof);
  return out;
}

}  // namespace qorvat::app
