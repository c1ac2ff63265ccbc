#pragma once
// Image documents for the spectral and colour-profile tests: field lists edited by
// name, written with the builder or behind a table of contents made by hand.

#include <string>
#include <utility>
#include <vector>

#include "base/bytes.hpp"
#include "qxd/builder.hpp"
#include "qxd/header.hpp"
#include "qxd/payloads.hpp"
#include "qxd/section.hpp"
#include "qxd/value.hpp"

namespace qxd::testing {

using NamedValues = std::vector<std::pair<std::string, QxdType>>;
using NamedSections = std::vector<std::pair<std::string, NamedValues>>;

// Replaces the value of the first field of the name, or adds the field.
inline NamedValues with(NamedValues fields, const std::string& name, QxdType v) {
  for (auto& [n, value] : fields) {
    if (n == name) {
      value = std::move(v);
      return fields;
    }
  }
  fields.emplace_back(name, std::move(v));
  return fields;
}

inline NamedValues without(NamedValues fields, const std::string& name) {
  std::erase_if(fields, [&](const auto& f) { return f.first == name; });
  return fields;
}

inline std::vector<QxdField> as_fields(const NamedValues& named) {
  std::vector<QxdField> out;
  for (const auto& [n, v] : named) out.push_back(QxdField{n, {v}});
  return out;
}

inline base::Bytes built_document(const NamedSections& sections) {
  QxdBuilder b = QxdBuilder::without_creation_time();
  for (const auto& [name, fields] : sections) {
    FieldPairs pairs;
    for (const auto& [n, v] : fields) pairs.emplace_back(n, v);
    b.add_section_fields(name, std::move(pairs));
  }
  return b.build().value();
}

inline QxdType f32s(std::vector<float> v) {
  const std::uint64_t n = v.size();
  return QxdType::tensor(Tensor({n}, std::move(v)));
}
inline QxdType u32s(std::vector<std::uint32_t> v) {
  const std::uint64_t n = v.size();
  return QxdType::tensor(Tensor({n}, std::move(v)));
}
inline QxdType hash_of_kind(Kind k, std::size_t n, std::uint8_t fill) { return QxdType::bytes(k, base::Bytes(n, fill)); }

// An entry of a table of contents made by hand: its offset counts from the end of
// the header (-1 is the header's closing ">").
struct HandEntry {
  std::string name;
  std::int64_t at = 0;
  std::uint64_t count = 0;
};

// Magic, z, y, b, an empty hp slot, the entries and ">", then `bodies`.
inline base::Bytes hand_document(const std::vector<HandEntry>& entries, const base::Bytes& bodies) {
  std::uint64_t header_length = 0;
  for (;;) {
    base::Bytes doc(std::begin(qxd_magic), std::end(qxd_magic));
    QxdType::z(qxd_format_version).encode_into(doc);
    QxdType::y(qxd_format_version).encode_into(doc);
    QxdType::b(header_length).encode_into(doc);
    append_hash_placeholder(doc, 'p');
    QxdType::n(entries.size()).encode_into(doc);
    for (const HandEntry& e : entries) {
      const auto offset = static_cast<std::uint64_t>(static_cast<std::int64_t>(header_length) + e.at);
      QxdField{e.name, {QxdType::o(offset), QxdType::b(0), QxdType::n(e.count)}}.encode_into(doc);
    }
    doc.push_back('>');
    if (doc.size() == header_length) {
      doc.insert(doc.end(), bodies.begin(), bodies.end());
      return doc;
    }
    header_length = doc.size();
  }
}

// "[" then the fields, then "]".
inline base::Bytes plain_body(const NamedValues& fields) {
  base::Bytes out{'['};
  for (const QxdField& f : as_fields(fields)) f.encode_into(out);
  out.push_back(']');
  return out;
}

}  // namespace qxd::testing
