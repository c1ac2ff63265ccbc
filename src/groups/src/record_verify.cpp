/*
 * Decides which incoming roster records are taken into a group. A batch is flattened, checked for
 * time and signature, and joined to the records already waiting; the Verifier then goes over them
 * until no more can be settled. A record is taken when its signing device is trusted for the party
 * it acts for, refused when that device is known as another party's, and otherwise put on the
 * roster's waiting list. Taking one record can make others trusted, so the order within a batch
 * matters less than the repeated passes.
 */
#include "qorvat/groups/record_verify.hpp"

#include <algorithm>
#include <limits>
#include <set>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/groups/record_messages.hpp"
#include "qorvat/groups/standing.hpp"

namespace qorvat::groups {
namespace {

using logging::LogValue;

LogValue id8(const Id32& id) { return LogValue::of_text(base::to_hex(base::ByteView(id).first(4))); }

// The party a record acts for, the key that signed it and its kind's word.
struct Acting {
  // References into the record that was visited: an Acting must not outlive that record or be read
  // after it has been moved from.
  const Id32& party;
  const Id32& signer;
  const char* kind;
};

Acting acting(const AnyRecord& record) {
  struct Visit {
    Acting operator()(const GenesisRecord& r) const { return {r.gen_founder, r.gen_signer, "genesis"}; }
    Acting operator()(const MemberRecord& r) const { return {r.m_party, r.m_signer, "member"}; }
    Acting operator()(const LeaveRecord& r) const { return {r.l_party, r.l_signer, "leave"}; }
    Acting operator()(const TitleRecord& r) const { return {r.t_party, r.t_signer, "title"}; }
    // A bundle names no separate signer, so its device fills that role.
    Acting operator()(const BundleRecord& r) const { return {r.b_party, r.b_device, "bundle"}; }
    Acting operator()(const VouchRecord& r) const { return {r.v_voucher, r.v_signer, "vouch"}; }
  };
  return std::visit(Visit{}, record);
}

bool in_future(std::int64_t osc, const std::function<std::int64_t()>& now) {
  const std::int64_t t = now();
  // Clamps the limit when adding the allowance would overflow. If now is within
  // kAllowedFutureTicks of the largest value, the limit becomes that largest value and no time
  // counts as future.
  const std::int64_t limit = t > std::numeric_limits<std::int64_t>::max() - kAllowedFutureTicks
                                 ? std::numeric_limits<std::int64_t>::max()
                                 : t + kAllowedFutureTicks;
  return osc > limit;
}

// The time and signature checks of one incoming record, with their log lines.
// The genesis has no time check; the genesis and the title are dropped quietly.
bool on_time_and_signed(const AnyRecord& record, const std::function<std::int64_t()>& now) {
  struct Visit {
    const std::function<std::int64_t()>& now;
    bool checked(std::int64_t osc, bool signed_ok, const char* future, const char* bad,
                 std::initializer_list<LogValue> ids) const {
      // The time is judged first, so a record that is both late-dated and badly signed is logged
      // as dated in the future.
      if (in_future(osc, now)) {
        logging::info(future, ids);
        return false;
      }
      if (!signed_ok) logging::info(bad, ids);
      return signed_ok;
    }
    bool operator()(const GenesisRecord& r) const { return genesis_signature_ok(r); }
    bool operator()(const MemberRecord& r) const {
      return checked(r.m_osc, member_signature_ok(r), "MOLECULE: member record for {} is dated in the future \u2014 refused",
                     "MOLECULE: member record for {} fails its signature \u2014 skipped", {id8(r.m_party)});
    }
    bool operator()(const LeaveRecord& r) const {
      return checked(r.l_osc, leave_signature_ok(r), "MOLECULE: leave record for {} is dated in the future \u2014 refused",
                     "MOLECULE: leave record for {} fails its signature \u2014 skipped", {id8(r.l_party)});
    }
    bool operator()(const VouchRecord& r) const {
      return checked(r.v_osc, vouch_signature_ok(r), "MOLECULE: vouch {} \u2192 {} is dated in the future \u2014 refused",
                     "MOLECULE: vouch {} \u2192 {} fails its signature \u2014 skipped", {id8(r.v_voucher), id8(r.v_subject)});
    }
    bool operator()(const BundleRecord& r) const {
      return checked(r.b_osc, bundle_signature_ok(r),
                     "MOLECULE: bundle for device {} is dated in the future \u2014 refused",
                     "MOLECULE: bundle for device {} fails its signature \u2014 skipped", {id8(r.b_device)});
    }
    bool operator()(const TitleRecord& r) const { return !in_future(r.t_osc, now) && title_signature_ok(r); }
  };
  return std::visit(Visit{now}, record);
}

// Batch order: genesis, members, vouches, bundles, title, leaves.
void flatten(RosterRecords& in, std::vector<AnyRecord>& out) {
  if (in.genesis) out.emplace_back(std::move(*in.genesis));
  for (auto& [k, m] : in.members) out.emplace_back(std::move(m));
  for (auto& [k, history] : in.vouches) {
    for (VouchRecord& v : history) out.emplace_back(std::move(v));
  }
  for (auto& [k, b] : in.bundles) out.emplace_back(std::move(b));
  if (in.title) out.emplace_back(std::move(*in.title));
  for (auto& [k, l] : in.leaves) out.emplace_back(std::move(l));
}

bool listed(const std::vector<Id32>& list, const Id32& id) { return std::ranges::find(list, id) != list.end(); }

// The devices the held records name for the party.
std::vector<Id32> held_devices(const RosterRecords& r, const Id32& party) {
  std::vector<Id32> out;
  if (const auto m = r.members.find(party); m != r.members.end()) out.push_back(m->second.m_signer);
  // The bundle map is ordered by party and then device, so the party's bundles lie next to each
  // other. The walk ends at the first key of another party. A device can appear twice in the
  // result when it also signed the member record.
  for (auto b = r.bundles.lower_bound({party, Id32{}}); b != r.bundles.end() && b->first.first == party; ++b) {
    out.push_back(b->first.second);
  }
  return out;
}

// A record to judge; `fresh` when it came in this batch rather than from the waiting list.
struct Pending {
  AnyRecord record;
  bool fresh = true;
};

class Verifier {
 public:
  // The roster and the trust callbacks are held by reference and must outlive the Verifier; the
  // sponsor is copied.
  Verifier(MoleculeRoster& roster, const DeviceTrust& trust, BatchSource source, std::optional<Id32> sponsor)
      : roster_(roster), r_(roster.records), trust_(trust), source_(source), sponsor_(sponsor) {}

  // Takes, refuses or keeps each record until nothing moves; what is left waits.
  bool run(std::vector<Pending> pending) {
    bool moved = true;
    // Ends because a further round needs progress, and progress takes at least one record out of
    // pending: a bundle that waits in round one may be taken in round two, after its party's
    // member record.
    while (moved && !pending.empty()) {
      moved = false;
      std::vector<Pending> left;
      for (Pending& p : pending) {
        switch (judge(p.record)) {
          case Verdict::take: take(std::move(p.record)); moved = true; break;
          case Verdict::refuse: moved = true; break;
          case Verdict::wait: left.push_back(std::move(p)); break;
        }
      }
      pending = std::move(left);
      // Introductions are tried only once plain judging has stalled, and one success sends the
      // remaining records back through judge.
      if (!moved) moved = introduce(pending);
    }
    for (Pending& p : pending) park(std::move(p));
    return changed_;
  }

 private:
  enum class Verdict : std::uint8_t { take, refuse, wait };

  // Whether the device is known as another party's.
  bool owned_elsewhere(const Id32& party, const Id32& device) const {
    // The callbacks in DeviceTrust may be unset, so each is tested before use. An owner equal to
    // the party does not end the search: the held records below can still name the device for
    // someone else.
    if (trust_.owner) {
      if (const auto owner = trust_.owner(device); owner && *owner != party) return true;
    }
    for (const auto& [p, m] : r_.members) {
      if (p != party && m.m_signer == device) return true;
    }
    for (const auto& [key, b] : r_.bundles) {
      if (key.first != party && key.second == device) return true;
    }
    return false;
  }

  Verdict judge(const AnyRecord& record) {
    if (std::holds_alternative<GenesisRecord>(record) && r_.genesis) return Verdict::refuse;  // never replaced
    const Acting a = acting(record);
    // Trust is asked before ownership, so a device trusted for this party is accepted even if
    // another party's records name it too.
    if (device_trusted(r_, trust_, a.party, a.signer)) return Verdict::take;
    if (owned_elsewhere(a.party, a.signer)) {
      logging::info("MOLECULE: {} record for {} signed by {} \u2014 not a device of that party; refused",
                    {LogValue::of_text(a.kind), id8(a.party), id8(a.signer)});
      return Verdict::refuse;
    }
    // Comes after the ownership test, so a join snapshot cannot hand a device known as one party's
    // to another.
    if (source_ == BatchSource::join_snapshot && snapshot_vouches_for(record, a)) return Verdict::take;
    return Verdict::wait;
  }

  // In our join's snapshot, a record whose signer nobody trusts yet counts
  // when it is the sponsor's, when it is a party's own member record, or when
  // the device the party's member record names signed it.
  bool snapshot_vouches_for(const AnyRecord& record, const Acting& a) const {
    if (sponsor_ && a.party == *sponsor_) return true;
    if (std::holds_alternative<MemberRecord>(record)) return true;
    const auto m = r_.members.find(a.party);
    return m != r_.members.end() && m->second.m_signer == a.signer;
  }

  void take(AnyRecord record) {
    // Copied before the record is moved from below. Withdrawn vouches are left out, as they must
    // not introduce anyone.
    if (const auto* v = std::get_if<VouchRecord>(&record); v && !v->v_withdrawn) vouched_.push_back(*v);
    struct Visit {
      RosterRecords& r;
      bool operator()(GenesisRecord g) const {
        if (r.genesis) return false;
        r.genesis = std::move(g);
        return true;
      }
      bool operator()(MemberRecord m) const { return r.insert_member(std::move(m)); }
      bool operator()(LeaveRecord l) const { return r.insert_leave(std::move(l)); }
      bool operator()(TitleRecord t) const { return r.offer_title(std::move(t)); }
      bool operator()(BundleRecord b) const { return r.insert_bundle(std::move(b)); }
      bool operator()(VouchRecord v) const { return r.insert_vouch(std::move(v)); }
    };
    // The compound assignment runs the insert even when changed_ is already true; a
    // short-circuiting or would skip it and lose the record.
    changed_ |= std::visit(Visit{r_}, std::move(record));
  }

  // A member record of a party with no device we trust, vouched for in this
  // batch by a voucher standing at the vouch, is taken; its signer is then
  // trusted for the party.
  bool introduce(std::vector<Pending>& pending) {
    for (auto it = pending.begin(); it != pending.end(); ++it) {
      const auto* m = std::get_if<MemberRecord>(&it->record);
      // A party that already has a device in the held records is passed over, so a vouch cannot
      // bring in a second signer for it.
      if (m == nullptr || !held_devices(r_, m->m_party).empty()) continue;
      if (trust_.devices && !trust_.devices(m->m_party).empty()) continue;  // a party we know: its fold decides
      const bool vouched = std::ranges::any_of(vouched_, [&](const VouchRecord& v) {
        // The vouch must come from someone else and from a party that stood in the group at the
        // time of the vouch, not merely now.
        return v.v_subject == m->m_party && v.v_voucher != m->m_party && stood_at(r_, v.v_voucher, v.v_osc);
      });
      if (!vouched) continue;
      // The record is moved out before erase destroys its slot. The function returns at once
      // because erase invalidates the iterator, and because the new member may let waiting records
      // be judged again.
      AnyRecord record = std::move(it->record);
      pending.erase(it);
      take(std::move(record));
      return true;
    }
    return false;
  }

  // Waits; a record new to the list asks for its party's fleet (once a batch).
  void park(Pending p) {
    AnyRecord& record = p.record;
    const Acting a = acting(record);
    // The proof comes from the record itself when it is a member record, otherwise from the
    // party's held member record. With neither there is nothing to ask a refresh for, and the
    // record just waits.
    std::optional<Id32> proof;
    if (const auto* m = std::get_if<MemberRecord>(&record)) {
      proof = m->m_proof;
    } else if (const auto held = r_.members.find(a.party); held != r_.members.end()) {
      proof = held->second.m_proof;
    }
    // Records that were already waiting do not ask again, so repeated rechecks cause no repeated
    // refreshes. asked_ limits several records with one proof to a single request.
    if (p.fresh && proof && trust_.refresh && !asked_.contains(*proof)) {
      asked_.insert(*proof);
      trust_.refresh(*proof);
    }
    if (std::ranges::find(roster_.waiting, record) != roster_.waiting.end()) return;
    // New records join at the back, so when the list grows past its limit the longest waiting ones
    // are dropped.
    roster_.waiting.push_back(std::move(record));
    while (roster_.waiting.size() > kMaxWaitingRecords) roster_.waiting.pop_front();
  }

  MoleculeRoster& roster_;
  RosterRecords& r_;
  const DeviceTrust& trust_;
  BatchSource source_;
  std::optional<Id32> sponsor_;
  bool changed_ = false;
  std::vector<VouchRecord> vouched_;  // taken in this batch
  std::set<Id32> asked_;
};

}  // namespace

// There are three ways to be trusted: the devices callback lists the device, a held member or
// bundle record names it, or the folded fleet contains it together with a held device. With D1
// held, a fleet of D1 and D2 makes D2 trusted, while a fleet of D2 and D3 does not.
bool device_trusted(const RosterRecords& records, const DeviceTrust& trust, const Id32& party, const Id32& device) {
  if (trust.devices && listed(trust.devices(party), device)) return true;
  const std::vector<Id32> held = held_devices(records, party);
  if (listed(held, device)) return true;
  // Without a held device nothing links the folded fleet to the party in this roster, so the fleet
  // is not even asked for.
  if (!trust.folded || held.empty()) return false;
  const std::vector<Id32> fleet = trust.folded(party);
  return listed(fleet, device) && std::ranges::any_of(held, [&](const Id32& d) { return listed(fleet, d); });
}

// Returns whether the held records changed; a record that merely joins the waiting list does not
// count. An index out of range throws from at.
bool verify_molecule_records(std::vector<MoleculeRoster>& rosters, std::size_t index, RosterRecords incoming,
                             const DeviceTrust& trust, const std::function<std::int64_t()>& now, BatchSource source,
                             const std::optional<Id32>& sponsor) {
  MoleculeRoster& roster = rosters.at(index);
  std::vector<Pending> pending;
  // Waiting records go in front of the new ones and are not put through the time and signature
  // checks here.
  for (AnyRecord& record : roster.waiting) pending.push_back(Pending{std::move(record), false});
  // The list now holds moved-from records, so it is emptied before run, which parks afresh
  // whatever still cannot be decided.
  roster.waiting.clear();
  std::vector<AnyRecord> batch;
  flatten(incoming, batch);
  for (AnyRecord& record : batch) {
    if (on_time_and_signed(record, now)) pending.push_back(Pending{std::move(record), true});
  }
  return Verifier(roster, trust, source, sponsor).run(std::move(pending));
}

// Passes an empty batch, so just the waiting records are judged again. Worth calling after the
// trust data has changed, since a record that waited may now be taken or refused.
bool recheck_waiting_records(std::vector<MoleculeRoster>& rosters, std::size_t index, const DeviceTrust& trust,
                             const std::function<std::int64_t()>& now) {
  return verify_molecule_records(rosters, index, RosterRecords{}, trust, now);
}

}  // namespace qorvat::groups
