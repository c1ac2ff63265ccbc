/*
 * Sends frames to a device through the relay, either awaited by the caller or as a detached
 * coroutine that logs how the send went. Both ways meet in call_relay, which turns an absent relay
 * into an ordinary failure. The detached tasks own copies of all they use, since the caller has
 * moved on by the time they run, and they wipe their copy of the signing seed once the send is
 * done. A transfer task also clears its outbound state when the recipient is offline.
 */
#include "qorvat/network/status/relay_tasks.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "base/secret.hpp"
#include "logging/log.hpp"
#include "qorvat/network/pt/outbound.hpp"
#include "qorvat/network/status/receiver_helpers.hpp"

namespace qorvat::network::status {

namespace {

using logging::LogValue;
using Outcome = zemk::RelayOutcome;

using logging::info;

// The text must match the arguments frame_task passes: two placeholders for device and error, but
// just one for phonebook_answer. An empty result means that the failure is not logged.
std::string_view failure_line(RelayFrameKind kind) {
  switch (kind) {
    case RelayFrameKind::chat: return "RELAY: chat to {} failed: {}";
    case RelayFrameKind::ack: return "RELAY: ack to {} failed: {}";
    case RelayFrameKind::history: return "RELAY: history to {} failed: {}";
    case RelayFrameKind::ping: return "RELAY: ping to {} failed: {}";
    case RelayFrameKind::reply: return "RELAY: reply to {} failed: {}";
    case RelayFrameKind::phonebook_answer: return "PHONEBOOK: push answer failed: {}";
    case RelayFrameKind::silent: break;
  }
  return {};
}

// The task's own copy of the device's keys.
wire::FrameSigner task_keys(const RelayContext& relay, const primitives::Ed25519KeyPair& identity) {
  return wire::frame_signer_of(identity, relay.device_keys);
}

// The context, keys and device are references, so the coroutine that awaits this must keep them
// alive until it finishes.
boost::asio::awaitable<Outcome> call_relay(const RelayContext& relay, const wire::FrameSigner& keys,
                                           const Key32& device, base::Bytes frame) {
  if (!relay.relay) co_return zemk::relay_failure(std::string(kNoRelay));
  co_return co_await relay.relay->relay_send(keys, device, std::move(frame), relay.blocking);
}

}  // namespace

// The body does not start until the result is awaited, so all the arguments, including the
// identity and the bytes behind the frame view, must stay alive until the wait is over.
boost::asio::awaitable<zemk::RelayOutcome> relay_send_awaited(
    const RelayContext& relay, const primitives::Ed25519KeyPair& identity, const Key32& device, base::ByteView frame) {
  const wire::FrameSigner keys = task_keys(relay, identity);
  co_return co_await call_relay(relay, keys, device, base::Bytes(frame.begin(), frame.end()));
}

namespace {

// The parameters are taken by value because the task is detached: the coroutine's own frame is
// what keeps them alive across the send.
boost::asio::awaitable<void> frame_task(RelayContext relay, RelayFrameKind kind, base::Bytes frame,
                                        wire::FrameSigner keys, Key32 device) {
  const Outcome sent = co_await call_relay(relay, keys, device, std::move(frame));
  // Wiped before the result is looked at, so success and failure both pass through here.
  base::wipe(keys.seed.span());
  if (sent) co_return;
  if (kind == RelayFrameKind::phonebook_answer) {
    info(failure_line(kind), {LogValue::of_text(sent.error().message)});
  } else if (const std::string_view line = failure_line(kind); !line.empty()) {
    info(line, {LogValue::of_text(short_key(device)), LogValue::of_text(sent.error().message)});
  }
}

boost::asio::awaitable<void> transfer_task(RelayContext relay, base::Bytes payload, Key32 device, SocketAddr addr,
                                           wire::FrameSigner keys, std::shared_ptr<pt::SharedPtState> transfers) {
  const Outcome sent = co_await call_relay(relay, keys, device, std::move(payload));
  base::wipe(keys.seed.span());
  if (sent) {
    info("PT: Relay send succeeded", {});
  } else if (sent.error().kind == zemk::RelayError::Kind::offline) {
    // Just the offline answer clears the outbound transfers to this address; after another failure
    // they stay as they are.
    transfers->with([&](pt::PtState& s) { pt::pt_clear_outbound(s, addr); });
    info("PT: relay says recipient offline — parking the ladder to {} (re-serves on the came-online edge)",
         {LogValue::of_text(addr.to_text())});
  } else {
    info("PT: Relay send failed: {}", {LogValue::of_text(sent.error().message)});
  }
}

void spawn(const RelayContext& relay, boost::asio::awaitable<void> task) {
  boost::asio::co_spawn(relay.runtime, std::move(task), boost::asio::detached);
}

}  // namespace

void relay_frame_task(const RelayContext& relay, RelayFrameKind kind, base::Bytes frame,
                      const primitives::Ed25519KeyPair& identity, const Key32& device) {
  // The keys are copied here, before the task is spawned, so the identity has to live only for the
  // length of this call.
  spawn(relay, frame_task(relay, kind, std::move(frame), task_keys(relay, identity), device));
}

void pt_relay_send_task(const RelayContext& relay, base::Bytes payload, const Key32& device, const SocketAddr& addr,
                        const primitives::Ed25519KeyPair& identity, std::shared_ptr<pt::SharedPtState> transfers) {
  spawn(relay, transfer_task(relay, std::move(payload), device, addr, task_keys(relay, identity), std::move(transfers)));
}

}  // namespace qorvat::network::status
