#pragma once
// The roster document: an unsigned document naming the group (section
// "molecule_roster", codec version 3) with one section per record, every kind
// in a fixed order and every record of a kind sorted by its key, so equal
// record sets give equal sections whatever order their records came in.
// Signatures are not checked here.
//
// Older programs stored the parallel-column layout: one "molecule_roster"
// section whose n-th record of a kind is made of the n-th field of each of the
// kind's names. It is read only; the loader rewrites it in the current layout.

#include <expected>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "base/clock.hpp"
#include "qorvat/groups/records.hpp"
#include "qxd/section.hpp"

namespace qorvat::groups {

inline constexpr std::uint64_t kRosterCodecVersion = 3;

// The sections of a roster document, in document order.
std::vector<qxd::QxdSection> roster_sections(const Id32& molecule_id, const RosterRecords& records);

std::expected<base::Bytes, std::string> encode_molecule_roster(const Id32& molecule_id, const RosterRecords& records,
                                                               base::Clock& clock = base::system_clock());

// Errors: "roster failed verified read: {}", "roster: no molecule_roster
// section", "roster: codec version {} refused (this build reads 3)" (Some(n) or
// None), "roster: molecule_id", "genesis without its founder, signature or
// signer", "genesis without its stamp". Incomplete record sections are skipped.
std::expected<MoleculeRoster, std::string> decode_molecule_roster(base::ByteView document);

// The parallel-column layout. Errors: "roster failed verified read: {}",
// "molecule_id: {}", "genesis without a signature".
std::expected<MoleculeRoster, std::string> decode_legacy_roster(base::ByteView document);

// Whether two roster documents hold the same sections (their headers, with the
// time of encoding, aside). A document that does not read differs from any.
bool same_roster_sections(base::ByteView a, base::ByteView b);

// The current layout, else the older one; the current reader's error when both refuse.
std::expected<MoleculeRoster, std::string> decode_any_roster(base::ByteView document);

}  // namespace qorvat::groups
