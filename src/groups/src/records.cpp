/*
 * Decides which record a roster holds when two claim the same place. Members, leaves and bundles
 * go through keep_newest, which asks supersedes, and the title puts its single slot to the same
 * test. Vouches differ: a voucher and subject pair keeps a whole history, sorted by time with one
 * record per time. The inserts and offer_title return true only when the held state changed.
 */
#include "qorvat/groups/records.hpp"

#include <algorithm>

namespace qorvat::groups {
namespace {

// Whether `incoming` takes the place of `held`: a newer time, or at the same
// time a different record with the larger signature.
template <class R>
bool supersedes(const R& incoming, std::int64_t incoming_osc, const Sig64& incoming_sig, const R& held,
                std::int64_t held_osc, const Sig64& held_sig) {
  if (incoming_osc != held_osc) return incoming_osc > held_osc;
  return incoming_sig > held_sig && !(incoming == held);
}

template <class Map, class Key, class R, class Osc, class SigOf>
bool keep_newest(Map& map, const Key& key, R record, Osc osc, SigOf sig) {
  // The record goes in as an lvalue, so it is copied and still whole for the comparison when the
  // key is taken.
  auto [at, inserted] = map.try_emplace(key, record);
  if (inserted) return true;
  if (!supersedes(record, osc(record), sig(record), at->second, osc(at->second), sig(at->second))) return false;
  at->second = std::move(record);
  return true;
}

}  // namespace

bool RosterRecords::insert_member(MemberRecord record) {
  // Copied out first, because the record is moved away in the same call that takes the key.
  const Id32 key = record.m_party;
  return keep_newest(members, key, std::move(record), [](const MemberRecord& r) { return r.m_osc; },
                     [](const MemberRecord& r) -> const Sig64& { return r.m_sig; });
}

bool RosterRecords::insert_leave(LeaveRecord record) {
  const Id32 key = record.l_party;
  return keep_newest(leaves, key, std::move(record), [](const LeaveRecord& r) { return r.l_osc; },
                     [](const LeaveRecord& r) -> const Sig64& { return r.l_sig; });
}

bool RosterRecords::insert_bundle(BundleRecord record) {
  const PartyDevice key{record.b_party, record.b_device};
  return keep_newest(bundles, key, std::move(record), [](const BundleRecord& r) { return r.b_osc; },
                     [](const BundleRecord& r) -> const Sig64& { return r.b_sig; });
}

bool RosterRecords::offer_title(TitleRecord record) {
  if (title && !supersedes(record, record.t_osc, record.t_sig, *title, title->t_osc, title->t_sig)) return false;
  title = std::move(record);
  return true;
}

std::string held_title(const RosterRecords& records) {
  if (records.title) return records.title->t_title;
  return records.genesis ? records.genesis->gen_title : std::string();
}

bool RosterRecords::insert_vouch(VouchRecord record) {
  // Only the founder's self-vouch is kept, so genesis must be set before that vouch arrives, or it
  // is refused.
  if (record.v_voucher == record.v_subject && (!genesis || genesis->gen_founder != record.v_voucher)) return false;
  std::vector<VouchRecord>& history = vouches[VouchKey{record.v_voucher, record.v_subject}];
  // With 10, 20 and 30 held, a record at 25 goes in before 30, while another at 20 has to
  // supersede the held one.
  const auto at = std::ranges::lower_bound(history, record.v_osc, {}, &VouchRecord::v_osc);
  if (at != history.end() && at->v_osc == record.v_osc) {
    if (!supersedes(record, record.v_osc, record.v_sig, *at, at->v_osc, at->v_sig)) return false;
    *at = std::move(record);
    return true;
  }
  history.insert(at, std::move(record));
  return true;
}

}  // namespace qorvat::groups
