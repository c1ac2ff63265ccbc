/*
 * Stores and reads the settings a device keeps for one group: a mute flag, a phase and a list of
 * offered parties with their times. Reader and writer share one vault key and one section name,
 * and both must agree on the shifted phase and on the two parallel offer columns.
 */
#include "qorvat/groups/molecule_local.hpp"

#include "base/format.hpp"
#include "qxd/field_readers.hpp"
#include "qxd/builder.hpp"
#include "qxd/verified.hpp"
#include "yelb/contexts.hpp"

namespace qorvat::groups {

// The writer adds its values in this field order, so a field moved here has to move there too.
qxd::SectionSchema molecule_local_schema() {
  using Code = qxd::TypeConstraint::Code;
  qxd::SectionSchema s;
  s.name = "molecule_local";
  s.fields = {{"muted", Code::AnyUnsigned},
              {"phase", Code::AnyUnsigned},
              {"offered_party", Code::AnyHash},
              {"offered_osc", Code::Any}};
  return s;
}

std::expected<MoleculeLocal, yelb::YelbError> load_molecule_local(const Id32& group_id, yelb::DeviceVault& vault) {
  auto stored = vault.get(yelb::record_entry_key("molecule-local", group_id));
  if (!stored) return std::unexpected(stored.error());
  MoleculeLocal local;
  // No stored entry is not an error: the caller gets a default MoleculeLocal.
  if (!*stored) return local;
  auto section = qxd::read_typed_section(molecule_local_schema(), **stored);
  if (!section) {
    return std::unexpected(
        yelb::YelbError::parse(base::format("group local failed verified read: {}", section.error().display())));
  }
  std::vector<Id32> parties;
  std::vector<std::int64_t> times;
  for (const qxd::QxdField& f : section->fields) {
    for (const qxd::QxdType& v : f.values) {
      if (f.name == "offered_party") {
        const base::Bytes* b = v.kind() == qxd::Kind::hb ? v.bytes_payload() : nullptr;
        // The length check comes before the copy, which would otherwise overrun the id or leave
        // part of it unset.
        if (b == nullptr || b->size() != 32) continue;
        Id32 party;
        std::copy(b->begin(), b->end(), party.begin());
        parties.push_back(party);
      } else if (f.name == "offered_osc") {
        if (auto t = qxd::value_i64(v)) times.push_back(*t);
      }
    }
  }
  // Party i goes with time i, and the pairing stops at the shorter list.
  for (std::size_t i = 0; i < parties.size() && i < times.size(); ++i) local.offered.emplace_back(parties[i], times[i]);
  local.muted = qxd::field_u64(section->fields, "muted").value_or(0) != 0;
  const std::uint64_t stored_phase = qxd::field_u64(section->fields, "phase").value_or(0);
  // The phase is stored one higher than it is held, so 0 can stand for a missing field. Stored 1
  // to 4 become 0 to 3; 0, or 5 and above, becomes 1. A held phase of 2 is written as 3 and read
  // back as 2.
  local.phase = stored_phase >= 1 && stored_phase <= 4 ? static_cast<std::uint8_t>(stored_phase - 1) : 1;
  return local;
}

std::expected<void, yelb::YelbError> write_molecule_local(const Id32& group_id, const MoleculeLocal& local,
                                                         yelb::DeviceVault& vault, base::Clock& clock) {
  qxd::QxdSection s("molecule_local");
  s.add_value("muted", qxd::QxdType::u3(local.muted ? 1 : 0));
  s.add_value("phase", qxd::QxdType::u3(static_cast<std::uint8_t>(local.phase + 1)));
  // Fields in schema order: every party, then every time.
  for (const auto& [party, osc] : local.offered) {
    s.add_value("offered_party", qxd::QxdType::bytes(qxd::Kind::hb, base::Bytes(party.begin(), party.end())));
  }
  // Walks the same list in the same order as the loop above, which is what keeps the n-th time
  // with the n-th party.
  for (const auto& [party, osc] : local.offered) s.add_value("offered_osc", qxd::QxdType::e(qxd::OrvenTime::e6(osc)));
  qxd::QxdBuilder builder(clock);
  builder.add_section(std::move(s));
  auto doc = builder.build();
  if (!doc) return std::unexpected(yelb::YelbError::parse(doc.error()));
  return vault.put(yelb::record_entry_key("molecule-local", group_id), *doc);
}

}  // namespace qorvat::groups
