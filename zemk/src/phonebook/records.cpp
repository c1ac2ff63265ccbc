// Phonebook addresses, eggs digests and the signed messages of the three record kinds.
#include <algorithm>
#include <string_view>

#include "primitives/blake3.hpp"
#include "record_bytes.hpp"
#include "zemk/phonebook.hpp"

namespace zemk {
namespace {

namespace f = record_field;

// Joins the tag and the listed record ranges, in the order given and without separators. That is
// unambiguous because each caller passes fixed widths; reordering a list changes the signed bytes.
base::Bytes message(std::string_view tag, const PhonebookRecord& r,
                    std::initializer_list<std::pair<std::size_t, std::size_t>> ranges) {
  base::ByteWriter w;
  w.text(tag);
  for (const auto& [offset, length] : ranges) w.bytes(record_bytes(r, offset, length));
  return w.take();
}

}  // namespace

// Hashes the leading key bytes under a tag of the record's kind, so equal bytes in two kinds give
// different hashes. Unknown kinds give nothing.
std::optional<Digest32> phonebook_record_hash(const PhonebookRecord& record) {
  primitives::Blake3 h;
  switch (record[0]) {
    case kRecordIdentity:
      h.update(base::as_bytes("QORVAT_PB_IDENTITY_v1")).update(record_bytes(record, 1, 32));
      break;
    case kRecordPointer:
      // Takes bytes 1 to 36, four more than the other kinds.
      h.update(base::as_bytes("QORVAT_PB_POINTER_v1")).update(record_bytes(record, 1, 36));
      break;
    case kRecordAddress:
      h.update(base::as_bytes("QORVAT_PB_ADDRESS_v1")).update(record_bytes(record, 1, 32));
      break;
    default:
      return std::nullopt;
  }
  return h.finalize();
}

Digest32 phonebook_eggs_digest(base::ByteView eggs_blob) {
  Digest32 out;
  // Key derivation mode keeps this digest apart from a plain hash of the same blob.
  primitives::Blake3::derive_key("QORVAT_PB_EGGS_v1").update(eggs_blob).finalize(out);
  return out;
}

// The ranges add up to 76 bytes with widths 32, 4, 8 and 32, the same shape as in the place
// message, so only the tag tells the two apart.
base::Bytes phonebook_count_message(const PhonebookRecord& r) {
  return message("QORVAT_PB_COUNT_SIG_v2", r,
                 {{f::kIdentityKey, 32}, {f::kDeviceCount, 4}, {f::kIdentityStamp, 8},
                  {f::kDepartingKey, 32}});
}

// Signed by the departing key itself, as verify_directory checks.
base::Bytes phonebook_depart_message(const PhonebookRecord& r) {
  return message("QORVAT_PB_DEPART_SIG_v2", r,
                 {{f::kIdentityKey, 32}, {f::kDepartingKey, 32}, {f::kIdentityStamp, 8}});
}

// The stamp stands before the device key here.
base::Bytes phonebook_place_message(const PhonebookRecord& r) {
  return message("QORVAT_PB_PLACE_SIG_v2", r,
                 {{f::kIdentityKey, 32}, {f::kPosition, 4}, {f::kPointerStamp, 8},
                  {f::kPointerDevice, 32}});
}

// The owner's identity key stands before the device key here.
base::Bytes phonebook_address_message(const PhonebookRecord& r) {
  return message("QORVAT_PB_ADDR_SIG_v2", r,
                 {{f::kAddressOwner, 32}, {f::kAddressDevice, 32}, {f::kAddressIp, 16}, {f::kAddressPort, 2},
                  {f::kAddressLan, 16}, {f::kAddressStamp, 8}});
}

// Gives one key per record in input order, with duplicates kept, so that result i belongs to
// record i.
std::vector<Digest32> phonebook_record_keys(std::span<const PhonebookRecord> records) {
  std::vector<Digest32> keys;
  keys.reserve(records.size());
  for (const PhonebookRecord& r : records) {
    // The device key lies at a different offset in address records.
    const std::size_t at = r[0] == kRecordAddress ? f::kAddressDevice : f::kPointerDevice;
    Digest32 k;
    std::copy_n(r.begin() + static_cast<std::ptrdiff_t>(at), 32, k.begin());
    keys.push_back(k);
  }
  return keys;
}

}  // namespace zemk
