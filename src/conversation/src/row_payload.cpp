/*
 * Gives the bytes that stand for a row's payload: its control value if it has one, else its file,
 * else its text. A control value is first split into optional parts chosen by its tag, then
 * written as four header bytes and those parts in order. Row merging compares and orders rows by
 * these bytes, so a changed encoding changes both.
 */
#include "qorvat/conversation/row_payload.hpp"

namespace qorvat::conversation {
namespace {

base::Bytes le64(std::uint64_t v) {
  base::ByteWriter w;
  w.u64_le(v);
  return w.take();
}

base::Bytes le32(std::uint32_t v) {
  base::ByteWriter w;
  w.u32_le(v);
  return w.take();
}

template <std::size_t N>
base::Bytes copy(const std::array<std::uint8_t, N>& a) {
  return base::Bytes(a.begin(), a.end());
}

}  // namespace

PkParts pk_value_from(const ControlValue& v) {
  PkParts p;
  auto& f = p.parts;  // f[0] is F1 ... f[6] is F7
  p.tag_byte = static_cast<std::uint8_t>(v.tag + 1);
  switch (v.tag) {
    case 0: break;
    case 1: f[0] = le64(v.ts); break;
    case 2:
      p.sub_byte = static_cast<std::uint8_t>(v.sub_kind + 1);
      f[1] = copy(v.id);
      if (v.sub_kind <= 1) {
        f[2] = copy(v.nonce);
        if (v.dev) f[3] = copy(*v.dev);
      }
      break;
    case 3:
      if (v.sub_kind <= 1) {
        p.sub_byte = static_cast<std::uint8_t>(v.sub_kind + 1);
        f[2] = copy(v.nonce);
        f[4] = le64(v.num);
        f[5] = le32(v.ctl_tag);
        if (v.sub_kind == 0) f[6] = base::Bytes{v.set};
      } else {
        // Sub kinds from 2 up all encode as 3, so they differ only by ctl_tag.
        p.sub_byte = 3;
        f[5] = le32(v.ctl_tag);
      }
      break;
    default: p.sub_byte = static_cast<std::uint8_t>(v.sub_kind + 1); break;
  }
  return p;
}

void append_opt_bytes(base::Bytes& out, const std::optional<base::Bytes>& part) {
  // Absent is the single byte 00, while an empty part is 01 and a zero length, so the two never
  // encode alike. A four-byte part becomes 01 04 00 00 00 and its bytes.
  if (!part) {
    out.push_back(0x00);
    return;
  }
  out.push_back(0x01);
  const auto n = static_cast<std::uint32_t>(part->size());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
  out.insert(out.end(), part->begin(), part->end());
}

base::Bytes encode_pk_value(const ControlValue& value) {
  PkParts p = pk_value_from(value);
  base::Bytes out = {0xFF, 0x01, p.tag_byte, p.sub_byte};
  for (const auto& part : p.parts) append_opt_bytes(out, part);
  return out;
}

base::Bytes row_payload_bytes(const MessageRow& row) {
  if (row.control) return encode_pk_value(*row.control);
  if (row.file) return encode_hashed_blob_payload(*row.file);
  return base::Bytes(row.content.begin(), row.content.end());
}

}  // namespace qorvat::conversation
