/*
 * Turns the inputs two parties share into a fixed sequence of BLAKE3 hashes, the eggs. Device keys
 * and handle hashes are first put in byte order, so both sides get the same list whichever of them
 * is called a. Each value is hashed under its own label, and the place of an egg in the result
 * follows from the order of the statements and of the algorithm table.
 */
#include "qorvat/types/clutch_eggs.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "primitives/blake3.hpp"

namespace qorvat::types {

namespace {

// The twelve algorithms in egg order: the label's stem and the key of one side.
struct Algorithm {
  std::string_view low_label;
  std::string_view high_label;
  // A plain function pointer: the lambdas in the table capture nothing, so they convert to it and
  // the table can be constexpr.
  base::ByteView (*key)(const ClutchPublicKeyViews&);
};

// Row order is part of the result. Row r fills places 5 + 2r and 6 + 2r, so low_x25519 is at 5 and
// high_hqc256, in row 11, at 28. Moving a row moves its eggs, and a new row needs two more places
// in ClutchEggs.
constexpr Algorithm kAlgorithms[] = {
    {"low_x25519", "high_x25519", [](const ClutchPublicKeyViews& k) { return base::ByteView(k.x25519); }},
    {"low_p384", "high_p384", [](const ClutchPublicKeyViews& k) { return k.p384; }},
    {"low_secp256k1", "high_secp256k1", [](const ClutchPublicKeyViews& k) { return k.secp256k1; }},
    {"low_p256", "high_p256", [](const ClutchPublicKeyViews& k) { return k.p256; }},
    {"low_p521", "high_p521", [](const ClutchPublicKeyViews& k) { return k.p521; }},
    {"low_frodo976", "high_frodo976", [](const ClutchPublicKeyViews& k) { return k.frodo976; }},
    {"low_frodo1344", "high_frodo1344", [](const ClutchPublicKeyViews& k) { return k.frodo1344; }},
    {"low_ntru701", "high_ntru701", [](const ClutchPublicKeyViews& k) { return k.ntru701; }},
    {"low_sntrup761", "high_sntrup761", [](const ClutchPublicKeyViews& k) { return k.sntrup761; }},
    {"low_mlkem1024", "high_mlkem1024", [](const ClutchPublicKeyViews& k) { return k.mlkem1024; }},
    {"low_mceliece460896", "high_mceliece460896", [](const ClutchPublicKeyViews& k) { return k.mceliece460896; }},
    {"low_hqc256", "high_hqc256", [](const ClutchPublicKeyViews& k) { return k.hqc256; }},
};

// Tag, label and value go in as one stream. Changing the tag, a label or their order changes the
// hash, and two peers would no longer agree.
Id32 egg(std::string_view label, base::ByteView value) {
  primitives::Blake3 h;
  h.update(kClutchEggTag);
  h.update(base::ByteView(reinterpret_cast<const std::uint8_t*>(label.data()), label.size()));
  h.update(value);
  return h.finalize();
}

// The pair as (lower, higher), compared as unsigned bytes, first byte most significant.
std::pair<const Id32&, const Id32&> ordered(const Id32& a, const Id32& b) {
  // The pair holds references to the arguments, so they must outlive it. Equal values come back in
  // the order given.
  if (b < a) return {b, a};
  return {a, b};
}

}  // namespace

ClutchEggs build_clutch_eggs(const Id32& device_a, const Id32& device_b, const Id32& handle_hash_a,
                             const Id32& handle_hash_b, std::span<const std::uint8_t, 32> friendship_secret,
                             const ClutchKeyMaterial& material) {
  ClutchEggs out;
  std::size_t i = 0;
  const auto [low_device, high_device] = ordered(device_a, device_b);
  out[i++] = egg("low_device_pubkey", low_device);
  out[i++] = egg("high_device_pubkey", high_device);
  // Handles are ordered on their own, apart from the devices, so the low handle and the low device
  // may belong to different parties.
  const auto [low_handle, high_handle] = ordered(handle_hash_a, handle_hash_b);
  out[i++] = egg("low_handle_hash", low_handle);
  out[i++] = egg("high_handle_hash", high_handle);
  out[i++] = egg("friendship_secret", friendship_secret);
  // The low and high sides are taken as the caller assigned them; nothing here orders them, so
  // both parties must assign them alike.
  for (const Algorithm& a : kAlgorithms) {
    out[i++] = egg(a.low_label, a.key(material.low));
    out[i++] = egg(a.high_label, a.key(material.high));
  }
  return out;
}

}  // namespace qorvat::types
