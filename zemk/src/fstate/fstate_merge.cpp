// The merge of two versions of the fleet state: per part a union keyed by the
// row's identity, in which the greater row of a total order wins a clash.

#include <compare>
#include <cstring>
#include <string>
#include <tuple>
#include <algorithm>
#include <string_view>
#include <utility>

#include "zemk/fstate.hpp"

namespace zemk {

namespace {

int sign(std::strong_ordering o) { return o < 0 ? -1 : o > 0 ? 1 : 0; }

template <class T>
int cmp(const T& a, const T& b) {
  return sign(a <=> b);
}

// Byte-wise, a proper prefix first.
int cmp_bytes(base::ByteView a, base::ByteView b) {
  const std::size_t n = std::min(a.size(), b.size());
  if (n != 0) {
    if (int c = std::memcmp(a.data(), b.data(), n); c != 0) return c < 0 ? -1 : 1;
  }
  return cmp(a.size(), b.size());
}

int cmp_text(const std::string& a, const std::string& b) { return cmp_bytes(base::as_bytes(a), base::as_bytes(b)); }

// One row of a map's canonical list.
struct CanonicalItem {
  const std::string* key;
  base::Bytes value;
  std::int64_t updated;
  bool linked;
};

int cmp_items(const CanonicalItem& a, const CanonicalItem& b) {
  if (int c = cmp_text(*a.key, *b.key)) return c;
  if (int c = cmp_bytes(a.value, b.value)) return c;
  if (int c = cmp(a.updated, b.updated)) return c;
  return cmp(a.linked, b.linked);  // true greater
}

std::vector<CanonicalItem> canonical_rows(const DeviceMap& m) {
  std::vector<CanonicalItem> items;
  items.reserve(m.rows.size());
  for (const auto& r : m.rows) items.push_back(CanonicalItem{&r.key, r.value.encode(), r.updated, r.linked});
  sort_small_stable(items, [](const CanonicalItem& a, const CanonicalItem& b) { return cmp_items(a, b) < 0; });
  return items;
}

// The rows of a then b ordered by identity, each identity's rows kept in that
// walk order; per identity the first row is held and a later one replaces it only
// when strictly greater. The winners come out in ascending identity order, which
// is the order a table lookup followed by a sort by identity would give.
template <class Row, class IdOf, class Compare>
std::vector<Row> union_by_identity(std::vector<Row> a, std::vector<Row> b, IdOf id_of, Compare compare) {
  using Id = decltype(id_of(a.front()));
  struct Ref {
    Id id;
    std::size_t seq;
    Row* row;
  };
  std::vector<Ref> refs;
  refs.reserve(a.size() + b.size());
  for (auto& r : a) refs.push_back(Ref{id_of(r), refs.size(), &r});
  for (auto& r : b) refs.push_back(Ref{id_of(r), refs.size(), &r});
  std::sort(refs.begin(), refs.end(), [](const Ref& x, const Ref& y) {
    if (x.id != y.id) return x.id < y.id;
    return x.seq < y.seq;
  });
  std::vector<Row> out;
  out.reserve(refs.size());
  for (std::size_t i = 0; i < refs.size();) {
    Row* held = refs[i].row;
    std::size_t j = i + 1;
    for (; j < refs.size() && refs[j].id == refs[i].id; ++j) {
      if (compare(*refs[j].row, *held) > 0) held = refs[j].row;
    }
    out.push_back(std::move(*held));
    i = j;
  }
  return out;
}

}  // namespace

int compare_roster_rows(const RosterRow& a, const RosterRow& b) {
  if (int c = cmp(a.updated, b.updated)) return c;
  if (int c = cmp(a.tombstone, b.tombstone)) return c;
  if (int c = cmp(a.party, b.party)) return c;
  if (int c = cmp(a.device, b.device)) return c;
  if (int c = cmp(a.pin, b.pin)) return c;
  if (int c = cmp(a.added, b.added)) return c;
  if (int c = cmp(a.owner, b.owner)) return c;
  if (int c = cmp(a.woven, b.woven)) return c;
  if (int c = cmp(a.trust, b.trust)) return c;
  return cmp_text(a.name, b.name);
}

int compare_globals_rows(const GlobalsRow& a, const GlobalsRow& b) {
  if (int c = cmp(a.updated, b.updated)) return c;
  if (int c = cmp(a.tombstone, b.tombstone)) return c;
  return cmp_bytes(a.value.encode(), b.value.encode());
}

int compare_device_maps(const DeviceMap& a, const DeviceMap& b) {
  if (int c = cmp(a.map_updated, b.map_updated)) return c;
  const auto ca = canonical_rows(a), cb = canonical_rows(b);
  const std::size_t n = std::min(ca.size(), cb.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (int c = cmp_items(ca[i], cb[i])) return c;
  }
  return cmp(ca.size(), cb.size());
}

std::vector<RosterRow> merge_roster_rows(std::vector<RosterRow> a, std::vector<RosterRow> b) {
  return union_by_identity(std::move(a), std::move(b), [](const RosterRow& r) { return r.proof; },
                           compare_roster_rows);
}

std::vector<GlobalsRow> merge_globals_rows(std::vector<GlobalsRow> a, std::vector<GlobalsRow> b) {
  // Keys compare byte-wise, a proper prefix first, as sort_rows_by_key orders them.
  return union_by_identity(std::move(a), std::move(b), [](const GlobalsRow& r) { return std::string_view(r.key); },
                           compare_globals_rows);
}

std::vector<DeviceMap> merge_device_maps(std::vector<DeviceMap> a, std::vector<DeviceMap> b) {
  return union_by_identity(std::move(a), std::move(b), [](const DeviceMap& m) { return m.device; },
                           compare_device_maps);
}

FleetStateDocument merge_fstate(FleetStateDocument a, FleetStateDocument b) {
  FleetStateDocument out;
  out.roster = merge_roster_rows(std::move(a.roster), std::move(b.roster));
  out.globals = merge_globals_rows(std::move(a.globals), std::move(b.globals));
  out.devices = merge_device_maps(std::move(a.devices), std::move(b.devices));
  return out;
}

}  // namespace zemk
