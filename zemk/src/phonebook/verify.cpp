// Signature checks of single records and of a whole device directory.
#include <algorithm>

#include "base/bytes.hpp"
#include "qxd/egg_list.hpp"
#include "record_bytes.hpp"
#include "zemk/device_keys.hpp"
#include "zemk/phonebook.hpp"

namespace zemk {
namespace {

namespace f = record_field;

// Splits the blob into exactly `count` egg lists; nothing when it does not.
std::optional<std::vector<qxd::EggList>> split_eggs_blob(base::ByteView blob, std::size_t count) {
  base::ByteReader r(blob);
  std::vector<qxd::EggList> lists;
  lists.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto length = r.u16_le();
    if (!length) return std::nullopt;
    const auto bytes = r.take(*length);
    if (!bytes) return std::nullopt;
    if (bytes->empty()) {
      lists.emplace_back();
      continue;
    }
    auto list = qxd::parse_egg_list(*bytes);
    if (!list) return std::nullopt;
    lists.push_back(std::move(*list));
  }
  if (!r.at_end()) return std::nullopt;
  return lists;
}

bool same_key(base::ByteView a, KeyView32 b) { return std::equal(a.begin(), a.end(), b.begin()); }

}  // namespace

base::Bytes encode_eggs_blob(std::span<const base::Bytes> egg_lists) {
  base::ByteWriter w;
  for (const base::Bytes& list : egg_lists) {
    w.u16_le(static_cast<std::uint16_t>(list.size())).bytes(list);
  }
  return w.take();
}

bool verify_phonebook_signature(const PhonebookRecord& record, base::ByteView eggs_blob,
                                std::size_t signer_index, std::size_t signer_count,
                                KeyView32 signer, base::ByteView message) {
  if (eggs_blob.size() > kMaxEggsBlobSize) return false;
  Digest32 stored{};  // kinds without a digest compare against zeros
  if (const auto at = eggs_digest_offset(record)) {
    std::copy_n(record.begin() + static_cast<std::ptrdiff_t>(*at), 32, stored.begin());
  }
  if (phonebook_eggs_digest(eggs_blob) != stored) return false;
  const auto lists = split_eggs_blob(eggs_blob, signer_count);
  if (!lists || signer_index >= lists->size()) return false;
  const qxd::EggList& eggs = (*lists)[signer_index];
  if (eggs.empty()) return false;
  // A record carries only the signer's Ed25519 key, so only Ed25519 eggs can hold.
  return std::all_of(eggs.begin(), eggs.end(), [&](const qxd::Egg& egg) {
    return egg.scheme == kSchemeEd25519 &&
           verify_scheme_signature(kSchemeEd25519, signer, message, egg.signature);
  });
}

bool verify_address_record(const PhonebookRecord& record, base::ByteView eggs_blob) {
  if (record[0] != kRecordAddress) return false;
  return verify_phonebook_signature(record, eggs_blob, 0, 1,
                                    record_key(record, f::kAddressDevice),
                                    phonebook_address_message(record));
}

const base::Bytes* phonebook_lookup(const EggsMap& eggs, const PhonebookRecord& record) {
  const auto at = eggs_digest_offset(record);
  if (!at) return nullptr;
  Digest32 digest;
  std::copy_n(record.begin() + static_cast<std::ptrdiff_t>(*at), 32, digest.begin());
  const auto it = eggs.find(digest);
  return it == eggs.end() ? nullptr : &it->second;
}

bool verify_phonebook_record(const PhonebookDirectory& directory, KeyView32 expected_identity) {
  if (!directory.head) return directory.pointers.empty();
  const PhonebookRecord& head = *directory.head;
  const base::Bytes* head_eggs = phonebook_lookup(directory.eggs, head);
  if (!head_eggs || head[0] != kRecordIdentity) return false;
  if (!verify_phonebook_signature(head, *head_eggs, 0, 2, record_key(head, f::kCountSigner),
                                  phonebook_count_message(head))) {
    return false;
  }
  const auto departing = record_bytes(head, f::kDepartingKey, 32);
  const bool has_departing =
      std::any_of(departing.begin(), departing.end(), [](std::uint8_t b) { return b != 0; });
  if (has_departing &&
      !verify_phonebook_signature(head, *head_eggs, 1, 2, record_key(head, f::kDepartingKey),
                                  phonebook_depart_message(head))) {
    return false;
  }
  if (!same_key(record_bytes(head, f::kIdentityKey, 32), expected_identity)) return false;
  if (base::load_u32_le(head.data() + f::kDeviceCount) != directory.pointers.size()) return false;

  for (std::size_t p = 0; p < directory.pointers.size(); ++p) {
    const PhonebookRecord& pointer = directory.pointers[p];
    const base::Bytes* eggs = phonebook_lookup(directory.eggs, pointer);
    if (!eggs || pointer[0] != kRecordPointer) return false;
    if (!verify_phonebook_signature(pointer, *eggs, 0, 1, record_key(pointer, f::kPlaceSigner),
                                    phonebook_place_message(pointer))) {
      return false;
    }
    if (!same_key(record_bytes(pointer, f::kIdentityKey, 32), expected_identity)) return false;
    if (base::load_u32_le(pointer.data() + f::kPosition) != p) return false;
  }
  return true;
}

}  // namespace zemk
