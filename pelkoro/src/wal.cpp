/*
 * Turns one write group into a log record and back. The encoder spreads the ops over four parallel
 * lists, kind, key, op and val, where index i in each describes op i, and adds the sequence number
 * and the superroot bytes. The decoder finds the lists by name, rebuilds the ops in the same order
 * and reports the first thing it can't accept as a corrupt TableError. It doesn't read the
 * sequence number back, so a record without one still decodes.
 */
#include "pelkoro/wal.hpp"

#include "base/fatal.hpp"
#include "base/format.hpp"
#include "pelkoro/record.hpp"
#include "qxd/reader.hpp"

namespace pelkoro {

using qxd::Kind;
using qxd::QxdType;

std::string wal_name(std::uint64_t seq) { return base::format("wal/{}", seq); }

base::Bytes encode_wal_record(std::uint64_t seq, const std::vector<WalOp>& ops, base::ByteView superroot) {
  std::vector<QxdType> kinds, keys, op_codes, vals;
  for (const auto& op : ops) {
    if (const auto* name = std::get_if<std::string>(&op.target)) {
      kinds.push_back(QxdType::u3(0));
      keys.push_back(byte_string_value(base::as_bytes(*name)));
    } else {
      kinds.push_back(QxdType::u3(1));
      keys.push_back(byte_string_value(std::get<Address>(op.target)));
    }
    op_codes.push_back(QxdType::u3(op.value ? 1 : 0));
    // A delete pushes an empty value too, which keeps the four lists equally long. An empty put
    // looks the same here, so the op code alone tells the two apart.
    vals.push_back(byte_string_value(op.value ? base::ByteView(*op.value) : base::ByteView()));
  }
  qxd::QxdSection section{"wal"};
  section.add_value("seq", QxdType::u6(seq));
  section.add_field("kind", std::move(kinds));
  section.add_field("key", std::move(keys));
  section.add_field("op", std::move(op_codes));
  section.add_field("val", std::move(vals));
  section.add_value("superroot", byte_string_value(superroot));
  qxd::QxdBuilder builder;
  builder.add_section(std::move(section));
  auto built = std::move(builder).build();
  // The return type has no room for an error, so a failed build goes to base::fatal.
  if (!built) base::fatal(base::format("wal encode: {}", built.error()));
  return std::move(*built);
}

std::expected<WalRecord, TableError> decode_wal_record(base::ByteView bytes) {
  auto section = parse_record(bytes);
  if (!section) return std::unexpected(TableError::corrupt(section.error()));
  const std::vector<QxdType>* lists[4];
  const char* names[4] = {"kind", "key", "op", "val"};
  for (int i = 0; i < 4; ++i) {
    lists[i] = first_field(*section, names[i]);
    if (!lists[i]) return std::unexpected(TableError::corrupt(base::format("wal missing field {}", names[i])));
  }
  const auto& kinds = *lists[0];
  const auto& keys = *lists[1];
  const auto& ops = *lists[2];
  const auto& vals = *lists[3];
  // The loop below indexes all four lists by the length of kinds, so unequal lengths must be
  // refused first.
  if (kinds.size() != keys.size() || keys.size() != ops.size() || ops.size() != vals.size()) {
    return std::unexpected(TableError::corrupt("wal kind/key/op/val arrays misaligned"));
  }
  WalRecord record;
  record.ops.reserve(kinds.size());
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    const auto* key = byte_string_of(keys[i]);
    if (!key) return std::unexpected(TableError::corrupt("wal key not opaque bytes"));
    const auto kind = kinds[i].kind() == Kind::u3 ? kinds[i].as_u64() : std::nullopt;
    if (!kind || *kind > 1) return std::unexpected(TableError::corrupt("wal target kind unknown"));
    WalOp op;
    if (*kind == 1) {
      // The copy goes by the key's own size, so the length has to be settled before it fills the
      // fixed-size address.
      if (key->size() != 32) return std::unexpected(TableError::corrupt("wal address not 32 bytes"));
      Address a;
      std::copy(key->begin(), key->end(), a.begin());
      op.target = a;
    } else {
      std::string name(key->begin(), key->end());
      if (!qxd::is_valid_utf8(name)) return std::unexpected(TableError::corrupt("wal string key not utf8"));
      op.target = std::move(name);
    }
    // An op code is a u3 number: 1 puts the value, 0 deletes; anything else is corrupt.
    const std::uint64_t code = ops[i].kind() == Kind::u3 ? ops[i].as_u64().value_or(2) : 2;
    const auto* val = byte_string_of(vals[i]);
    // Code 1 needs a byte string in val. Code 0 ignores val, so a delete carrying u6(9) still
    // decodes.
    if (code == 1 && val) {
      op.value = base::Bytes(val->begin(), val->end());
    } else if (code != 0) {
      return std::unexpected(TableError::corrupt("wal op/val type mismatch"));
    }
    record.ops.push_back(std::move(op));
  }
  const auto* superroot = first_field(*section, "superroot");
  // A missing field, an empty list and a first value of another type all end as null.
  const auto* sr = superroot && !superroot->empty() ? byte_string_of((*superroot)[0]) : nullptr;
  if (!sr) return std::unexpected(TableError::corrupt("wal missing superroot"));
  record.superroot.assign(sr->begin(), sr->end());
  return record;
}

}  // namespace pelkoro
