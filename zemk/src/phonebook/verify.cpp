// Signature checks of single records and of a whole device directory.
#include <algorithm>
#include <functional>

#include "base/bytes.hpp"
#include "qxd/egg_list.hpp"
#include "record_bytes.hpp"
#include "zemk/device_keys.hpp"
#include "zemk/phonebook_devices.hpp"
#include "zemk/phonebook.hpp"

namespace zemk {
namespace {

namespace f = record_field;

// Splits the blob into exactly `count` egg lists; nothing when it does not.
std::optional<std::vector<qxd::EggList>> split_eggs_blob(base::ByteView blob, std::size_t count) {
  // Each list is a little-endian 16-bit length followed by that many bytes. For a count of 2, the
  // bytes 05 00, five list bytes and 00 00 give one parsed list and one empty one.
  base::ByteReader r(blob);
  std::vector<qxd::EggList> lists;
  lists.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto length = r.u16_le();
    if (!length) return std::nullopt;
    const auto bytes = r.take(*length);
    if (!bytes) return std::nullopt;
    if (bytes->empty()) {
      // An empty list keeps its place, so that later signers keep their index.
      lists.emplace_back();
      continue;
    }
    auto list = qxd::parse_egg_list(*bytes);
    if (!list) return std::nullopt;
    lists.push_back(std::move(*list));
  }
  // Leftover bytes mean more data than the expected signers account for, so the blob is refused.
  if (!r.at_end()) return std::nullopt;
  return lists;
}

// Compares as many bytes as `a` holds, so `a` must not be longer than 32 bytes.
bool same_key(base::ByteView a, KeyView32 b) { return std::equal(a.begin(), a.end(), b.begin()); }

}  // namespace

// Writes the layout that split_eggs_blob reads. The position in the span becomes the signer index,
// so a signer without signatures still needs an empty list.
base::Bytes encode_eggs_blob(std::span<const base::Bytes> egg_lists) {
  base::ByteWriter w;
  for (const base::Bytes& list : egg_lists) {
    w.u16_le(static_cast<std::uint16_t>(list.size())).bytes(list);
  }
  return w.take();
}

namespace {

// The eggs of list `signer_index` of a blob that carries the record's digest
// and splits into `signer_count` lists; nothing otherwise or when the list is empty.
std::optional<qxd::EggList> signer_eggs(const PhonebookRecord& record, base::ByteView eggs_blob,
                                        std::size_t signer_index, std::size_t signer_count) {
  // The size limit comes first, before the blob is hashed or parsed.
  if (eggs_blob.size() > kMaxEggsBlobSize) return std::nullopt;
  Digest32 stored{};  // kinds without a digest compare against zeros
  if (const auto at = eggs_digest_offset(record)) {
    std::copy_n(record.begin() + static_cast<std::ptrdiff_t>(*at), 32, stored.begin());
  }
  // Ties the blob to this record: signatures taken from another record's blob stop here, before
  // any parsing.
  if (phonebook_eggs_digest(eggs_blob) != stored) return std::nullopt;
  auto lists = split_eggs_blob(eggs_blob, signer_count);
  if (!lists || signer_index >= lists->size() || (*lists)[signer_index].empty()) return std::nullopt;
  return std::move((*lists)[signer_index]);
}

}  // namespace

bool verify_phonebook_signature(const PhonebookRecord& record, base::ByteView eggs_blob,
                                std::size_t signer_index, std::size_t signer_count,
                                KeyView32 signer, base::ByteView message) {
  const auto eggs = signer_eggs(record, eggs_blob, signer_index, signer_count);
  // An empty list has already become nothing in signer_eggs. That matters because all_of is true
  // for an empty range.
  if (!eggs) return false;
  // A record carries only the signer's Ed25519 key, so only Ed25519 eggs can hold.
  return std::all_of(eggs->begin(), eggs->end(), [&](const qxd::Egg& egg) {
    return egg.scheme == kSchemeEd25519 &&
           verify_scheme_signature(kSchemeEd25519, signer, message, egg.signature);
  });
}

// The form for a signer whose full key set is known: other schemes count too, and each egg must
// hold under that set.
bool verify_phonebook_signature(const PhonebookRecord& record, base::ByteView eggs_blob,
                                std::size_t signer_index, std::size_t signer_count,
                                KeyView32 signer, base::ByteView message, const KeyBundle& keys) {
  // The key set must belong to the signer named in the record, or another device's signatures
  // could pass for it.
  if (!same_key(keys.ed25519_key(), signer)) return false;
  const auto eggs = signer_eggs(record, eggs_blob, signer_index, signer_count);
  if (!eggs) return false;
  // Other schemes come on top of Ed25519 and do not replace it. Valid Ed25519 and second-scheme
  // eggs pass together, but the second scheme alone fails.
  const bool has_ed25519 = std::any_of(eggs->begin(), eggs->end(),
                                       [](const qxd::Egg& egg) { return egg.scheme == kSchemeEd25519; });
  return has_ed25519 &&
         std::all_of(eggs->begin(), eggs->end(), [&](const qxd::Egg& egg) { return verify_egg(keys, egg, message); });
}

// An address record is signed by the device it describes, as the only signer, so its blob must
// split into exactly one list.
bool verify_address_record(const PhonebookRecord& record, base::ByteView eggs_blob) {
  if (record[0] != kRecordAddress) return false;
  return verify_phonebook_signature(record, eggs_blob, 0, 1,
                                    record_key(record, f::kAddressDevice),
                                    phonebook_address_message(record));
}

// Finds the blob by the digest stored in the record. The result points into the map and lasts only
// as long as that entry; it is null for kinds without a digest and for an unlisted digest.
const base::Bytes* phonebook_lookup(const EggsMap& eggs, const PhonebookRecord& record) {
  const auto at = eggs_digest_offset(record);
  if (!at) return nullptr;
  Digest32 digest;
  std::copy_n(record.begin() + static_cast<std::ptrdiff_t>(*at), 32, digest.begin());
  const auto it = eggs.find(digest);
  return it == eggs.end() ? nullptr : &it->second;
}

namespace {

// Checks one signature of a directory record by `signer`: with the identity's
// devices, under the signer's key set (none: not a device, and it fails).
using SignatureCheck = std::function<bool(const PhonebookRecord& record, const base::Bytes& eggs,
                                          std::size_t index, std::size_t count, KeyView32 signer,
                                          base::ByteView message)>;

// Checks that each pointer is signed by the signer it names, belongs to the expected identity and
// stands at its own position. An empty list passes.
bool verify_pointers(const PhonebookDirectory& directory, KeyView32 expected_identity, const SignatureCheck& check) {
  for (std::size_t p = 0; p < directory.pointers.size(); ++p) {
    const PhonebookRecord& pointer = directory.pointers[p];
    const base::Bytes* eggs = phonebook_lookup(directory.eggs, pointer);
    // The lookup also succeeds for other kinds that store a digest, so the kind needs its own
    // test.
    if (!eggs || pointer[0] != kRecordPointer) return false;
    if (!check(pointer, *eggs, 0, 1, record_key(pointer, f::kPlaceSigner), phonebook_place_message(pointer))) {
      return false;
    }
    if (!same_key(record_bytes(pointer, f::kIdentityKey, 32), expected_identity)) return false;
    // The stored position must equal the index, which rules out gaps, repeats and reordering: 0,
    // 1, 2 passes, while 0, 2 and 0, 0 fail.
    if (base::load_u32_le(pointer.data() + f::kPosition) != p) return false;
  }
  return true;
}

// Needs a directory with a head, which the callers test first. The head is checked before the
// pointers, as it fixes how many there must be.
bool verify_directory(const PhonebookDirectory& directory, KeyView32 expected_identity, const SignatureCheck& check) {
  const PhonebookRecord& head = *directory.head;
  const base::Bytes* head_eggs = phonebook_lookup(directory.eggs, head);
  if (!head_eggs || head[0] != kRecordIdentity) return false;
  // The head's blob has two lists, the count signer's at index 0 and the departing device's at
  // index 1. The second must be there even when it is empty.
  if (!check(head, *head_eggs, 0, 2, record_key(head, f::kCountSigner), phonebook_count_message(head))) {
    return false;
  }
  const auto departing = record_bytes(head, f::kDepartingKey, 32);
  const bool has_departing =
      std::any_of(departing.begin(), departing.end(), [](std::uint8_t b) { return b != 0; });
  // The departing signature does not go through `check`: it is held to Ed25519 under the key in
  // the record, even when the caller supplies key sets.
  if (has_departing &&
      !verify_phonebook_signature(head, *head_eggs, 1, 2, record_key(head, f::kDepartingKey),
                                  phonebook_depart_message(head))) {
    return false;
  }
  if (!same_key(record_bytes(head, f::kIdentityKey, 32), expected_identity)) return false;
  // Together with the position test this makes the list complete: a count of 3 allows only
  // positions 0, 1 and 2.
  if (base::load_u32_le(head.data() + f::kDeviceCount) != directory.pointers.size()) return false;
  return verify_pointers(directory, expected_identity, check);
}

}  // namespace

// Checks signatures by the keys in the records alone, so only Ed25519 eggs pass. A directory
// without a head is accepted only if it has no pointers either.
bool verify_phonebook_record(const PhonebookDirectory& directory, KeyView32 expected_identity) {
  if (!directory.head) return directory.pointers.empty();
  return verify_directory(directory, expected_identity,
                          [](const PhonebookRecord& record, const base::Bytes& eggs, std::size_t index,
                             std::size_t count, KeyView32 signer, base::ByteView message) {
                            return verify_phonebook_signature(record, eggs, index, count, signer, message);
                          });
}

// Also requires that each signer passed to `check` is one of the identity's devices, and verifies
// under that device's key set.
bool verify_phonebook_directory(const PhonebookDirectory& directory, KeyView32 expected_identity,
                                const SignerKeySets& devices) {
  const SignatureCheck check = [&devices](const PhonebookRecord& record, const base::Bytes& eggs, std::size_t index,
                                          std::size_t count, KeyView32 signer, base::ByteView message) {
    // Without a lookup function, or for a signer it does not know, the key set is null and the
    // signature fails.
    const KeyBundle* keys = devices ? devices(signer) : nullptr;
    return keys != nullptr && verify_phonebook_signature(record, eggs, index, count, signer, message, *keys);
  };
  // Without a head there is no count to compare, so the pointers are checked on their own.
  if (!directory.head) return verify_pointers(directory, expected_identity, check);
  return verify_directory(directory, expected_identity, check);
}

}  // namespace zemk
