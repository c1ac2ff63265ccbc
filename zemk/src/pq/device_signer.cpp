/*
 * Wraps a device's signing keys behind one signer that holds either the full key set or a lone
 * Ed25519 pair. The factories fill exactly one of the two pointers, and the methods choose their
 * path by testing full_. Signatures come out as a SignatureList, which to_eggs turns into the egg
 * form. effective_device_keys picks between an installed signer and a bare key.
 */
#include "zemk/device_signer.hpp"

#include <algorithm>

#include "base/fatal.hpp"

namespace zemk {

DeviceSigner DeviceSigner::full(std::shared_ptr<const zemk::DeviceKeys> keys) {
  base::ensure(keys != nullptr, "a full device signer needs its key set");
  return DeviceSigner(std::move(keys), nullptr);
}

DeviceSigner DeviceSigner::full(zemk::DeviceKeys keys) {
  return full(std::make_shared<const zemk::DeviceKeys>(std::move(keys)));
}

DeviceSigner DeviceSigner::ed25519_only(const primitives::Ed25519KeyPair& key) {
  return DeviceSigner(nullptr, std::make_shared<const primitives::Ed25519KeyPair>(key));
}

const primitives::Ed25519KeyPair& DeviceSigner::ed25519() const {
  // alone_ is dereferenced without a test, which relies on the factories setting it whenever full_
  // is null.
  return full_ ? full_->ed25519 : *alone_;
}

std::optional<KeyBundle> DeviceSigner::key_bundle() const {
  if (!full_) return std::nullopt;
  return zemk::device_key_bundle(*full_);
}

SignatureList DeviceSigner::sign(base::ByteView message, SchemeSet schemes) const {
  if (full_) return zemk::sign_with_device_keys(*full_, message, schemes);
  // `schemes` has no effect here: a lone key answers a request for several schemes with one
  // Ed25519 signature, so callers must look at what came back.
  const auto sig = alone_->sign(message);
  return {SchemeSignature{base::Bytes(sig.begin(), sig.end()), kSchemeEd25519}};
}

std::vector<qxd::KeyBundleEntry> DeviceSigner::device_key_bundle() const {
  base::ensure(full_ != nullptr, "an Ed25519-only signer has no key bundle");
  std::vector<qxd::KeyBundleEntry> out;
  const KeyBundle bundle = zemk::device_key_bundle(*full_);
  for (const SchemeEntry& e : bundle.entries()) out.push_back({e.scheme, e.bytes});
  return out;
}

qxd::EggList DeviceSigner::sign_ed25519_egg(base::ByteView message) const {
  return to_eggs(sign(message, scheme_bit(kSchemeEd25519)));
}

qxd::EggList DeviceSigner::sign_with_device_keys(base::ByteView message, std::uint16_t mask) const {
  return to_eggs(sign(message, mask));
}

qxd::EggList to_eggs(const SignatureList& signatures) {
  qxd::EggList eggs;
  eggs.reserve(signatures.size());
  for (const SchemeSignature& s : signatures) eggs.push_back(qxd::Egg{s.scheme, s.signature});
  return eggs;
}

const DeviceSigner* installed_device_signer(const qxd::DeviceKeys* installed) {
  // The cast gives null both for a null pointer and for an installed object of another type.
  return dynamic_cast<const DeviceSigner*>(installed);
}

DeviceSigner effective_device_keys(const primitives::Ed25519KeyPair& key, const qxd::DeviceKeys* installed) {
  if (const DeviceSigner* slot = installed_device_signer(installed)) {
    const auto own = slot->ed25519_public_key();
    // The installed signer is used only if its Ed25519 public key equals that of `key`. Otherwise
    // the result signs with `key` alone, never with another device's keys.
    if (std::ranges::equal(own, key.public_key())) return *slot;
  }
  return DeviceSigner::ed25519_only(key);
}

}  // namespace zemk
