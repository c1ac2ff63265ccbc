#pragma once
// Pairing words: the 23-word pairing phrase of a joining device, the two-word pseudonym
// and device name, and the keyed tags that pairing over NFC and BLE carry. Callers pass
// the identity's handle seed as the key material (and as the device name's second
// value). All outputs are deterministic.

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace zemk {

inline constexpr std::size_t kPairWordCount = 23;

using Bytes32View = std::span<const std::uint8_t, 32>;

// Exactly 23 capitalised words: the value XOR a key derived from `material`, as a
// base-3,177 number padded in front with "Work".
std::string pair_words(Bytes32View value, Bytes32View material);

// Two capitalised words chosen by a hash of the value (values A and B for the name).
std::string pseudonym_words(Bytes32View value);
std::string device_name_words(Bytes32View a, Bytes32View b);

std::array<std::uint8_t, 32> nfc_pair_tag(Bytes32View material, Bytes32View data,
                                          std::uint64_t number);
std::array<std::uint8_t, 16> ble_beacon_tag(Bytes32View material, Bytes32View data,
                                            std::uint64_t number);

}  // namespace zemk
