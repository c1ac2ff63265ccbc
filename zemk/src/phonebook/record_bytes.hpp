#pragma once
// Shared helpers over the fixed record layouts.

#include "zemk/phonebook.hpp"

namespace zemk {

inline base::ByteView record_bytes(const PhonebookRecord& r, std::size_t offset,
                                   std::size_t length) {
  return base::ByteView(r).subspan(offset, length);
}

inline KeyView32 record_key(const PhonebookRecord& r, std::size_t offset) {
  return KeyView32(r.data() + offset, 32);
}

// Where the record keeps its eggs digest; nothing for kinds without one.
inline std::optional<std::size_t> eggs_digest_offset(const PhonebookRecord& r) {
  switch (r[0]) {
    case kRecordIdentity:
    case kRecordPointer: return record_field::kDirectoryDigest;
    case kRecordAddress: return record_field::kAddressDigest;
    default: return std::nullopt;
  }
}

}  // namespace zemk
