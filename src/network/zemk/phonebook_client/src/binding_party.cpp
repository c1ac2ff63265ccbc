#include "qorvat/network/zemk/phonebook_client/binding_party.hpp"

#include <algorithm>

#include "primitives/blake3.hpp"
#include "primitives/ed25519.hpp"

namespace qorvat::network {

std::optional<BindingParty> read_binding_party(yelb::DeviceVault& vault) {
  auto stored = vault.get_device(kBindingPartyEntry);
  if (!stored || !*stored) return std::nullopt;
  const base::Bytes& b = **stored;
  BindingParty out;
  if (b.size() == 32) {
    out.form = BindingParty::Form::Bare;
    std::copy(b.begin(), b.end(), out.party.begin());
    return out;
  }
  if (b.size() == 33 && b[0] == 1) {
    out.form = BindingParty::Form::Versioned;
    std::copy(b.begin() + 1, b.end(), out.party.begin());
    return out;
  }
  return std::nullopt;
}

std::optional<BindingParty> load_binding_party(const std::shared_ptr<yelb::DeviceVault>& vault) {
  if (!vault) return std::nullopt;
  return read_binding_party(*vault);
}

base::Bytes binding_marker(std::span<const std::uint8_t, 32> handle_hash) {
  const base::Secret<32> proof = primitives::blake3_derive_key(kDeviceBindingProofContext, handle_hash);
  base::Bytes out{1};
  out.insert(out.end(), proof.span().begin(), proof.span().end());
  return out;
}

namespace {

// The one comparison: the bare form against the party id, the versioned one
// against the handle proof's binding proof.
bool names_other(const BindingParty& binding, std::span<const std::uint8_t, 32> handle_proof,
                 std::span<const std::uint8_t, 32> party_id) {
  if (binding.form == BindingParty::Form::Bare) return !std::ranges::equal(binding.party, party_id);
  const base::Secret<32> proof = primitives::blake3_derive_key(kDeviceBindingProofContext, handle_proof);
  return !std::ranges::equal(binding.party, proof.span());
}

}  // namespace

bool binding_names_other(const BindingParty& binding, std::span<const std::uint8_t, 32> party_seed,
                         std::span<const std::uint8_t, 32> handle_hash) {
  return names_other(binding, handle_hash, primitives::Ed25519KeyPair::from_seed(party_seed).public_key());
}

bool device_binding_proof(const std::shared_ptr<yelb::DeviceVault>& vault, std::span<const std::uint8_t, 32> handle_proof,
                          std::span<const std::uint8_t, 32> party_id) {
  const std::optional<BindingParty> binding = load_binding_party(vault);
  return binding && names_other(*binding, handle_proof, party_id);
}

void clear_device_binding(const std::shared_ptr<yelb::DeviceVault>& vault) {
  if (vault) (void)vault->delete_device(kBindingPartyEntry);
}

}  // namespace qorvat::network
