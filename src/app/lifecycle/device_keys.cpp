#include "qorvat/app/lifecycle/device_keys.hpp"

#include "base/fatal.hpp"
#include "base/format.hpp"
#include "pemv/device_id.hpp"
#include "yelb/contexts.hpp"
#include "yelb/process_vault.hpp"
#include "zemk/device_keys.hpp"
#include "zemk/device_signer.hpp"

namespace qorvat::app {

DeviceKeyInputs DeviceKeyInputs::of_this_machine() {
  return {[]() -> std::optional<base::Bytes> { return pemv::read_device_id(); },
          [] { return yelb::process_install_secret(); }};
}

base::Secret<32> device_key_material(const DeviceKeyInputs& inputs) {
  std::optional<base::Bytes> fingerprint;
  if (inputs.fingerprint) fingerprint = inputs.fingerprint();
  if (!fingerprint) base::fatal("device-key derivation: machine fingerprint unavailable");
  if (!inputs.install_secret) base::fatal("device-key derivation: install secret unavailable: no source");
  auto secret = inputs.install_secret();
  if (!secret) {
    base::fatal(base::format("device-key derivation: install secret unavailable: {}", yelb::yelb_error_fmt(secret.error())));
  }
  return yelb::install_bound_key(yelb::kDeviceSigningTail, *fingerprint, *secret);
}

void ensure_device_keys(services::Services& services, const DeviceKeyInputs& inputs) {
  if (services.device_keys() != nullptr) return;
  const base::Secret<32> material = device_key_material(inputs);
  services.install_device_keys(zemk::DeviceSigner::full(zemk::derive_device_keys(material.span())));
}

}  // namespace qorvat::app
