#include "qorvat/network/binding_party.hpp"

#include <algorithm>


namespace qorvat::network {

std::optional<BindingParty> read_binding_party(yelb::DeviceVault& vault) {
  auto stored = vault.get_device("binding/party");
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

}  // namespace qorvat::network
