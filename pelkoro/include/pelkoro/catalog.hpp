#pragma once
// The store's copies of table catalogs: each catalog the store read or wrote,
// kept in memory beside the vault so that a write group decodes nothing and
// tells in constant time whether a key is listed.

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/bytes.hpp"
#include "pelkoro/row.hpp"

namespace pelkoro {

class CatalogCopy {
 public:
  explicit CatalogCopy(std::vector<PkValue> keys);

  const std::vector<PkValue>& keys() const { return keys_; }
  // The catalog record of the keys (encode_catalog's bytes), made from values
  // encoded as keys were added: the cost of a write grows with what changed,
  // besides the record's hash and copy.
  base::Bytes record() const;
  // Listed: an entry of the same kind and value.
  bool lists(const PkValue& pk) const;
  // Appends the key when it is not listed; true when it did.
  bool add(const PkValue& pk);
  // Removes the key's first entry; true when there was one.
  bool remove(const PkValue& pk);

 private:
  static std::string tagged(const PkValue& pk);

  std::vector<PkValue> keys_;
  std::unordered_multiset<std::string> listed_;
  base::Bytes values_;  // the "pk" field's values, encoded
};

}  // namespace pelkoro
