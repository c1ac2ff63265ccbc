#include "qorvat/network/wire/sync_rows.hpp"

#include <algorithm>

#include "base/format.hpp"
#include "qorvat/network/wire/field_readers.hpp"
#include "qxd/orven_time.hpp"
#include "yelb/seal.hpp"

namespace qorvat::network::wire {

using qxd::Kind;
using qxd::QxdType;

namespace {

std::optional<Key32> hash32(const QxdType& v, Kind kind) {
  const base::Bytes* b = bytes_of_kinds(&v, {kind});
  if (!b || b->size() != 32) return std::nullopt;
  Key32 out;
  std::copy(b->begin(), b->end(), out.begin());
  return out;
}

SyncRow* row_of(std::vector<SyncRow>& rows, const Key32& key) {
  auto it = std::find_if(rows.begin(), rows.end(), [&](const SyncRow& r) { return r.token == key; });
  return it == rows.end() ? nullptr : &*it;
}

}  // namespace

std::expected<std::vector<SyncRow>, WireError> read_sync_rows(std::span<const qxd::QxdField> fields) {
  std::vector<SyncRow> rows;
  for (const auto& f : fields) {
    if (f.name != "sync") continue;
    SyncRow row;
    bool token = false, time = false;
    for (const QxdType& v : f.values) {
      if (auto h = hash32(v, Kind::hb)) row.token = *h, token = true;
      else if (auto* t = v.get_if<qxd::OrvenTime>(); t && t->e6_ticks()) row.time = *t->e6_ticks(), time = true;
      else if (auto s = hash32(v, Kind::hg)) row.second_hash = *s;
      else if (auto n = v.as_u64(); n && *n <= 0xFFFF'FFFFu) row.number = static_cast<std::uint32_t>(*n);
    }
    if (!token || !time) return std::unexpected(malformed("sync row missing token or timestamp"));
    rows.push_back(std::move(row));
  }
  for (const auto& f : fields) {
    if (f.name != "lhead") continue;
    std::optional<Key32> key, head;
    std::optional<std::int64_t> time;
    for (const QxdType& v : f.values) {
      if (auto h = hash32(v, Kind::hb)) (key ? head : key) = *h;
      else if (auto* t = v.get_if<qxd::OrvenTime>(); t && t->e6_ticks()) time = *t->e6_ticks();
    }
    if (!key || !head || !time) continue;
    if (SyncRow* row = row_of(rows, *key)) row->lane_heads.emplace_back(*head, *time);
  }
  for (const auto& f : fields) {
    if (f.name != "era") continue;
    std::optional<Key32> key;
    std::vector<std::uint64_t> numbers;
    for (const QxdType& v : f.values) {
      if (auto h = hash32(v, Kind::hb)) {
        if (!key) key = *h;
      } else if (auto n = v.as_u64()) {
        numbers.push_back(*n);
      }
    }
    if (!key || numbers.size() < 2) continue;
    if (SyncRow* row = row_of(rows, *key)) {
      row->era = numbers[0];
      row->era_tag = numbers[1] > 0xFFFF'FFFFu ? 0 : static_cast<std::uint32_t>(numbers[1]);
    }
  }
  return rows;
}

std::expected<PongSec, WireError> open_pongsec(base::ByteView sealed, std::span<const std::uint8_t, 32> key) {
  auto plain = yelb::open_with_key(sealed, key);
  if (!plain) return std::unexpected(malformed(plain.error()));
  std::size_t pos = 0;
  auto section = qxd::QxdSection::parse(*plain, pos);
  if (!section) return std::unexpected(malformed(base::format("pongsec parse: {}", section.error())));
  if (section->name != "pongsec") {
    return std::unexpected(WireError{WireErrorKind::wrong_section, base::format("pongsec name mismatch: {}", section->name)});
  }
  const auto& fields = section->fields;
  PongSec out;
  auto rows = read_sync_rows(fields);
  if (!rows) return std::unexpected(rows.error());
  out.sync_rows = std::move(*rows);
  for (const auto& f : fields)
    if (f.name == "lockd" && !f.values.empty())
      if (auto h = hash32(f.values.front(), Kind::hb)) out.locks.push_back(*h);
  if (const QxdType* abt = first_value(fields, "abt")) {
    const Kind k = abt->kind();
    if (k == Kind::x || k == Kind::a || k == Kind::d) out.abt = *abt->text_payload();
  }
  const Gathered g = gather_fields(fields);
  out.name = read_name_field(g);
  out.apin = read_apin_field(g);
  if (const QxdType* ftip = first_value(fields, "ftip"); ftip && ftip->get_if<qxd::OrvenTime>()) {
    out.ftip = ftip->get_if<qxd::OrvenTime>()->integer_ticks();
  }
  if (auto brd = find_u64(fields, "brd"); brd && *brd < 256) out.brd = static_cast<std::uint8_t>(*brd);
  return out;
}

namespace {

QxdType hash_value(Kind k, const Key32& v) { return QxdType::bytes(k, base::Bytes(v.begin(), v.end())); }
QxdType time_value(std::int64_t ticks) { return QxdType::e(qxd::OrvenTime::e6(ticks)); }

}  // namespace

qxd::QxdSection pongsec_section(const PongSec& sec) {
  qxd::QxdSection s("pongsec");
  for (const SyncRow& r : sec.sync_rows) {
    s.add_field("sync", {hash_value(Kind::hb, r.token), time_value(r.time), QxdType::u(r.number),
                         hash_value(Kind::hg, r.second_hash)});
    for (const auto& [head, time] : r.lane_heads) {
      s.add_field("lhead", {hash_value(Kind::hb, r.token), hash_value(Kind::hb, head), time_value(time)});
    }
    if (r.era_tag != 0) s.add_field("era", {hash_value(Kind::hb, r.token), QxdType::u(r.era), QxdType::u(r.era_tag)});
  }
  if (sec.name) s.add_value("name", QxdType::x(*sec.name));
  if (sec.apin) s.add_value("apin", QxdType::bytes(Kind::hR, base::Bytes(sec.apin->begin(), sec.apin->end())));
  for (const Key32& k : sec.locks) s.add_value("lockd", hash_value(Kind::hb, k));
  if (sec.abt) s.add_value("abt", QxdType::x(*sec.abt));
  if (sec.ftip) s.add_value("ftip", time_value(*sec.ftip));
  if (sec.brd) s.add_value("brd", QxdType::u(*sec.brd));
  return s;
}

std::expected<base::Bytes, std::string> seal_pongsec(const PongSec& sec, std::span<const std::uint8_t, 32> key) {
  return yelb::seal_with_key(qxd::encode_section_bytes(pongsec_section(sec)), key);
}

}  // namespace qorvat::network::wire
