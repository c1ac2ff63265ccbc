/*
 * Packs a frame and a device's route into one send request and passes it to the sender.
 */
#include "qorvat/attachments/frame_route.hpp"

namespace qorvat::attachments {

bool send_pt_frame(base::Sender<network::status::PtSendRequest>& sends, const DeviceRoute& route, base::Bytes frame,
                   std::optional<Key32> tag) {
  network::status::PtSendRequest request;
  request.frame = std::move(frame);
  request.relay_keys = route.relay_keys;
  // A lone alternate becomes the main address; with neither, addr keeps its default and the
  // request is still sent.
  if (route.primary) {
    request.addr = *route.primary;
    request.alt = route.alternate;
  } else if (route.alternate) {
    request.addr = *route.alternate;
  }
  request.recipient_key = route.device;
  request.tag = tag;
  return sends.send(std::move(request)).has_value();
}

}  // namespace qorvat::attachments
