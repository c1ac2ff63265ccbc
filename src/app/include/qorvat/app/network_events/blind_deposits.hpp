#pragma once
// Blind deposits: this device keeps the fleet secret S alive at its friends
// without any of them learning it. Each friend with a woven friendship keeps
// S blinded with a pad only this device can compute; a device that lost S
// probes its friends and siblings and unblinds (or opens a sibling's seal) to
// get it back; when every reachable friend and every sibling missed, a new S
// is made. The pass, the arm and the generation run on the UI thread; disk
// writes go to the seal worker.
//
// An acknowledgement or a served answer counts only from a current device of
// the contact its request went to, under that contact's token.

#include <cstdint>
#include <map>
#include <optional>
#include <set>

#include "qorvat/network/status/status_update.hpp"
#include "qorvat/types/contact.hpp"
#include "qorvat/app/network_events/blind_values.hpp"
#include "qorvat/app/network_events/drain_steps.hpp"

namespace qorvat::app {

struct AppState;

inline constexpr std::int64_t kBlindOpExpiryTicks = 21'306'117'390;  // 15 s
inline constexpr std::int64_t kBlindStaleTicks = 852'244'695'600;    // 600 s
inline constexpr std::int64_t kBlindAheadTicks = 426'122'347'800;    // 300 s

enum class BlindOpKind : std::uint8_t { none, put, get };
// The operation in flight toward one contact.
struct BlindOp {
  BlindKey rid{};
  std::int64_t started = 0;  // Orven ticks
  BlindOpKind kind = BlindOpKind::none;
};

struct BlindFields {
  SSlot s_slot;
  DepositWar deposit_war;
  // By contact id, in memory only: the operation in flight, and the contacts
  // whose probe ended without a usable S.
  std::map<BlindKey, BlindOp> blind_ops;
  std::set<BlindKey> blind_probed;
};

// Whether the contact takes part: online, chain woven, ceremony complete.
bool blind_eligible(const types::Contact& contact);
// The conversation token of the contact for blind frames: over our sibling
// party id for a sibling (none without device keys), our identity's key otherwise.
std::optional<BlindKey> blind_token(AppState& app, const types::Contact& contact);

// The deposit and probe pass: a put of S (or, without S, a get) to every
// eligible contact that has nothing in flight younger than 15 s.
void blind_op_tick(AppState& app);
// The generation of the deferred stage: after a miss in this pass, with the
// slot empty, nothing in flight, every eligible contact and every sibling
// probed, a new provisional S, deposited at once.
void generate_s_after_misses(AppState& app, StatusCall& call);

void on_blind_frame(AppState& app, StatusCall& call, const network::status::BlindFrameReceived& update);
void install_blind_arms(StatusHandlers& handlers);

}  // namespace qorvat::app
