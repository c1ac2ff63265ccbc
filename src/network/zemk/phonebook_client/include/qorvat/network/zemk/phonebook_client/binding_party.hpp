#pragma once
// The party this device is bound to, as the device vault keeps it under the
// device-scope entry "binding/party": 33 bytes (1, then the party) or the bare
// 32 bytes of the older form. The versioned form holds the binding proof of the
// identity's handle hash; the bare one the identity's party key.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "base/bytes.hpp"
#include "yelb/device_vault.hpp"

namespace qorvat::network {

inline constexpr std::string_view kBindingPartyEntry = "binding/party";
inline constexpr std::string_view kDeviceBindingProofContext = "qorvat.device_binding.proof.v1";

struct BindingParty {
  enum class Form : std::uint8_t { Versioned, Bare };
  Form form = Form::Versioned;
  std::array<std::uint8_t, 32> party{};
  friend bool operator==(const BindingParty&, const BindingParty&) = default;
};

// Nothing when the entry is missing, cannot be read or has any other content.
std::optional<BindingParty> read_binding_party(yelb::DeviceVault& vault);
// The same from the device vault (the services value's); nothing without one.
std::optional<BindingParty> load_binding_party(const std::shared_ptr<yelb::DeviceVault>& vault);

// The versioned marker of the identity with this handle hash: 1, then the
// BLAKE3 key derivation of the handle hash under the binding-proof context.
base::Bytes binding_marker(std::span<const std::uint8_t, 32> handle_hash);

// Whether `binding` names another identity than the one of `party_seed` and
// `handle_hash`: the bare form is compared with the Ed25519 key of the party
// seed, the versioned one with the handle hash's binding proof.
bool binding_names_other(const BindingParty& binding, std::span<const std::uint8_t, 32> party_seed,
                         std::span<const std::uint8_t, 32> handle_hash);

// Whether this device is branded to an identity other than the one with
// `handle_proof` and `party_id`: the versioned form against the handle proof's
// binding proof, the bare form against the party id itself. No brand (or no
// vault) is never another identity's.
bool device_binding_proof(const std::shared_ptr<yelb::DeviceVault>& vault, std::span<const std::uint8_t, 32> handle_proof,
                          std::span<const std::uint8_t, 32> party_id);

// Removes the brand; no vault or a failed delete is ignored.
void clear_device_binding(const std::shared_ptr<yelb::DeviceVault>& vault);

}  // namespace qorvat::network
