#pragma once
// A group's roster as signed records: the founding genesis, member, leave,
// title, device bundle and vouch records, and the record set that merges them.
//
// Merging never removes a record. A keyed record moves forward only to a newer
// time; at an equal time a different record with the larger signature wins, so
// every device holding the same records holds the same set whatever order they
// came in. An identical record is a duplicate.

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/bytes.hpp"
#include "qorvat/types/friendship_chains.hpp"

namespace qorvat::groups {

using types::Id32;
using Sig64 = std::array<std::uint8_t, 64>;

struct GenesisRecord {
  Id32 molecule_id{};  // the roster's group id, not written in the genesis section
  Id32 gen_founder{};
  std::int64_t gen_osc = 0;
  bool gen_from_genesis = false;  // history from the group's start, else from each member's join
  std::string gen_title;
  Sig64 gen_sig{};
  Id32 gen_signer{};
  friend bool operator==(const GenesisRecord&, const GenesisRecord&) = default;
};

struct MemberRecord {
  Id32 m_party{};
  Id32 m_proof{};  // the member identity's handle proof
  std::string m_name;
  Id32 m_avatar{};
  std::int64_t m_osc = 0;
  Id32 m_sponsor{};  // the founder's own record names the founder
  Sig64 m_sig{};
  Id32 m_signer{};
  friend bool operator==(const MemberRecord&, const MemberRecord&) = default;
};

struct LeaveRecord {
  Id32 l_party{};
  std::int64_t l_osc = 0;
  Sig64 l_sig{};
  Id32 l_signer{};
  friend bool operator==(const LeaveRecord&, const LeaveRecord&) = default;
};

struct TitleRecord {
  Id32 t_party{};
  std::string t_title;
  std::int64_t t_osc = 0;
  Sig64 t_sig{};
  Id32 t_signer{};
  friend bool operator==(const TitleRecord&, const TitleRecord&) = default;
};

// Algorithm-set bits of a bundle.
inline constexpr std::uint8_t kBundleMlKem = 0x01;
inline constexpr std::uint8_t kBundleX25519 = 0x02;
inline constexpr std::uint8_t kBundleHqc = 0x04;

// One device's public keys for an era; signed by that device.
struct BundleRecord {
  Id32 b_party{};
  Id32 b_device{};
  std::uint64_t b_era = 0;
  std::uint8_t b_set = 0;
  base::Bytes b_mlkem;
  base::Bytes b_x;
  base::Bytes b_hqc;
  std::int64_t b_osc = 0;
  Sig64 b_sig{};
  friend bool operator==(const BundleRecord&, const BundleRecord&) = default;
};

struct VouchRecord {
  Id32 v_voucher{};
  Id32 v_subject{};
  std::int64_t v_osc = 0;
  bool v_withdrawn = false;
  Sig64 v_sig{};
  Id32 v_signer{};
  friend bool operator==(const VouchRecord&, const VouchRecord&) = default;
};

// A vouch history's key. Ordered by subject first, so the histories about one
// party sit together.
struct VouchKey {
  Id32 voucher{};
  Id32 subject{};
  friend bool operator==(const VouchKey&, const VouchKey&) = default;
  friend auto operator<=>(const VouchKey& a, const VouchKey& b) {
    if (auto c = a.subject <=> b.subject; c != 0) return c;
    return a.voucher <=> b.voucher;
  }
};

using PartyDevice = std::pair<Id32, Id32>;  // (b_party, b_device)

struct RosterRecords {
  std::optional<GenesisRecord> genesis;
  std::optional<TitleRecord> title;  // the newest accepted rename
  std::map<Id32, MemberRecord> members;
  std::map<Id32, LeaveRecord> leaves;
  std::map<PartyDevice, BundleRecord> bundles;
  // Each history ascending by v_osc, no two of one v_osc.
  std::map<VouchKey, std::vector<VouchRecord>> vouches;

  // Each returns true when the record was stored.
  bool insert_member(MemberRecord record);
  bool insert_leave(LeaveRecord record);
  bool insert_bundle(BundleRecord record);
  // A self-vouch is held only for the genesis founder.
  bool insert_vouch(VouchRecord record);
  bool offer_title(TitleRecord record);

  // The histories whose subject is `party`.
  auto histories_about(const Id32& party) const {
    return std::pair{vouches.lower_bound(VouchKey{Id32{}, party}), vouches.upper_bound(VouchKey{max_id(), party})};
  }

  friend bool operator==(const RosterRecords&, const RosterRecords&) = default;

 private:
  static Id32 max_id() {
    Id32 id;
    id.fill(0xFF);
    return id;
  }
};

// The group's title as held: the newest rename, else the founding title.
std::string held_title(const RosterRecords& records);

// One record of any kind.
using AnyRecord = std::variant<GenesisRecord, MemberRecord, LeaveRecord, TitleRecord, BundleRecord, VouchRecord>;

// A group's held roster: its group id and its records, and the records that
// verified but whose signer is no device we know yet, oldest first (in memory
// only, at most kMaxWaitingRecords).
struct MoleculeRoster {
  Id32 molecule_id{};
  RosterRecords records;
  std::deque<AnyRecord> waiting;
};

inline constexpr std::size_t kMaxWaitingRecords = 256;

}  // namespace qorvat::groups
