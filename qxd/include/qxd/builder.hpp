#pragma once
// QxdBuilder: assembles one document from sections: the magic, the header with
// its table of contents, the section bodies, then the provenance hash and (for
// unsigned documents) the rolling hash filled into their slots.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "qxd/section.hpp"
#include "qxd/value.hpp"

namespace qxd {

class QxdBuilder {
 public:
  // Version 9, backward compatibility 9, no signer, creation time now.
  QxdBuilder();

  // The header's `e` value; nullopt writes none.
  QxdBuilder& with_creation_time(std::optional<QxdType> time);
  QxdBuilder& add_section(QxdSection section);

  // The document's bytes, or an error text.
  std::expected<base::Bytes, std::string> build() &&;

 private:
  std::optional<QxdType> creation_time_;
  std::uint64_t version_ = 9;
  std::uint64_t backward_compat_ = 9;
  std::vector<QxdSection> sections_;
  bool add_rolling_hash_ = true;
};

}  // namespace qxd
