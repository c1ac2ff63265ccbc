#pragma once
// Orb documents for tests: a small header written by hand around any body, so a
// case can put whatever bytes it needs where the image section starts.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "qxd/header.hpp"
#include "qxd/payloads.hpp"
#include "qxd/section.hpp"
#include "qxd/value.hpp"

namespace qorvat::ui::testing {

// A byte tensor of the given shape; element i holds i mod 251.
inline qxd::QxdType byte_tensor(qxd::Shape64 shape) {
  std::vector<std::uint8_t> data(static_cast<std::size_t>(qxd::checked_element_count(shape).value()));
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i % 251);
  return qxd::QxdType::tensor(qxd::Tensor(std::move(shape), qxd::ElementList(std::move(data))));
}

// "[" fields "]".
inline base::Bytes section_body(const std::vector<qxd::QxdField>& fields) {
  base::Bytes out = {'['};
  for (const qxd::QxdField& f : fields) f.encode_into(out);
  out.push_back(']');
  return out;
}

// A document whose table of contents holds one entry `name` with `count`
// fields, pointing just past the header, where `body` follows. Hashes are zero
// (the decoder does not check them).
inline base::Bytes orb_document(std::string_view name, std::uint64_t count, base::ByteView body) {
  base::Bytes header;
  std::uint64_t header_length = 0;
  for (int pass = 0; pass < 4; ++pass) {
    header.assign(std::begin(qxd::qxd_magic), std::end(qxd::qxd_magic));
    qxd::QxdType::z(9).encode_into(header);
    qxd::QxdType::y(9).encode_into(header);
    qxd::QxdType::b(header_length).encode_into(header);
    qxd::QxdType::bytes(qxd::Kind::hp, base::Bytes(32, 0)).encode_into(header);
    qxd::QxdType::n(1).encode_into(header);
    qxd::QxdField{std::string(name),
                  {qxd::QxdType::o(header_length), qxd::QxdType::b(body.size()), qxd::QxdType::n(count)}}
        .encode_into(header);
    header.push_back('>');
    if (header.size() == header_length) break;
    header_length = header.size();
  }
  header.insert(header.end(), body.begin(), body.end());
  return header;
}

// An orb document holding one "data" field with `value`.
inline base::Bytes orb_document_of(qxd::QxdType value) {
  return orb_document("image", 1, section_body({qxd::QxdField{"data", {std::move(value)}}}));
}

}  // namespace qorvat::ui::testing
