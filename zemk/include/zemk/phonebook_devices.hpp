#pragma once
// Phonebook checks for readers that know an identity's devices from its fleet
// chain: a signer counts only as one of those devices, and its signatures are
// checked under its whole key set.

#include <functional>
#include <map>

#include "zemk/fleet_fold.hpp"
#include "zemk/key_bundle.hpp"
#include "zemk/phonebook.hpp"

namespace zemk {

// The key set of each current member: the bundle it declared, else its Ed25519 key alone.
std::map<Key32, KeyBundle> fleet_member_key_sets(const FleetFold& fold);

// The key set of one of the identity's devices by its Ed25519 key; null for a
// key that is not a device of the identity.
using SignerKeySets = std::function<const KeyBundle*(KeyView32 signer)>;

// verify_phonebook_signature against the signer's whole key set: list
// `signer_index` holds an Ed25519 egg, every egg verifies under `keys` (eggs of
// other schemes under the set's key of that scheme) and the set's Ed25519 key
// is `signer`.
bool verify_phonebook_signature(const PhonebookRecord& record, base::ByteView eggs_blob,
                                std::size_t signer_index, std::size_t signer_count,
                                KeyView32 signer, base::ByteView message, const KeyBundle& keys);

// The check of verify_phonebook_record for readers that know the identity's
// devices: the count signer and every place signer must have a key set in
// `devices` and sign under it (the departing key signs with Ed25519). Without
// a head the pointers alone are checked (positions from 0), so a directory
// whose head was never written still names its devices.
bool verify_phonebook_directory(const PhonebookDirectory& directory, KeyView32 expected_identity,
                                const SignerKeySets& devices);

}  // namespace zemk
