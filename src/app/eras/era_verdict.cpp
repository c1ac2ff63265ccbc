/*
 * Turns facts about a friend's era into one repair action and renders both as a single line of
 * text. classify_peer_era places the peer's tag and index against our chains, decide_era_verdict
 * weighs that class with trigger, ownership, capability and sibling state, and era_decision_text
 * prints the result. These functions change nothing and send nothing, so the caller has to carry
 * the verdict out.
 */
#include "qorvat/app/eras/era_verdict.hpp"

#include <variant>

namespace qorvat::app::era {

namespace {

using Kind = EraRepairVerdict::Kind;

EraRepairVerdict hold(std::string_view reason) { return {Kind::Hold, reason}; }
EraRepairVerdict fresh_keys(bool capable) { return {capable ? Kind::LightRatchet : Kind::HeavyWeave, {}}; }

EraRepairVerdict on_stale(const EraFacts& f) {
  switch (f.peer) {
    case PeerEra::NoRecord:
    case PeerEra::Same:
      return hold(kPeerMatches);
    case PeerEra::Behind:
      // A peer that is behind is left to its own repair unless it is stranded; the fleet is not
      // asked in either case.
      if (!f.stranded) return hold(kPeerBehind);
      return f.own ? EraRepairVerdict{Kind::ConsentFresh, {}} : hold(kNotOwner);
    case PeerEra::Ahead:
    case PeerEra::Foreign:
      break;
  }
  // The fleet is asked before ownership is checked, so a device that does not own the era still
  // pulls. NoSiblings and AllMissed fall through to the repair itself.
  if (f.siblings == FleetPullState::Unasked) return {Kind::PullFleet, {}};
  if (f.siblings == FleetPullState::Asked) return hold(kPullInFlight);
  if (!f.own) return hold(kNotOwner);
  return f.peer == PeerEra::Ahead ? fresh_keys(f.capable) : EraRepairVerdict{Kind::ConsentFresh, {}};
}

}  // namespace

PeerEra classify_peer_era(const types::FriendshipChains& chains, std::uint32_t tag, std::uint64_t index) {
  if (tag == 0) return PeerEra::NoRecord;
  if (types::era_tag(chains) == tag) return PeerEra::Same;
  // Order matters. With our index at 4, an unmatched tag is Behind at 3 and Ahead at 5, but the
  // retired tag is Behind at whatever index it comes with. At 4 itself the pending tag is Ahead
  // and a stranger is Foreign.
  if (index < chains.era_index || (chains.retired && chains.retired->tag == tag)) return PeerEra::Behind;
  if (index > chains.era_index) return PeerEra::Ahead;
  if (chains.pending && chains.pending->tag == tag) return PeerEra::Ahead;
  return PeerEra::Foreign;
}

EraRepairVerdict decide_era_verdict(const EraFacts& f) {
  if (std::holds_alternative<types::StaleEraObserved>(f.trigger)) return on_stale(f);
  if (std::holds_alternative<types::FleetAllMissed>(f.trigger)) {
    if (!f.own) return hold(kNotOwner);
    return f.peer == PeerEra::Foreign ? EraRepairVerdict{Kind::ConsentFresh, {}} : fresh_keys(f.capable);
  }
  // CadenceReached and NudgeReceived end here. Peer class and siblings do not count, and a peer
  // that is not capable holds instead of falling back to HeavyWeave.
  if (!f.own) return hold(kNotOwner);
  return f.capable ? EraRepairVerdict{Kind::LightRatchet, {}} : hold(kNotCapable);
}

std::string_view peer_era_name(PeerEra peer) {
  switch (peer) {
    case PeerEra::NoRecord: return "NoRecord";
    case PeerEra::Same: return "Same";
    case PeerEra::Ahead: return "Ahead";
    case PeerEra::Behind: return "Behind";
    case PeerEra::Foreign: return "Foreign";
  }
  return "Foreign";
}

std::string_view fleet_pull_name(FleetPullState state) {
  switch (state) {
    case FleetPullState::NoSiblings: return "NoSiblings";
    case FleetPullState::Unasked: return "Unasked";
    case FleetPullState::Asked: return "Asked";
    case FleetPullState::AllMissed: return "AllMissed";
  }
  return "AllMissed";
}

std::string render_trigger(const types::EraRepairTrigger& trigger) {
  if (const auto* s = std::get_if<types::StaleEraObserved>(&trigger)) {
    return "StaleEraObserved { peer_index: " + std::to_string(s->peer_index) +
           ", peer_tag: " + std::to_string(s->peer_tag) + " }";
  }
  if (std::holds_alternative<types::CadenceReached>(trigger)) return "CadenceReached";
  if (std::holds_alternative<types::NudgeReceived>(trigger)) return "NudgeReceived";
  return "FleetAllMissed";
}

std::string render_verdict(const EraRepairVerdict& verdict) {
  switch (verdict.kind) {
    case Kind::Hold: {
      std::string out = "Hold(\"";
      // Quotes and backslashes get a backslash in front, so the end of the reason stays clear.
      for (char ch : verdict.reason) {
        if (ch == '"' || ch == '\\') out += '\\';
        out += ch;
      }
      return out + "\")";
    }
    case Kind::PullFleet: return "PullFleet";
    case Kind::LightRatchet: return "LightRatchet";
    case Kind::HeavyWeave: return "HeavyWeave";
    case Kind::ConsentFresh: return "ConsentFresh";
  }
  return {};
}

std::string era_decision_text(const EraFacts& f, const EraRepairVerdict& verdict) {
  const auto flag = [](bool b) { return b ? "true" : "false"; };
  std::string out = render_trigger(f.trigger);
  out += " peer=";
  out += peer_era_name(f.peer);
  out += " stranded=";
  out += flag(f.stranded);
  out += " siblings=";
  out += fleet_pull_name(f.siblings);
  out += " own=";
  out += flag(f.own);
  out += " capable=";
  out += flag(f.capable);
  out += " \u2192 ";
  out += render_verdict(verdict);
  return out;
}

}  // namespace qorvat::app::era
