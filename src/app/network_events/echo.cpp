// Which kinds of update carry the device that sent them, and that device.

#include <array>
#include <utility>
#include <variant>

#include "qorvat/app/network_events/status_drain.hpp"

namespace qorvat::app {
namespace {

namespace ns = network::status;

// By kind: whether an update is dropped when this device sent it (a relay echo
// or a LAN loopback of our own frame).
constexpr std::array<bool, ns::kStatusUpdateKinds> kEchoTested = {
    true,  true,  true,  true,  true,  true,  true,  true,  true,  true,   // Online … CkptReqReceived
    true,  true,  true,  true,  true,  false, true,  true,  false, false,  // ChainPullReceived … AttachChunkReceived
    false, true,  true,  false, true,  true,  true,  true,  true,  false,  // PigeonChunkReceived … PTReceived
    false, true,  true,  true,  false, false, false, true,  false, false,  // PTSendComplete … WfdGroupUp
    false, true,                                                          // WfdGroupDown, WfdCredReceived
};

template <class T>
constexpr bool names_its_sender =
    requires(const T& e) { e.signer; } || requires(const T& e) { e.device; } || requires(const T& e) { e.frame.sender; };

template <std::size_t... I>
constexpr bool tested_kinds_name_their_sender(std::index_sequence<I...>) {
  return ((!kEchoTested[I] || names_its_sender<std::variant_alternative_t<I, ns::StatusUpdate>>) && ...);
}
static_assert(tested_kinds_name_their_sender(std::make_index_sequence<ns::kStatusUpdateKinds>{}));

struct SenderOf {
  template <class T>
  std::optional<DrainKey> operator()(const T& e) const {
    if constexpr (requires { e.signer; }) {
      return e.signer;
    } else if constexpr (requires { e.device; }) {
      return e.device;
    } else if constexpr (requires { e.frame.sender; }) {
      return e.frame.sender;
    } else {
      return std::nullopt;
    }
  }
};

}  // namespace

std::optional<DrainKey> echo_sender(const ns::StatusUpdate& update) {
  if (!kEchoTested[update.index()]) return std::nullopt;
  return std::visit(SenderOf{}, update);
}

}  // namespace qorvat::app
