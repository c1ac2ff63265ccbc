/*
 * Works out who stood as a member at a given time by following vouches back to the founder. A
 * party stands if it was joined at that time and some voucher's newest usable vouch is not a
 * withdrawal; that voucher must itself have stood when it vouched. The walk ends at the founder's
 * self-vouch. StandingWalk remembers its answers per party and time, so one walk can serve many
 * questions about the same unchanged records.
 */
#include "qorvat/groups/standing.hpp"

#include <cstring>
#include <unordered_map>

namespace qorvat::groups {
namespace {

// Deeper vouch chains than this decide nothing: a bound on the walk's stack.
constexpr int kMaxDepth = 1024;

struct AtKey {
  Id32 party;
  std::int64_t t;
  friend bool operator==(const AtKey&, const AtKey&) = default;
};

// Only the first eight bytes of the party enter the hash; equality compares the whole key, so a
// collision costs time, not correctness.
struct AtKeyHash {
  std::size_t operator()(const AtKey& k) const noexcept {
    std::uint64_t word = 0;
    std::memcpy(&word, k.party.data(), sizeof word);
    return static_cast<std::size_t>((word ^ static_cast<std::uint64_t>(k.t)) * 0x9E3779B97F4A7C15ull);
  }
};

class StandingWalk {
 public:
  explicit StandingWalk(const RosterRecords& records) : s_(records) {
    memo_.reserve(records.members.size() + records.vouches.size());  // about one entry per vouch walked
  }

  bool stood(const Id32& party, std::int64_t t, int depth = 0) {
    if (depth > kMaxDepth) return false;
    const auto [at, fresh] = memo_.try_emplace(AtKey{party, t}, State::walking);
    if (!fresh) return at->second == State::yes;  // a cycle at one time counts as no
    const bool yes = member_at(party, t) && vouched(party, t, depth);
    // Looked up again because the recursion may have added entries and rehashed the map, which
    // makes `at` invalid.
    memo_[AtKey{party, t}] = yes ? State::yes : State::no;
    return yes;
  }

 private:
  enum class State : std::uint8_t { walking, yes, no };

  bool member_at(const Id32& party, std::int64_t t) const {
    const auto m = s_.members.find(party);
    if (m == s_.members.end()) return false;
    const auto l = s_.leaves.find(party);
    if (l == s_.leaves.end()) return true;
    const std::int64_t left = l->second.l_osc, joined = m->second.m_osc;
    // Joined at 150 after leaving at 100: true at 100, false at 120, true again from 150.
    return t <= left || (joined > left && t >= joined);
  }

  bool vouched(const Id32& party, std::int64_t t, int depth) {
    std::int64_t floor = std::numeric_limits<std::int64_t>::min();
    bool floor_open = false;  // records must be newer than the leave
    if (const auto l = s_.leaves.find(party); l != s_.leaves.end() && t > l->second.l_osc) {
      floor = l->second.l_osc;
      floor_open = true;
    }
    const bool founder = s_.genesis && s_.genesis->gen_founder == party;
    // The histories about `party` sit together (keys order by subject first).
    for (auto it = s_.vouches.lower_bound(VouchKey{Id32{}, party}); it != s_.vouches.end() && it->first.subject == party;
         ++it) {
      const Id32& voucher = it->first.voucher;
      const std::vector<VouchRecord>& history = it->second;
      for (auto r = history.rbegin(); r != history.rend(); ++r) {
        // Newest first, so a vouch after t is skipped, but the first one at or before the leave
        // ends this history. With a leave at 100 and t at 150, a vouch at 120 can count and one at
        // 100 cannot.
        if (r->v_osc > t) continue;
        if (r->v_osc < floor || (floor_open && r->v_osc == floor)) break;
        const bool qualifies =
            voucher == party ? founder && member_at(party, r->v_osc) : stood(voucher, r->v_osc, depth + 1);
        // A vouch made while its voucher did not stand is passed over, withdrawal or not, and an
        // older one may still decide.
        if (!qualifies) continue;
        if (!r->v_withdrawn) return true;
        break;
      }
    }
    return false;
  }

  const RosterRecords& s_;
  std::unordered_map<AtKey, State, AtKeyHash> memo_;
};

}  // namespace

bool stood_at(const RosterRecords& records, const Id32& party, std::int64_t t) {
  return StandingWalk(records).stood(party, t);
}

bool is_standing(const RosterRecords& records, const Id32& party) { return stood_at(records, party, kNow); }

std::vector<Id32> chain_ids_matching(const RosterRecords& records) {
  std::vector<Id32> out;
  // One walk for all members, so chains they share are worked out once.
  StandingWalk walk(records);
  for (const auto& [party, member] : records.members) {
    if (walk.stood(party, kNow)) out.push_back(party);
  }
  return out;  // the members map is ordered by party
}

}  // namespace qorvat::groups
