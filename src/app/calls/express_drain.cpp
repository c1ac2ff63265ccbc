/*
 * Opens call frames that arrived ahead of the lane and applies them to the current call. The drain
 * takes the queued frames and passes them through shape, replay, opening and clock checks in that
 * order; a frame that clears all of them has its nonce remembered and its signal applied. Derived
 * keys are cached in app.express_keys by friendship and era, for opening frames and for handing
 * keys out. Applying calls the inbound signal handler first and then updates app.call, if the ids
 * match. Drops that are logged go through a limiter per host.
 */
#include <algorithm>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/calls/call_drains.hpp"
#include "qorvat/app/network_events/handlers/fleet_arms.hpp"
#include "qorvat/wave/express_payload.hpp"
#include "qorvat/wave/media_slots.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::app {
namespace {

using logging::LogValue;
namespace conv = conversation;

// The key of one era, derived again only when its root changed.
const wave::ExpressKey& era_key(std::optional<ExpressEraKey>& slot, const base::Secret<32>& root, const CallKey& friendship) {
  // The root is kept beside its key, so when an era moves from current to retired the comparison
  // fails and the slot is derived anew. The returned reference points into the slot and lasts
  // until that is next replaced.
  if (!slot || !(slot->root == root)) slot = ExpressEraKey{root, wave::express_key(root.span(), friendship)};
  return slot->key;
}

// Gives an index into app.contacts. Siblings are passed over even when their friendship id
// matches.
std::optional<std::size_t> friend_with_friendship(const AppState& app, const CallKey& friendship) {
  for (std::size_t i = 0; i < app.contacts.size(); ++i) {
    const types::Contact& c = app.contacts[i];
    if (!c.sibling && c.friendship_id == friendship) return i;
  }
  return std::nullopt;
}

// The slot is filled whether or not the frame opens, so open_express can read the slot's key right
// after a success.
std::optional<conv::ExpressBody> try_era(std::optional<ExpressEraKey>& slot, const base::Secret<32>& root,
                                         const CallKey& friendship, base::ByteView datagram) {
  return wave::open_express_payload(era_key(slot, root, friendship), datagram);
}

// Expects a signal of a known kind, as the result of the lookup is dereferenced.
std::string kind_name(const conv::ExpressBody& body) {
  return std::string(conv::call_signal_name(*conv::call_signal_kind(body.signal)));
}

void apply_express(AppState& app, const wave::ExpressSignal& d, const OpenedExpress& opened, std::int64_t now) {
  const conv::ExpressBody& body = opened.body;
  const conv::CallSignalKind kind = *conv::call_signal_kind(body.signal);
  const types::Contact& contact = app.contacts[opened.contact];
  logging::info("WAVE: express {} from {} via {} (jumped the lane; id {}, active {})",
                {LogValue::of_text(kind_name(body)), LogValue::of_text(short_id(contact.id)),
                 LogValue::of_addr(d.from.to_log()), LogValue::of_text(call_id_hex(body.signal.id)),
                 LogValue::of_text(app.call ? call_id_hex(app.call->call_id) : std::string("none"))});
  // Runs before app.call is read, so a call the handler sets up from this very offer gets its
  // beat, friendship and source recorded in the same pass.
  if (app.inbound.handle_wave_signal) {
    WaveSignalSource from{std::nullopt, body.ts, false, false};
    if (body.lane_key) from.lane_key.emplace(std::span<const std::uint8_t, 32>(*body.lane_key));
    app.inbound.handle_wave_signal(app, opened.contact, body.signal, from);
  }
  // The handler may have replaced or ended the call, and a signal for another id must not touch
  // this one.
  if (!app.call || app.call->call_id != body.signal.id) return;
  wave::WaveState& call = *app.call;
  if (kind == conv::CallSignalKind::offer && wave::call_ringing(call) && !app.call_answered) {
    // Offers repeat, so beam_noted keeps the request and its log line to the first one that
    // carries a beam.
    if (body.beam && !call.beam_noted) {
      call.beam_noted = true;
      call.beam_requested = true;
      logging::info("BEAM: the incoming wave carries a beam");
    }
    // The first beat shortens the lease in drain_wave_ring from 20 s to 3 s.
    ++call.express_beats;
  }
  // The first matching frame pins the friendship and key for the call; later frames, even from
  // another era, leave them as they are.
  if (!call.express_friendship) {
    call.express_friendship = opened.friendship;
    call.pinned_express_key = opened.key;
  }
  // The signal itself has been handled by now. An unusable address stops just the address
  // learning, the media re-point and the echo below.
  if (!usable_express_source(d.from)) return;
  call.last_express_from = d.from;
  if (kind == conv::CallSignalKind::anchor && wave::call_in_media(call)) {
    wave::set_wave_peer_addr(*app.services->network_tables().media, d.from);
    logging::info("WAVE: anchor received \u2014 media re-pointed at {}", {LogValue::of_addr(d.from.to_log())});
  }
  // While in drought, a frame for this call may be answered with an anchor, at most once a second,
  // so the peer can learn our address from it.
  if (call.drought && now - call.last_anchor_echo >= kOrvenSecond) {
    call.last_anchor_echo = now;
    if (app.call_seams.fire_express_signal) {
      ExpressFire echo;
      echo.signal.tag = conv::kCallSignalTag;
      echo.signal.sub_kind = static_cast<std::uint8_t>(conv::CallSignalKind::anchor);
      echo.signal.id = call.call_id;
      echo.now = now;
      app.call_seams.fire_express_signal(app, opened.contact, echo);
    }
  }
}

}  // namespace

std::string call_id_hex(const std::array<std::uint8_t, 16>& id) { return base::to_hex(id); }

bool usable_express_source(const network::SocketAddr& from) {
  const network::IpAddr ip = from.ip.normalized();
  if (ip.is_unspecified()) return false;
  if (!ip.is_v6) return ip.octets[0] != 127;
  const network::Ipv6Octets loopback{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  return ip.octets != loopback;
}

// Either key may be empty, and both are for a group or an unknown friendship. Unlike open_express,
// this does not ask for a matching contact.
ExpressEraKeys express_era_keys(AppState& app, const CallKey& friendship) {
  ExpressEraKeys out;
  for (auto& [id, chains] : app.friendships) {
    if (id != friendship || chains.group) continue;
    ExpressKeys& keys = app.express_keys[id];
    if (chains.lane_root) out.current = era_key(keys.current, *chains.lane_root, id);
    if (chains.retired) out.retired = era_key(keys.retired, chains.retired->root, id);
    break;
  }
  return out;
}

// The frame is tried against one friendship after another, current era before retired, and the
// first key that opens it names the sender. A frame nobody can open therefore costs up to two
// tries per friendship.
std::optional<OpenedExpress> open_express(AppState& app, base::ByteView datagram) {
  for (auto& [id, chains] : app.friendships) {
    if (chains.group || (!chains.lane_root && !chains.retired)) continue;
    const std::optional<std::size_t> contact = friend_with_friendship(app, id);
    if (!contact) continue;
    ExpressKeys& keys = app.express_keys[id];
    std::optional<conv::ExpressBody> body;
    if (chains.lane_root) body = try_era(keys.current, *chains.lane_root, id, datagram);
    if (body) return OpenedExpress{std::move(*body), id, *contact, keys.current->key};
    if (chains.retired) body = try_era(keys.retired, chains.retired->root, id, datagram);
    if (body) return OpenedExpress{std::move(*body), id, *contact, keys.retired->key};
  }
  return std::nullopt;
}

void drain_wave_express(AppState& app, StatusCall&) {
  std::vector<wave::ExpressSignal> taken = app.services->network_tables().media->take_express();
  if (taken.empty()) return;
  // One clock reading serves the whole batch.
  const std::int64_t now = qxd::OrvenTime::now(app.clock());
  const base::Clock::Monotonic mono = app.clock().monotonic_now();
  // Whether a drop from `d`'s host is written now (the rest are counted).
  const auto told = [&](const wave::ExpressSignal& d, std::string_view what) {
    // The host is written without its port, so frames from many ports of one host share a count,
    // kept apart by the kind of drop.
    return app.express_refusals.admit(what, d.from.ip.normalized().to_text(), mono);
  };
  for (const wave::ExpressSignal& d : taken) {
    // Frames of the wrong shape are dropped without a log line.
    if (!wave::is_express_frame(d.bytes)) continue;
    const wave::ExpressNonce nonce = wave::express_nonce(d.bytes);
    // Comes before opening, so a relayed copy costs no key tries.
    if (std::ranges::find(app.express_replay, nonce) != app.express_replay.end()) {
      if (told(d, "WAVE: express frame replayed")) logging::info("WAVE: express frame replayed (nonce already opened) \u2014 dropped");
      continue;
    }
    std::optional<OpenedExpress> opened = open_express(app, d.bytes);
    if (!opened) {
      if (told(d, "WAVE: express frame opened by no friendship")) {
        logging::info(
            "WAVE: express frame opened by no friendship \u2014 dropped (an era we do not hold: neither current nor retired)");
      }
      continue;
    }
    const std::int64_t skew = opened->body.ts - now;
    // The bound holds both ways: with the 30 s limit, a stamp 31 s ahead is dropped and one 29 s
    // behind is kept.
    if (skew > kExpressSkewTicks || skew < -kExpressSkewTicks) {
      if (told(d, "WAVE: express stamped away")) {
        logging::info("WAVE: express {} stamped {}s away \u2014 dropped as stale (replay guard)",
                      {LogValue::of_text(kind_name(opened->body)), LogValue::of_signed(skew / kOrvenSecond)});
      }
      continue;
    }
    if (app.express_replay.size() >= kExpressReplayCap) {
      // Entries are appended, so the front holds the oldest. With a cap of 256 and a trim of 64,
      // the 257th nonce leaves 256 - 64 + 1 = 193.
      app.express_replay.erase(app.express_replay.begin(), app.express_replay.begin() + kExpressReplayTrim);
    }
    // Remembered after all checks, so frames that fail to open or are stale cannot push real
    // nonces out.
    app.express_replay.push_back(nonce);
    apply_express(app, d, *opened, now);
  }
}

}  // namespace qorvat::app
