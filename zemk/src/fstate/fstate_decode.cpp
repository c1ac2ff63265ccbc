// Reading the fleet state document back. Every row is read tolerantly: a row
// whose attributes are missing or of the wrong kind is dropped alone.

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "base/format.hpp"
#include "qxd/record_fields.hpp"
#include "qxd/verified.hpp"
#include "zemk/fstate.hpp"

namespace zemk {

namespace {

using qxd::FieldNeed;
using qxd::Kind;
using qxd::QxdType;
using qxd::ReadFault;
using qxd::ValueFault;
using qxd::ValueView;

// The attribute/value pairs of one row field as a source of fields for a record
// table: a `d` value followed by any value names that value; anything else is
// stepped over. The pairs are handed out last first, so that of two equal names
// the later wins. The values are written out once and read where they lie (a
// value the reader refuses, which only one made in memory can be, is of no kind a
// row takes).
class RowAttributes {
 public:
  explicit RowAttributes(const std::vector<QxdType>& values) {
    std::vector<std::size_t> starts;
    starts.reserve(values.size() + 1);
    for (const QxdType& v : values) {
      starts.push_back(bytes_.size());
      v.encode_into(bytes_);
    }
    starts.push_back(bytes_.size());
    std::vector<std::optional<ValueView>> views(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
      std::size_t at = starts[i];
      auto v = qxd::read_value_view(base::ByteView(bytes_).first(starts[i + 1]), at);
      if (v) views[i] = *v;
    }
    for (std::size_t i = 0; i < values.size();) {
      if (values[i].kind() == Kind::d && i + 1 < values.size()) {
        if (views[i + 1]) pairs_.emplace_back(*values[i].text_payload(), *views[i + 1]);
        i += 2;
      } else {
        ++i;
      }
    }
    next_ = pairs_.size();
  }

  std::expected<bool, std::string> next_into(qxd::FieldView& out) {
    if (next_ == 0) return false;
    const auto& [name, value] = pairs_[--next_];
    const base::ByteView data(bytes_);
    const auto begin = static_cast<std::size_t>(value.encoded().data() - data.data());
    out.name = name;
    out.value_count = 1;
    out.first = value;
    out.values = qxd::ValueCursor(data, begin, begin + value.encoded().size());
    return true;
  }

 private:
  base::Bytes bytes_;
  std::vector<std::pair<std::string_view, ValueView>> pairs_;
  std::size_t next_ = 0;
};

// Reads one row by `table`: the record, or nothing when the row is dropped.
template <class Row>
std::optional<Row> read_row(const qxd::RecordTable<Row>& table, const std::vector<QxdType>& values) {
  RowAttributes attributes(values);
  Row row;
  if (!qxd::read_record_fields(table, attributes, row)) return std::nullopt;
  return row;
}

// 32 bytes of an `hP` hash or a `ke` key.
struct Key32Codec {
  using type = Bytes32;
  static std::expected<void, ValueFault> read_into(const ValueView& v, type& out) {
    auto b = v.bytes(v.kind() == Kind::ke ? Kind::ke : Kind::hP);
    if (!b) return std::unexpected(qxd::fault_of(b.error()));
    if (b->size() != 32) return std::unexpected(ValueFault{ReadFault::wrong_length, b->size(), 32});
    std::memcpy(out.data(), b->data(), 32);
    return {};
  }
};

// 64 bytes of a `ge` signature.
struct PinCodec {
  using type = Bytes64;
  static std::expected<void, ValueFault> read_into(const ValueView& v, type& out) {
    auto b = v.bytes(Kind::ge);
    if (!b) return std::unexpected(qxd::fault_of(b.error()));
    if (b->size() != 64) return std::unexpected(ValueFault{ReadFault::wrong_length, b->size(), 64});
    std::memcpy(out.data(), b->data(), 64);
    return {};
  }
};

// Only the 64-bit integer form of the time kind.
struct TicksCodec {
  using type = std::int64_t;
  static std::expected<type, ValueFault> read(const ValueView& v) {
    auto t = v.time();
    auto ticks = t ? t->e6_ticks() : std::nullopt;
    if (!ticks) return std::unexpected(qxd::fault_of(ReadFault::wrong_kind));
    return *ticks;
  }
};

// An unsigned number below 256 in o, n, a boolean, u3, u4, u5 or u6.
struct SmallCodec {
  using type = std::uint8_t;
  static std::expected<type, ValueFault> read(const ValueView& v) {
    auto n = qxd::read_u64_or_count(v);
    if (!n) return std::unexpected(qxd::fault_of(n.error()));
    if (*n >= 256) return std::unexpected(ValueFault{ReadFault::out_of_range, *n, 255});
    return static_cast<std::uint8_t>(*n);
  }
};

// The same as a flag: anything but 0 is set.
struct FlagCodec {
  using type = bool;
  static std::expected<type, ValueFault> read(const ValueView& v) {
    auto n = SmallCodec::read(v);
    if (!n) return std::unexpected(n.error());
    return *n != 0;
  }
};

// The text of a value of `K` (x, coded text, is read as a value).
template <Kind K>
struct TextCodec {
  using type = std::string;
  static std::expected<type, ValueFault> read(const ValueView& v) {
    if (v.kind() != K) return std::unexpected(qxd::fault_of(ReadFault::wrong_kind));
    if constexpr (K == Kind::x) {
      return *v.to_value().text_payload();
    } else {
      return std::string(*v.text());
    }
  }
};

// Any value, as it is.
struct AnyValueCodec {
  using type = QxdType;
  static std::expected<type, ValueFault> read(const ValueView& v) { return v.to_value(); }
};

constexpr auto kRequired = FieldNeed::required;
constexpr auto kOptional = FieldNeed::optional;

constexpr qxd::FieldRule<RosterRow> kRosterRules[] = {
    qxd::reading_rule<&RosterRow::proof, Key32Codec>("proof", kRequired),
    qxd::reading_rule<&RosterRow::party, Key32Codec>("party", kRequired),
    qxd::reading_rule<&RosterRow::device, Key32Codec>("device", kRequired),
    qxd::reading_rule<&RosterRow::owner, Key32Codec>("owner", kRequired),
    qxd::reading_rule<&RosterRow::pin, PinCodec>("pin", kRequired),
    qxd::reading_rule<&RosterRow::added, TicksCodec>("added", kRequired),
    qxd::reading_rule<&RosterRow::updated, TicksCodec>("updated", kRequired),
    qxd::reading_rule<&RosterRow::tombstone, FlagCodec>("tombstone", kRequired),
    qxd::reading_rule<&RosterRow::woven, FlagCodec>("woven", kRequired),
    qxd::reading_rule<&RosterRow::trust, SmallCodec>("trust", kRequired),
    qxd::reading_rule<&RosterRow::name, TextCodec<Kind::x>>("name", kRequired),
};

constexpr qxd::FieldRule<GlobalsRow> kGlobalsRules[] = {
    qxd::reading_rule<&GlobalsRow::key, TextCodec<Kind::d>>("key", kRequired),
    qxd::reading_rule<&GlobalsRow::value, AnyValueCodec>("value", kRequired),
    qxd::reading_rule<&GlobalsRow::updated, TicksCodec>("updated", kRequired),
    qxd::reading_rule<&GlobalsRow::tombstone, FlagCodec>("tombstone", kOptional),
};

// A device row: the device and its map's time, and, unless the row is bare, one
// entry of the map.
struct DeviceRow {
  Bytes32 device{};
  std::int64_t map_updated = 0;
  std::optional<std::string> key;
  std::optional<QxdType> value;
  std::optional<std::int64_t> entry_updated;
  bool linked = false;
};

constexpr qxd::FieldRule<DeviceRow> kDeviceRules[] = {
    qxd::reading_rule<&DeviceRow::device, Key32Codec>("device", kRequired),
    qxd::reading_rule<&DeviceRow::map_updated, TicksCodec>("map_updated", kRequired),
    qxd::reading_rule<&DeviceRow::key, TextCodec<Kind::d>>("key", kOptional),
    qxd::reading_rule<&DeviceRow::value, AnyValueCodec>("value", kOptional),
    qxd::reading_rule<&DeviceRow::entry_updated, TicksCodec>("entry_updated", kOptional),
    qxd::reading_rule<&DeviceRow::linked, FlagCodec>("linked", kOptional),
};

// A dropped row says nothing: the tables' words are never shown.
std::string row_fault(const qxd::RecordFault&) { return {}; }

constexpr qxd::RecordTable<RosterRow> kRosterTable{kRosterRules, &row_fault};
constexpr qxd::RecordTable<GlobalsRow> kGlobalsTable{kGlobalsRules, &row_fault};
constexpr qxd::RecordTable<DeviceRow> kDeviceTable{kDeviceRules, &row_fault};

struct Bytes32Hash {
  std::size_t operator()(const Bytes32& k) const noexcept {
    std::size_t h;
    std::memcpy(&h, k.data(), sizeof h);
    return h;
  }
};

}  // namespace

bool fstate_version_accepted(const std::vector<qxd::QxdField>& fields) {
  auto it = std::find_if(fields.begin(), fields.end(), [](const qxd::QxdField& f) { return f.name == "version"; });
  if (it == fields.end() || it->values.empty()) return false;
  const QxdType& v = it->values.front();
  if (v.kind() != Kind::z) return false;
  const std::uint64_t* n = v.get_if<std::uint64_t>();
  return n && (*n == 6 || *n == 7);
}

namespace {

SectionLookup lookup_of(std::expected<std::optional<qxd::TypedSection>, qxd::QxdSchemaError> typed) {
  if (!typed) return SectionError{typed.error().display()};
  if (!*typed) return SectionAbsent{};
  return std::move(**typed);
}

}  // namespace

SectionLookup find_section_in_toc(const qxd::SectionSchema& schema, base::ByteView bytes) {
  return lookup_of(qxd::find_typed_section(schema.clone(), bytes));
}

SectionLookup find_section_in_toc(const qxd::SectionSchema& schema, base::ByteView bytes,
                                  const qxd::QxdHeader& verified) {
  return lookup_of(qxd::find_typed_section(schema.clone(), bytes, verified));
}

std::vector<RosterRow> decode_roster_rows(const std::vector<qxd::QxdField>& fields) {
  std::vector<RosterRow> out;
  for (const auto& f : fields) {
    if (f.name != "entry") continue;
    if (auto row = read_row(kRosterTable, f.values)) out.push_back(std::move(*row));
  }
  return out;
}

std::vector<GlobalsRow> decode_globals_rows(const std::vector<qxd::QxdField>& fields) {
  std::vector<GlobalsRow> out;
  for (const auto& f : fields) {
    if (f.name != "setting") continue;
    if (auto row = read_row(kGlobalsTable, f.values)) out.push_back(std::move(*row));
  }
  return out;
}

std::vector<DeviceMap> decode_device_rows(const std::vector<qxd::QxdField>& fields) {
  std::vector<DeviceMap> out;
  std::unordered_map<Bytes32, std::size_t, Bytes32Hash> index;
  for (const auto& f : fields) {
    if (f.name != "row") continue;
    auto row = read_row(kDeviceTable, f.values);
    if (!row) continue;
    auto [it, fresh] = index.try_emplace(row->device, out.size());
    if (fresh) out.push_back(DeviceMap{row->device, row->map_updated, {}});
    DeviceMap& map = out[it->second];
    map.map_updated = std::max(map.map_updated, row->map_updated);
    if (!row->key || !row->value || !row->entry_updated) continue;  // a bare row
    map.rows.push_back(DeviceMapRow{std::move(*row->key), std::move(*row->value), *row->entry_updated, row->linked});
  }
  return out;
}

std::expected<FleetStateDocument, std::string> decode_fstate_document(base::ByteView bytes) {
  FleetStateDocument doc;
  if (bytes.size() >= 4) {
    const std::string_view head = base::as_chars(bytes.first(4));
    if (head == "QSET" || head == "QRST" || head == "QFST") return doc;
  }
  // The header is verified once; the sections are found through it.
  auto header = qxd::parse_verified_header(bytes);
  if (!header) return std::unexpected(base::format("fstate: {}", header.error()));

  auto roster = find_section_in_toc(roster_section_schema(), bytes, *header);
  if (auto* typed = std::get_if<qxd::TypedSection>(&roster); typed && fstate_version_accepted(typed->fields)) {
    doc.roster = decode_roster_rows(typed->fields);
  }

  // The settings sections must be readable and of a known version when present.
  auto settings_fields = [&](const qxd::SectionSchema& schema)
      -> std::expected<std::optional<qxd::TypedSection>, std::string> {
    auto found = find_section_in_toc(schema, bytes, *header);
    if (auto* e = std::get_if<SectionError>(&found)) return std::unexpected(std::move(e->text));
    auto* typed = std::get_if<qxd::TypedSection>(&found);
    if (!typed) return std::optional<qxd::TypedSection>();
    if (!fstate_version_accepted(typed->fields)) return std::unexpected(std::string("fstate: settings version mismatch"));
    return std::optional<qxd::TypedSection>(std::move(*typed));
  };

  auto globals = settings_fields(globals_section_schema());
  if (!globals) return std::unexpected(std::move(globals.error()));
  if (*globals) doc.globals = decode_globals_rows((*globals)->fields);

  auto devices = settings_fields(devices_section_schema());
  if (!devices) return std::unexpected(std::move(devices.error()));
  if (*devices) doc.devices = decode_device_rows((*devices)->fields);
  return doc;
}

}  // namespace zemk
