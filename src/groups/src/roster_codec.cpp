/*
 * Turns a roster's records into a sectioned QXD document and back. Encoding lays the records out
 * as a head section followed by one section per record, in a fixed order, and hands them to the
 * builder. Decoding parses the document, checks the head and its version, then sets genesis and
 * feeds the other records through the RosterRecords inserts, so the rules for duplicates apply to
 * a read document too. A damaged head or genesis fails the whole read, while another record that
 * lacks a needed field is left out alone.
 */
#include "qorvat/groups/roster_codec.hpp"

#include <algorithm>

#include "base/format.hpp"
#include "qxd/builder.hpp"
#include "qxd/document.hpp"
#include "qxd/field_readers.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::groups {
namespace {

using qxd::Kind;
using qxd::QxdSection;
using qxd::QxdType;

QxdType hb(base::ByteView b) { return QxdType::bytes(Kind::hb, base::Bytes(b.begin(), b.end())); }
QxdType hr(const base::Bytes& b) { return QxdType::bytes(Kind::hR, b); }
QxdType when(std::int64_t osc) { return QxdType::e(qxd::OrvenTime::e6(osc)); }
QxdType flag(bool v) { return QxdType::u(v ? 1 : 0); }

// The molecule id is not written here: the decoder fills that part of the record from the head
// section.
QxdSection genesis_section(const GenesisRecord& g) {
  QxdSection s("genesis");
  s.add_value("founder", hb(g.gen_founder)).add_value("osc", when(g.gen_osc));
  s.add_value("from_genesis", flag(g.gen_from_genesis)).add_value("title", QxdType::x(g.gen_title));
  s.add_value("sig", hb(g.gen_sig)).add_value("signer", hb(g.gen_signer));
  return s;
}

QxdSection member_section(const MemberRecord& m) {
  QxdSection s("member");
  s.add_value("party", hb(m.m_party)).add_value("proof", hb(m.m_proof)).add_value("name", QxdType::x(m.m_name));
  s.add_value("avatar", hb(m.m_avatar)).add_value("osc", when(m.m_osc)).add_value("sponsor", hb(m.m_sponsor));
  s.add_value("sig", hb(m.m_sig)).add_value("signer", hb(m.m_signer));
  return s;
}

QxdSection leave_section(const LeaveRecord& l) {
  QxdSection s("leave");
  s.add_value("party", hb(l.l_party)).add_value("osc", when(l.l_osc));
  s.add_value("sig", hb(l.l_sig)).add_value("signer", hb(l.l_signer));
  return s;
}

QxdSection title_section(const TitleRecord& t) {
  QxdSection s("title");
  s.add_value("party", hb(t.t_party)).add_value("title", QxdType::x(t.t_title)).add_value("osc", when(t.t_osc));
  s.add_value("sig", hb(t.t_sig)).add_value("signer", hb(t.t_signer));
  return s;
}

QxdSection bundle_section(const BundleRecord& b) {
  QxdSection s("bundle");
  s.add_value("party", hb(b.b_party)).add_value("device", hb(b.b_device));
  s.add_value("era", QxdType::u(b.b_era)).add_value("set", QxdType::u(b.b_set));
  s.add_value("mlkem", hr(b.b_mlkem)).add_value("x", hr(b.b_x)).add_value("hqc", hr(b.b_hqc));
  s.add_value("osc", when(b.b_osc)).add_value("sig", hb(b.b_sig));
  return s;
}

QxdSection vouch_section(const VouchRecord& v) {
  QxdSection s("vouch");
  s.add_value("voucher", hb(v.v_voucher)).add_value("subject", hb(v.v_subject)).add_value("osc", when(v.v_osc));
  s.add_value("withdrawn", flag(v.v_withdrawn)).add_value("sig", hb(v.v_sig)).add_value("signer", hb(v.v_signer));
  return s;
}

// A byte value of any length, hb or hR.
std::optional<base::Bytes> any_bytes(qxd::FieldList f, std::string_view name) { return qxd::field_bytes(f, name); }

// An absent or unreadable field reads as false, and any nonzero number as true, though flag writes
// only 0 and 1.
bool truthy(qxd::FieldList f, std::string_view name) { return qxd::field_u64(f, name).value_or(0) != 0; }

// All or nothing: one missing or unreadable field gives nullopt, and each_section then passes over
// the section. Field names here must match those in member_section.
std::optional<MemberRecord> member_of(qxd::FieldList f) {
  auto party = qxd::field_hash32(f, "party"), proof = qxd::field_hash32(f, "proof"),
       avatar = qxd::field_hash32(f, "avatar"), sponsor = qxd::field_hash32(f, "sponsor"),
       signer = qxd::field_hash32(f, "signer");
  auto name = qxd::field_text(f, "name");
  auto osc = qxd::field_i64(f, "osc");
  auto sig = qxd::field_sig64(f);
  if (!party || !proof || !avatar || !sponsor || !signer || !name || !osc || !sig) return std::nullopt;
  return MemberRecord{*party, *proof, std::move(*name), *avatar, *osc, *sponsor, *sig, *signer};
}

// "withdrawn" is the one field that may be absent; the vouch then counts as not withdrawn.
std::optional<VouchRecord> vouch_of(qxd::FieldList f) {
  auto voucher = qxd::field_hash32(f, "voucher"), subject = qxd::field_hash32(f, "subject"),
       signer = qxd::field_hash32(f, "signer");
  auto osc = qxd::field_i64(f, "osc");
  auto sig = qxd::field_sig64(f);
  if (!voucher || !subject || !signer || !osc || !sig) return std::nullopt;
  return VouchRecord{*voucher, *subject, *osc, truthy(f, "withdrawn"), *sig, *signer};
}

std::optional<BundleRecord> bundle_of(qxd::FieldList f) {
  auto party = qxd::field_hash32(f, "party"), device = qxd::field_hash32(f, "device");
  auto era = qxd::field_u64(f, "era"), set = qxd::field_u64(f, "set");
  auto mlkem = any_bytes(f, "mlkem"), x = any_bytes(f, "x"), hqc = any_bytes(f, "hqc");
  auto osc = qxd::field_i64(f, "osc");
  auto sig = qxd::field_sig64(f);
  // The range check must come before the cast to eight bits, which would turn 256 into 0 and 259
  // into 3.
  if (!party || !device || !era || !set || *set > 255 || !mlkem || !x || !hqc || !osc || !sig) return std::nullopt;
  return BundleRecord{*party,          *device,        *era, static_cast<std::uint8_t>(*set), std::move(*mlkem),
                      std::move(*x), std::move(*hqc), *osc, *sig};
}

std::optional<TitleRecord> title_of(qxd::FieldList f) {
  auto party = qxd::field_hash32(f, "party"), signer = qxd::field_hash32(f, "signer");
  auto title = qxd::field_title(f);
  auto osc = qxd::field_i64(f, "osc");
  auto sig = qxd::field_sig64(f);
  if (!party || !title || !osc || !sig || !signer) return std::nullopt;
  return TitleRecord{*party, std::move(*title), *osc, *sig, *signer};
}

std::optional<LeaveRecord> leave_of(qxd::FieldList f) {
  auto party = qxd::field_hash32(f, "party"), signer = qxd::field_hash32(f, "signer");
  auto osc = qxd::field_i64(f, "osc");
  auto sig = qxd::field_sig64(f);
  if (!party || !osc || !sig || !signer) return std::nullopt;
  return LeaveRecord{*party, *osc, *sig, *signer};
}

// The pointer reaches into `sections` and is good only while that vector lives unchanged. Of
// several sections with one name, the first is taken and the rest are ignored.
const QxdSection* first_named(const std::vector<QxdSection>& sections, std::string_view name) {
  const auto at = std::ranges::find(sections, name, &QxdSection::name);
  return at == sections.end() ? nullptr : &*at;
}

// Reads the matching sections in document order. The result of the insert is dropped, so a record
// that loses to a held one is no error.
template <class Read, class Insert>
void each_section(const std::vector<QxdSection>& sections, std::string_view name, Read read, Insert insert) {
  for (const QxdSection& s : sections) {
    if (s.name != name) continue;
    if (auto record = read(s.fields)) insert(std::move(*record));
  }
}

}  // namespace

// The order of sections is part of the result, since same_roster_sections compares the lists in
// order. Records are therefore written in map order or sorted, never in order of arrival.
std::vector<QxdSection> roster_sections(const Id32& molecule_id, const RosterRecords& r) {
  std::vector<QxdSection> out;
  // The 3 stands for head, genesis and title. For vouches this counts histories, not the records
  // in them, so the vector may still grow.
  out.reserve(3 + r.members.size() + r.leaves.size() + r.bundles.size() + r.vouches.size());
  QxdSection head("molecule_roster");
  head.add_value("version", QxdType::u(kRosterCodecVersion)).add_value("molecule_id", hb(molecule_id));
  out.push_back(std::move(head));
  if (r.genesis) out.push_back(genesis_section(*r.genesis));
  for (const auto& [party, m] : r.members) out.push_back(member_section(m));
  for (const auto& [party, l] : r.leaves) out.push_back(leave_section(l));
  if (r.title) out.push_back(title_section(*r.title));
  for (const auto& [key, b] : r.bundles) out.push_back(bundle_section(b));
  // The vouch map is ordered by subject first; the document by voucher first.
  std::vector<const VouchRecord*> vouches;
  // Pointers are enough for sorting, as `r` is const and outlives them; the records themselves are
  // not copied.
  for (const auto& [key, history] : r.vouches) {
    for (const VouchRecord& v : history) vouches.push_back(&v);
  }
  // A vouch from B about A comes before one from A about C in the map, but after it in the
  // document. insert_vouch keeps one record per voucher, subject and time, so no two compare equal
  // and an unstable sort still gives one order.
  std::ranges::sort(vouches, [](const VouchRecord* a, const VouchRecord* b) {
    return std::tie(a->v_voucher, a->v_subject, a->v_osc) < std::tie(b->v_voucher, b->v_subject, b->v_osc);
  });
  for (const VouchRecord* v : vouches) out.push_back(vouch_section(*v));
  return out;
}

std::expected<base::Bytes, std::string> encode_molecule_roster(const Id32& molecule_id, const RosterRecords& records,
                                                               base::Clock& clock) {
  qxd::QxdBuilder builder(clock);
  // The vector returned by roster_sections lives until the loop ends, so its sections can be moved
  // into the builder.
  for (QxdSection& s : roster_sections(molecule_id, records)) builder.add_section(std::move(s));
  return builder.build();
}

std::expected<MoleculeRoster, std::string> decode_molecule_roster(base::ByteView document) {
  auto sections = qxd::parse_qxd_document(document);
  if (!sections) return std::unexpected("roster failed verified read: " + sections.error());
  const QxdSection* head = first_named(*sections, "molecule_roster");
  if (head == nullptr) return std::unexpected(std::string("roster: no molecule_roster section"));
  const auto version = qxd::field_u64(head->fields, "version");
  // Compares an optional with a number: an absent version is unequal too, and is refused with
  // "None" in the message.
  if (version != kRosterCodecVersion) {
    const std::string shown = version ? base::format("Some({})", *version) : std::string("None");
    return std::unexpected(
        base::format("roster: codec version {} refused (this build reads {})", shown, kRosterCodecVersion));
  }
  const auto id = qxd::field_hash32(head->fields, "molecule_id");
  if (!id) return std::unexpected(std::string("roster: molecule_id"));
  MoleculeRoster out{*id, {}};
  RosterRecords& r = out.records;
  // A document without genesis is accepted. One that has it must give founder, signature, signer
  // and time, while a missing title becomes an empty string.
  if (const QxdSection* g = first_named(*sections, "genesis")) {
    const auto founder = qxd::field_hash32(g->fields, "founder"), signer = qxd::field_hash32(g->fields, "signer");
    const auto sig = qxd::field_sig64(g->fields);
    if (!founder || !sig || !signer) return std::unexpected(std::string("genesis without its founder, signature or signer"));
    const auto osc = qxd::field_i64(g->fields, "osc");
    if (!osc) return std::unexpected(std::string("genesis without its stamp"));
    r.genesis = GenesisRecord{*id,   *founder, *osc, truthy(g->fields, "from_genesis"),
                              qxd::field_title(g->fields).value_or(std::string()), *sig, *signer};
  }
  // Genesis has to be in place before the vouch pass, because insert_vouch checks a self-vouch
  // against the founder. Without it the founder's own vouch would be lost, and with it the start
  // of the vouch chains. The other passes fill separate places and do not depend on each other's
  // order.
  each_section(*sections, "member", member_of, [&](MemberRecord m) { r.insert_member(std::move(m)); });
  each_section(*sections, "vouch", vouch_of, [&](VouchRecord v) { r.insert_vouch(std::move(v)); });
  each_section(*sections, "bundle", bundle_of, [&](BundleRecord b) { r.insert_bundle(std::move(b)); });
  if (const QxdSection* t = first_named(*sections, "title")) {
    if (auto title = title_of(t->fields)) r.offer_title(std::move(*title));
  }
  each_section(*sections, "leave", leave_of, [&](LeaveRecord l) { r.insert_leave(std::move(l)); });
  return out;
}

// Compares parsed sections instead of bytes, so two documents can match although they were built
// at different times. Input that does not parse matches nothing, not even itself.
bool same_roster_sections(base::ByteView a, base::ByteView b) {
  auto left = qxd::parse_qxd_document(a);
  if (!left) return false;
  auto right = qxd::parse_qxd_document(b);
  return right && *left == *right;
}

// The current format is tried first. If the legacy reader fails as well, the caller gets the error
// of the current one, which names the section or version at fault.
std::expected<MoleculeRoster, std::string> decode_any_roster(base::ByteView document) {
  auto current = decode_molecule_roster(document);
  if (current) return current;
  if (auto legacy = decode_legacy_roster(document)) return legacy;
  return current;
}

}  // namespace qorvat::groups
