// Reading the fleet state document back. Every row is read tolerantly: a row
// whose attributes are missing or of the wrong kind is dropped alone.

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "base/format.hpp"
#include "qxd/verified.hpp"
#include "zemk/fstate.hpp"

namespace zemk {

namespace {

using qxd::Kind;
using qxd::QxdType;

// The attribute/value pairs of one row field: a `d` value followed by any value
// names that value; anything else is stepped over. The later of two equal names wins.
class Attributes {
 public:
  explicit Attributes(const std::vector<QxdType>& values) {
    for (std::size_t i = 0; i < values.size();) {
      if (values[i].kind() == Kind::d && i + 1 < values.size()) {
        pairs_.emplace_back(*values[i].text_payload(), &values[i + 1]);
        i += 2;
      } else {
        ++i;
      }
    }
  }

  const QxdType* find(std::string_view name) const {
    for (auto it = pairs_.rbegin(); it != pairs_.rend(); ++it) {
      if (it->first == name) return it->second;
    }
    return nullptr;
  }

  // 32 bytes of an `hP` hash or a `ke` key.
  std::optional<Bytes32> key32(std::string_view name) const {
    const QxdType* v = find(name);
    if (!v || (v->kind() != Kind::hP && v->kind() != Kind::ke)) return std::nullopt;
    const base::Bytes& b = *v->bytes_payload();
    if (b.size() != 32) return std::nullopt;
    Bytes32 out;
    std::memcpy(out.data(), b.data(), 32);
    return out;
  }

  std::optional<Bytes64> pin(std::string_view name) const {
    const QxdType* v = find(name);
    if (!v || v->kind() != Kind::ge) return std::nullopt;
    const base::Bytes& b = *v->bytes_payload();
    if (b.size() != 64) return std::nullopt;
    Bytes64 out;
    std::memcpy(out.data(), b.data(), 64);
    return out;
  }

  // Only the 64-bit integer form of the time kind.
  std::optional<std::int64_t> time(std::string_view name) const {
    const QxdType* v = find(name);
    const qxd::OrvenTime* t = v && v->kind() == Kind::e ? v->get_if<qxd::OrvenTime>() : nullptr;
    return t ? t->e6_ticks() : std::nullopt;
  }

  // An unsigned number below 256 in o, n, a boolean, u, u3, u4, u5 or u6.
  std::optional<std::uint8_t> small(std::string_view name) const {
    const QxdType* v = find(name);
    if (!v) return std::nullopt;
    switch (v->kind()) {
      case Kind::o: case Kind::n: case Kind::u0: case Kind::u: case Kind::u3: case Kind::u4: case Kind::u5:
      case Kind::u6: break;
      default: return std::nullopt;
    }
    auto n = v->as_u64();
    if (!n || *n >= 256) return std::nullopt;
    return static_cast<std::uint8_t>(*n);
  }

  std::optional<std::string> text(std::string_view name, Kind kind) const {
    const QxdType* v = find(name);
    if (!v || v->kind() != kind) return std::nullopt;
    return *v->text_payload();
  }

 private:
  std::vector<std::pair<std::string_view, const QxdType*>> pairs_;
};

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

SectionLookup find_section_in_toc(const qxd::SectionSchema& schema, base::ByteView bytes) {
  auto typed = qxd::find_typed_section(schema.clone(), bytes);
  if (!typed) return SectionError{typed.error().display()};
  if (!*typed) return SectionAbsent{};
  return std::move(**typed);
}

std::vector<RosterRow> decode_roster_rows(const std::vector<qxd::QxdField>& fields) {
  std::vector<RosterRow> out;
  for (const auto& f : fields) {
    if (f.name != "entry") continue;
    Attributes a(f.values);
    auto proof = a.key32("proof"), party = a.key32("party"), device = a.key32("device"), owner = a.key32("owner");
    auto pin = a.pin("pin");
    auto added = a.time("added"), updated = a.time("updated");
    auto tombstone = a.small("tombstone"), woven = a.small("woven"), trust = a.small("trust");
    auto name = a.text("name", Kind::x);
    if (!proof || !party || !device || !owner || !pin || !added || !updated || !tombstone || !woven || !trust ||
        !name) {
      continue;
    }
    out.push_back(RosterRow{*proof, *party, *device, *owner, *pin, *added, *updated, *tombstone != 0, *woven != 0,
                            *trust, std::move(*name)});
  }
  return out;
}

std::vector<GlobalsRow> decode_globals_rows(const std::vector<qxd::QxdField>& fields) {
  std::vector<GlobalsRow> out;
  for (const auto& f : fields) {
    if (f.name != "setting") continue;
    Attributes a(f.values);
    auto key = a.text("key", Kind::d);
    const QxdType* value = a.find("value");
    auto updated = a.time("updated");
    if (!key || !value || !updated) continue;
    auto tombstone = a.small("tombstone");
    out.push_back(GlobalsRow{std::move(*key), *value, *updated, tombstone.value_or(0) != 0});
  }
  return out;
}

std::vector<DeviceMap> decode_device_rows(const std::vector<qxd::QxdField>& fields) {
  std::vector<DeviceMap> out;
  std::unordered_map<Bytes32, std::size_t, Bytes32Hash> index;
  for (const auto& f : fields) {
    if (f.name != "row") continue;
    Attributes a(f.values);
    auto device = a.key32("device");
    auto map_updated = a.time("map_updated");
    if (!device || !map_updated) continue;
    auto [it, fresh] = index.try_emplace(*device, out.size());
    if (fresh) out.push_back(DeviceMap{*device, *map_updated, {}});
    DeviceMap& map = out[it->second];
    map.map_updated = std::max(map.map_updated, *map_updated);
    auto key = a.text("key", Kind::d);
    const QxdType* value = a.find("value");
    auto updated = a.time("entry_updated");
    if (!key || !value || !updated) continue;  // a bare row
    auto linked = a.small("linked");
    map.rows.push_back(DeviceMapRow{std::move(*key), *value, *updated, linked.value_or(0) != 0});
  }
  return out;
}

std::expected<FleetStateDocument, std::string> decode_fstate_document(base::ByteView bytes) {
  FleetStateDocument doc;
  if (bytes.size() >= 4) {
    const std::string_view head = base::as_chars(bytes.first(4));
    if (head == "QSET" || head == "QRST" || head == "QFST") return doc;
  }
  if (auto header = qxd::parse_verified_header(bytes); !header) {
    return std::unexpected(base::format("fstate: {}", header.error()));
  }

  auto roster = find_section_in_toc(roster_section_schema(), bytes);
  if (auto* typed = std::get_if<qxd::TypedSection>(&roster); typed && fstate_version_accepted(typed->fields)) {
    doc.roster = decode_roster_rows(typed->fields);
  }

  // The settings sections must be readable and of a known version when present.
  auto settings_fields = [&](const qxd::SectionSchema& schema)
      -> std::expected<std::optional<qxd::TypedSection>, std::string> {
    auto found = find_section_in_toc(schema, bytes);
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
