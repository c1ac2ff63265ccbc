/*
 * Keeps one key list in three forms that must change together: the ordered keys, a multiset of
 * tagged strings for lookup, and the encoded values a record is built from.
 */
#include "pelkoro/catalog.hpp"

#include <algorithm>

#include "pelkoro/record.hpp"

namespace pelkoro {

CatalogCopy::CatalogCopy(std::vector<PkValue> keys) : keys_(std::move(keys)) {
  listed_.reserve(keys_.size());
  for (const PkValue& pk : keys_) {
    listed_.insert(tagged(pk));
    append_catalog_value(values_, pk);
  }
}

base::Bytes CatalogCopy::record() const { return encode_catalog_values(values_); }

// The leading kind byte keeps Text "A" (01 41) apart from Bytes 41 (02 41).
std::string CatalogCopy::tagged(const PkValue& pk) {
  const base::Bytes bytes = pk_key_bytes(pk);
  std::string out(1, static_cast<char>(pk.index()));
  out.append(bytes.begin(), bytes.end());
  return out;
}

bool CatalogCopy::lists(const PkValue& pk) const { return listed_.contains(tagged(pk)); }

bool CatalogCopy::add(const PkValue& pk) {
  std::string tag = tagged(pk);
  if (listed_.contains(tag)) return false;
  listed_.insert(std::move(tag));
  keys_.push_back(pk);
  append_catalog_value(values_, pk);
  return true;
}

bool CatalogCopy::remove(const PkValue& pk) {
  auto it = listed_.find(tagged(pk));
  if (it == listed_.end()) return false;
  // Erases a single instance, because a decoded catalog may repeat a key and its later entries
  // stay listed.
  listed_.erase(it);
  keys_.erase(std::find(keys_.begin(), keys_.end(), pk));
  // No offsets of the encoded values are kept, so they are encoded again from the remaining keys.
  values_.clear();
  for (const PkValue& k : keys_) append_catalog_value(values_, k);
  return true;
}

}  // namespace pelkoro
