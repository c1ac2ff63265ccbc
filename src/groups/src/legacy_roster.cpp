// The parallel-column roster layout of older programs, read only.

#include <algorithm>

#include "qorvat/groups/roster_codec.hpp"
#include "qxd/field_readers.hpp"
#include "qxd/required_field.hpp"
#include "qxd/schema.hpp"
#include "qxd/verified.hpp"

namespace qorvat::groups {
namespace {

using qxd::FieldSpec;
using qxd::TypeConstraint;
using Code = TypeConstraint::Code;

// Tests the kind of the value and nothing else; length and content are not looked at.
TypeConstraint text_x() {
  return TypeConstraint::custom("x text", [](const qxd::QxdType& v) { return v.kind() == qxd::Kind::x; });
}

// Every field optional, in the order older programs wrote them.
qxd::SectionSchema legacy_schema() {
  // One flat list serves two shapes: the gen_ and t_ names are later read as single values, the
  // m_, l_, b_ and v_ names as columns with one value per record.
  qxd::SectionSchema s{"molecule_roster", {}, std::nullopt};
  auto add = [&](std::initializer_list<const char*> names, TypeConstraint c) {
    for (const char* n : names) s.fields.push_back(FieldSpec{n, c, false, std::nullopt, std::nullopt});
  };
  add({"version"}, Code::AnyUnsigned);
  add({"molecule_id", "gen_founder"}, Code::AnyHash);
  add({"gen_osc"}, Code::Any);
  add({"gen_from_genesis"}, Code::AnyUnsigned);
  add({"gen_title"}, text_x());
  add({"gen_sig", "gen_signer", "m_party", "m_proof"}, Code::AnyHash);
  add({"m_name"}, text_x());
  add({"m_avatar"}, Code::AnyHash);
  add({"m_osc"}, Code::Any);
  add({"m_sponsor", "m_sig", "m_signer", "l_party"}, Code::AnyHash);
  add({"l_osc"}, Code::Any);
  add({"l_sig", "l_signer", "t_party"}, Code::AnyHash);
  add({"t_title"}, text_x());
  add({"t_osc"}, Code::Any);
  add({"t_sig", "t_signer", "b_party", "b_device"}, Code::AnyHash);
  add({"b_era", "b_set"}, Code::AnyUnsigned);
  add({"b_mlkem", "b_x", "b_hqc", "b_osc"}, Code::Any);
  add({"b_sig", "v_voucher", "v_subject"}, Code::AnyHash);
  add({"v_osc"}, Code::Any);
  add({"v_withdrawn"}, Code::AnyUnsigned);
  add({"v_sig", "v_signer"}, Code::AnyHash);
  return s;
}

// Record i of a column group is spread over index i of each column, so the row count is the
// smallest column size. With 3 parties, 3 times and 2 signatures the result is 2, and the third
// row is dropped rather than read past the end of the signatures. One absent column that reads as
// empty gives 0 rows.
template <class... Columns>
std::size_t shortest(const Columns&... c) {
  return std::min({c.size()...});
}

}  // namespace

// Reads the document as one typed section, then rebuilds each kind of record from its own group of
// fields. A failed section read, a missing molecule_id or a genesis without a signature fails the
// whole roster; other gaps just leave records out. Signatures are carried over, not checked, here.
std::expected<MoleculeRoster, std::string> decode_legacy_roster(base::ByteView document) {
  auto section = qxd::read_typed_section(legacy_schema(), document);
  if (!section) return std::unexpected("roster failed verified read: " + section.error().display());
  const qxd::FieldList f = section->fields;
  auto id = qxd::required_field(f, "molecule_id");
  if (!id) return std::unexpected("molecule_id: " + id.error());
  MoleculeRoster out{*id, {}};
  // Refers into out, so the inserts below fill the roster that is returned.
  RosterRecords& r = out.records;

  // The founder field decides whether there is a genesis at all. Once it is there the signature is
  // mandatory, while the time, flag, title and signer fall back to defaults when absent.
  if (auto founder = qxd::required_field(f, "gen_founder")) {
    const auto sig = qxd::field_hash64(f, "gen_sig");
    if (!sig) return std::unexpected(std::string("genesis without a signature"));
    r.genesis = GenesisRecord{*id,
                              *founder,
                              qxd::field_i64(f, "gen_osc").value_or(0),
                              qxd::field_u64(f, "gen_from_genesis").value_or(0) != 0,
                              qxd::field_text(f, "gen_title").value_or(std::string()),
                              *sig,
                              qxd::required_field(f, "gen_signer").value_or(Id32{})};
  }

  {
    auto party = qxd::column_hash32(f, "m_party"), proof = qxd::column_hash32(f, "m_proof"),
         avatar = qxd::column_hash32(f, "m_avatar"), sponsor = qxd::column_hash32(f, "m_sponsor"),
         signer = qxd::column_hash32(f, "m_signer");
    auto name = qxd::column_text(f, "m_name");
    auto osc = qxd::column_i64(f, "m_osc");
    auto sig = qxd::column_sig64(f, "m_sig");
    const std::size_t n = shortest(party, proof, avatar, sponsor, signer, name, osc, sig);
    for (std::size_t i = 0; i < n; ++i) {
      // Each index is visited once, so the name can be moved out of its column; the fixed-size ids
      // are plainly copied.
      r.insert_member({party[i], proof[i], std::move(name[i]), avatar[i], osc[i], sponsor[i], sig[i], signer[i]});
    }
  }
  {
    auto voucher = qxd::column_hash32(f, "v_voucher"), subject = qxd::column_hash32(f, "v_subject"),
         signer = qxd::column_hash32(f, "v_signer");
    auto osc = qxd::column_i64(f, "v_osc");
    auto withdrawn = qxd::column_u64(f, "v_withdrawn");
    auto sig = qxd::column_sig64(f, "v_sig");
    const std::size_t n = shortest(voucher, subject, signer, osc, withdrawn, sig);
    for (std::size_t i = 0; i < n; ++i) {
      // The withdrawn flag is stored as a number: 0 means the vouch holds, and any other value
      // means withdrawn.
      r.insert_vouch({voucher[i], subject[i], osc[i], withdrawn[i] != 0, sig[i], signer[i]});
    }
  }
  {
    auto party = qxd::column_hash32(f, "b_party"), device = qxd::column_hash32(f, "b_device");
    auto era = qxd::column_u64(f, "b_era"), set = qxd::column_u64(f, "b_set");
    auto mlkem = qxd::column_bytes(f, "b_mlkem"), x = qxd::column_bytes(f, "b_x"), hqc = qxd::column_bytes(f, "b_hqc");
    auto osc = qxd::column_i64(f, "b_osc");
    auto sig = qxd::column_sig64(f, "b_sig");
    const std::size_t n = shortest(party, device, era, set, mlkem, x, hqc, osc, sig);
    for (std::size_t i = 0; i < n; ++i) {
      // The set is read as 64 bits but kept as one byte, so the mask leaves the low 8 bits: 3
      // stays 3. The three key columns hold byte strings of varying size and are moved, not
      // copied.
      r.insert_bundle({party[i], device[i], era[i], static_cast<std::uint8_t>(set[i] & 0xFF), std::move(mlkem[i]),
                       std::move(x[i]), std::move(hqc[i]), osc[i], sig[i]});
    }
  }
  // The title is a single record rather than a column group. It is offered only when all five
  // parts are present; otherwise it is left out without an error and the rest of the roster still
  // decodes.
  if (auto party = qxd::required_field(f, "t_party")) {
    auto title = qxd::field_text(f, "t_title");
    auto osc = qxd::field_i64(f, "t_osc");
    auto sig = qxd::field_hash64(f, "t_sig");
    auto signer = qxd::required_field(f, "t_signer");
    if (title && osc && sig && signer) r.offer_title({*party, std::move(*title), *osc, *sig, *signer});
  }
  {
    auto party = qxd::column_hash32(f, "l_party"), signer = qxd::column_hash32(f, "l_signer");
    auto osc = qxd::column_i64(f, "l_osc");
    auto sig = qxd::column_sig64(f, "l_sig");
    const std::size_t n = shortest(party, signer, osc, sig);
    for (std::size_t i = 0; i < n; ++i) r.insert_leave({party[i], osc[i], sig[i], signer[i]});
  }
  return out;
}

}  // namespace qorvat::groups
