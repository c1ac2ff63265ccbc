// Writing the fleet state document: one schema-bound section per part, a
// version field first, then one row field per row of attribute/value pairs.

#include <string_view>
#include <utility>

#include "base/fatal.hpp"
#include "base/format.hpp"
#include "qxd/builder.hpp"
#include "zemk/fstate.hpp"
#include "fleet_values.hpp"

namespace zemk {

namespace {

using detail::bytes_value;
using detail::time_value;

using qxd::Kind;
using qxd::QxdType;

// Both fields take any value kind, so the schema fixes names only; the row readers judge kinds
// later.
qxd::SectionSchema open_schema(std::string_view name, std::string_view row_field) {
  qxd::SectionSchema s;
  s.name = std::string(name);
  s.fields.push_back(qxd::FieldSpec{"version", qxd::TypeConstraint::Code::Any, false, {}, {}});
  s.fields.push_back(qxd::FieldSpec{std::string(row_field), qxd::TypeConstraint::Code::Any, false, {}, {}});
  return s;
}

// Flags travel as u3 1 or 0; the reader takes nonzero as set.
QxdType flag_value(bool v) { return QxdType::u3(v ? 1 : 0); }

// A section under construction; every value is checked against its field's
// constraint, and a refusal is a broken invariant named by `what`.
class SectionWriter {
 public:
  explicit SectionWriter(qxd::SectionSchema schema) : typed_{std::move(schema), {}} {}

  void version(const char* what) {
    // The reader accepts only 6 or 7, stored as kind z. Another version makes it pass over the
    // roster, and reject the whole document when a settings section carries it.
    QxdType v = QxdType::z(kFstateVersion);
    check("version", v, what);
    // Drops an earlier version field so that one remains; call this before the rows to keep it
    // first.
    std::erase_if(typed_.fields, [](const qxd::QxdField& f) { return f.name == "version"; });
    typed_.fields.push_back(qxd::QxdField{"version", {std::move(v)}});
  }

  void row(std::string_view field, std::vector<QxdType> values, const char* what) {
    // Names and values alike are checked before the row is added; a refusal ends in base::fatal,
    // not in a skipped row.
    for (const auto& v : values) check(field, v, what);
    typed_.fields.push_back(qxd::QxdField{std::string(field), std::move(values)});
  }

  // Moves the fields out, so the writer is spent afterwards; the rvalue qualifier makes callers
  // write that move.
  qxd::QxdSection finish() && {
    qxd::QxdSection section(typed_.schema.name);
    section.fields = std::move(typed_.fields);
    return section;
  }

 private:
  void check(std::string_view field, const QxdType& v, const char* what) {
    auto spec = qxd::TypedSection::check_values(typed_.schema, field, std::span<const QxdType>(&v, 1));
    if (!spec) base::fatal(base::format("{}: {}", what, spec.error().display()));
  }

  qxd::TypedSection typed_;
};

std::vector<QxdType> roster_values(const RosterRow& r) {
  std::vector<QxdType> v;
  // Eleven name and value pairs make 22. The reader requires all eleven, so a missing or renamed
  // one makes it drop the whole row.
  v.reserve(22);
  auto put = [&](const char* name, QxdType value) {
    v.push_back(QxdType::d(name));
    v.push_back(std::move(value));
  };
  put("proof", bytes_value(Kind::hP, r.proof));
  put("party", bytes_value(Kind::ke, r.party));
  put("device", bytes_value(Kind::ke, r.device));
  put("owner", bytes_value(Kind::ke, r.owner));
  put("pin", bytes_value(Kind::ge, r.pin));
  put("added", time_value(r.added));
  put("updated", time_value(r.updated));
  put("tombstone", flag_value(r.tombstone));
  put("woven", flag_value(r.woven));
  put("trust", QxdType::u3(r.trust));
  put("name", QxdType::x(r.name));
  return v;
}

std::vector<QxdType> globals_values(const GlobalsRow& r) {
  std::vector<QxdType> v;
  v.reserve(8);
  v.push_back(QxdType::d("key"));
  v.push_back(QxdType::d(r.key));
  v.push_back(QxdType::d("value"));
  // Stored as it is, whatever its kind. Even a d value is not mistaken for a name, because the
  // reader steps over a name and its value together.
  v.push_back(r.value);
  v.push_back(QxdType::d("updated"));
  v.push_back(time_value(r.updated));
  v.push_back(QxdType::d("tombstone"));
  v.push_back(flag_value(r.tombstone));
  return v;
}

// Both forms of device row start with these two pairs; reserve is the caller's final count of
// values, 4 for a bare row and 12 with an entry.
std::vector<QxdType> device_head(const DeviceMap& m, std::size_t reserve) {
  std::vector<QxdType> v;
  v.reserve(reserve);
  v.push_back(QxdType::d("device"));
  v.push_back(bytes_value(Kind::ke, m.device));
  v.push_back(QxdType::d("map_updated"));
  v.push_back(time_value(m.map_updated));
  return v;
}

std::vector<QxdType> device_row_values(const DeviceMap& m, const DeviceMapRow& r) {
  std::vector<QxdType> v = device_head(m, 12);
  v.push_back(QxdType::d("key"));
  v.push_back(QxdType::d(r.key));
  v.push_back(QxdType::d("value"));
  v.push_back(r.value);
  v.push_back(QxdType::d("entry_updated"));
  v.push_back(time_value(r.updated));
  v.push_back(QxdType::d("linked"));
  v.push_back(flag_value(r.linked));
  return v;
}

qxd::QxdSection roster_section(const std::vector<RosterRow>& rows) {
  SectionWriter w(roster_section_schema());
  w.version("roster version");
  for (const auto& r : rows) w.row("entry", roster_values(r), "roster row");
  return std::move(w).finish();
}

qxd::QxdSection globals_section(const std::vector<GlobalsRow>& rows) {
  SectionWriter w(globals_section_schema());
  w.version("globals version");
  for (const auto& r : rows) w.row("setting", globals_values(r), "globals row");
  return std::move(w).finish();
}

qxd::QxdSection devices_section(const std::vector<DeviceMap>& maps) {
  SectionWriter w(devices_section_schema());
  w.version("devices version");
  for (const auto& m : maps) {
    // A map without rows still needs one bare row, or the device and its map time would vanish. A
    // map with three entries writes three rows, each repeating the head; the reader joins them by
    // device and keeps the latest map_updated.
    if (m.rows.empty()) {
      w.row("row", device_head(m, 4), "device bare row");
      continue;
    }
    for (const auto& r : m.rows) w.row("row", device_row_values(m, r), "device entry row");
  }
  return std::move(w).finish();
}

base::Bytes build(std::vector<qxd::QxdSection> sections, base::Clock& clock) {
  qxd::QxdBuilder builder(clock);
  for (auto& s : sections) builder.add_section(std::move(s));
  auto bytes = builder.build();
  // A build failure is treated as a broken invariant, so callers get bytes and no error to handle.
  if (!bytes) base::fatal(base::format("fstate document build: {}", bytes.error()));
  return std::move(*bytes);
}

}  // namespace

// The reader finds sections through these same schemas. A changed name would make sections already
// written look absent, which it accepts without an error.
qxd::SectionSchema roster_section_schema() { return open_schema("fleet_roster", "entry"); }
qxd::SectionSchema globals_section_schema() { return open_schema("fleet_globals", "setting"); }
qxd::SectionSchema devices_section_schema() { return open_schema("fleet_devices", "row"); }

base::Bytes build_fstate_document(const FleetStateDocument& doc, base::Clock& clock) {
  std::vector<qxd::QxdSection> sections;
  sections.push_back(roster_section(doc.roster));
  sections.push_back(globals_section(doc.globals));
  sections.push_back(devices_section(doc.devices));
  return build(std::move(sections), clock);
}

// Leaves the roster out; the reader then returns an empty roster without an error, so such a
// document does not carry the full state.
base::Bytes build_settings_document(const std::vector<GlobalsRow>& globals, const std::vector<DeviceMap>& devices,
                                    base::Clock& clock) {
  std::vector<qxd::QxdSection> sections;
  sections.push_back(globals_section(globals));
  sections.push_back(devices_section(devices));
  return build(std::move(sections), clock);
}

}  // namespace zemk
