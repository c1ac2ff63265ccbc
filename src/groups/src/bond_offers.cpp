/*
 * Stores group offers in the vault and reads them back. An offer is one document under the
 * "bond-offer" entry of its group id, with the group's roster nested inside it as a document of
 * its own, and a separate list names the groups to look up. Parking writes the document and then
 * the list; loading walks the list and opens each document. Encoding alone leaves the list
 * untouched, so the loader does not find an offer that was never listed.
 */
#include "qorvat/groups/bond_offers.hpp"

#include <algorithm>
#include <optional>

#include "base/encoding.hpp"
#include "base/format.hpp"
#include "logging/log.hpp"
#include "qorvat/groups/roster_codec.hpp"
#include "qxd/builder.hpp"
#include "qxd/field_readers.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/verified.hpp"
#include "yelb/contexts.hpp"
#include "yelb/named_lists.hpp"

namespace qorvat::groups {
namespace {

using yelb::YelbError;

// Tells three outcomes apart: an error when the vault or the document fails, an empty optional
// when nothing is stored, and otherwise the offer. The group id comes from the caller, because
// only the nested roster repeats it.
std::expected<std::optional<BondOffer>, YelbError> load_offer(const types::Id32& group, yelb::DeviceVault& vault) {
  auto stored = vault.get(yelb::record_entry_key("bond-offer", group));
  if (!stored) return std::unexpected(stored.error());
  if (!*stored) return std::nullopt;
  auto section = qxd::read_typed_section(bond_offer_schema(), **stored);
  if (!section) {
    return std::unexpected(
        YelbError::parse(base::format("group offer failed verified read: {}", section.error().display())));
  }
  BondOffer offer;
  offer.group_id = group;
  const auto& fields = section->fields;
  auto sponsor_field = std::find_if(fields.begin(), fields.end(), [](const auto& f) { return f.name == "sponsor"; });
  if (sponsor_field == fields.end()) return std::unexpected(YelbError::parse("sponsor: Field 'sponsor' not set"));
  if (sponsor_field->values.empty()) return std::unexpected(YelbError::parse("sponsor: Field 'sponsor' is empty"));
  auto sponsor = sponsor_field->values.front().as_bytes32();
  if (!sponsor) return std::unexpected(YelbError::parse(base::format("sponsor: {}", sponsor.error().display())));
  offer.sponsor = *sponsor;
  // A missing time reads as 0 and a missing accepted flag as not accepted, while sponsor and
  // snapshot are required.
  offer.row_osc = qxd::field_i64(fields, "row_osc").value_or(0);
  const qxd::QxdField* snapshot = qxd::field(fields, "snapshot");
  if (snapshot == nullptr || snapshot->values.empty() || snapshot->values.front().kind() != qxd::Kind::hR) {
    return std::unexpected(YelbError::parse("offer without a snapshot"));
  }
  offer.accepted = qxd::field_u64(fields, "accepted").value_or(0) != 0;
  // Either roster layout is taken, so an offer whose snapshot is in the older one still loads.
  auto named = decode_any_roster(*snapshot->values.front().bytes_payload());
  if (!named) return std::unexpected(YelbError::parse(std::move(named.error())));
  // Without this check another group's records would be returned under this group's id.
  if (named->molecule_id != group) return std::unexpected(YelbError::parse("offer snapshot names another group"));
  offer.snapshot = std::move(named->records);
  return offer;
}

}  // namespace

qxd::SectionSchema bond_offer_schema() {
  using Code = qxd::TypeConstraint::Code;
  qxd::SectionSchema s;
  s.name = "bond_offer";
  s.fields = {{"sponsor", Code::AnyHash}, {"row_osc", Code::Any}, {"accepted", Code::AnyUnsigned}, {"snapshot", Code::Any}};
  return s;
}

std::expected<void, YelbError> encode_bond_offer(const BondOffer& offer, yelb::DeviceVault& vault, base::Clock& clock) {
  auto roster = encode_molecule_roster(offer.group_id, offer.snapshot, clock);
  if (!roster) return std::unexpected(YelbError::parse(std::move(roster.error())));
  qxd::QxdSection s("bond_offer");
  s.add_value("sponsor", qxd::QxdType::bytes(qxd::Kind::hb, base::Bytes(offer.sponsor.begin(), offer.sponsor.end())));
  s.add_value("row_osc", qxd::QxdType::e(qxd::OrvenTime::e6(offer.row_osc)));
  s.add_value("accepted", qxd::QxdType::u3(offer.accepted ? 1 : 0));
  // hR is the one kind load_offer takes for a snapshot, so the two must change together.
  s.add_value("snapshot", qxd::QxdType::bytes(qxd::Kind::hR, std::move(*roster)));
  qxd::QxdBuilder builder(clock);
  builder.add_section(std::move(s));
  auto doc = builder.build();
  if (!doc) return std::unexpected(YelbError::parse(std::move(doc.error())));
  return vault.put(yelb::record_entry_key("bond-offer", offer.group_id), *doc);
}

std::expected<void, YelbError> park_bond_offer(const BondOffer& offer, yelb::DeviceVault& vault, base::Clock& clock) {
  // The document goes first: when its write fails the list stays as it was, so no entry is added
  // for an offer that was not stored.
  if (auto put = encode_bond_offer(offer, vault, clock); !put) return put;
  auto index = yelb::load_bond_offer_list(vault);
  if (!index) return std::unexpected(index.error());
  // Parking a group again rewrites its document but adds no second entry, which would make
  // load_bond_offers return the offer twice.
  if (std::ranges::find(*index, offer.group_id) != index->end()) return {};
  index->push_back(offer.group_id);
  return yelb::save_bond_offer_list(vault, *index, clock);
}

std::vector<BondOffer> load_bond_offers(yelb::DeviceVault& vault) {
  std::vector<BondOffer> out;
  auto index = yelb::load_bond_offer_list(vault);
  if (!index) {
    logging::log_record(logging::Level::info, "MOLECULE: offer index load failed: {}",
                        {logging::LogValue::of_text(yelb::yelb_error_fmt(index.error()))});
    return out;
  }
  for (const types::Id32& group : *index) {
    auto offer = load_offer(group, vault);
    if (!offer) {
      logging::log_record(logging::Level::info, "MOLECULE: offer {} failed to load: {}",
                          {logging::LogValue::of_text(base::to_hex(base::ByteView(group).first(4))),
                           logging::LogValue::of_text(yelb::yelb_error_fmt(offer.error()))});
      continue;
    }
    // A listed group with nothing stored is passed over without a log line.
    if (*offer) out.push_back(std::move(**offer));
  }
  return out;
}

}  // namespace qorvat::groups
