#pragma once
// The party this device is bound to, as the device vault keeps it under the
// device-scope entry "binding/party": 33 bytes (1, then the party) or the bare
// 32 bytes of the older form.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "yelb/device_vault.hpp"

namespace qorvat::network {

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

}  // namespace qorvat::network
