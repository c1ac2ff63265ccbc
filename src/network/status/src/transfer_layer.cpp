/*
 * Connects the transfer state machine to the datagram socket and to the dispatch of finished
 * transfers. Incoming data goes through pt_on_data, its acknowledgements go back to the source,
 * and a completed payload passes on to dispatch_completed_transfer. The shared state is reached
 * through pt_->with, and sending and dispatch of data happen after that step has returned. The
 * other methods pass single operations on to the same state.
 */
#include "qorvat/network/status/transfer_layer.hpp"

#include <utility>

#include "qorvat/network/pt/buffer.hpp"
#include "qorvat/network/pt/inbound.hpp"
#include "qorvat/network/pt/outbound.hpp"
#include "qorvat/network/pt/receive.hpp"
#include "qorvat/network/status/transfer_dispatch.hpp"
#include "logging/log.hpp"
#include "qorvat/network/status/receiver_helpers.hpp"
#include "qxd/header.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/signatures.hpp"

namespace qorvat::network::status {

PtTransferLayer::PtTransferLayer(std::shared_ptr<pt::SharedPtState> pt, std::shared_ptr<udp::DatagramSocket> socket,
                                 GateTables gate, StatusSender status)
    : pt_(std::move(pt)), socket_(std::move(socket)), gate_(std::move(gate)), status_(std::move(status)) {}

// Without a socket, or with nothing to send, this does nothing, so callers can pass on replies
// that may be empty.
void PtTransferLayer::send(base::ByteView bytes, const SocketAddr& to) {
  // Send errors of acknowledgements and verdicts are ignored.
  if (socket_ && !bytes.empty()) (void)udp::udp_send_to(*socket_, bytes, to);
}

void PtTransferLayer::on_data(base::ByteView datagram, const SocketAddr& from,
                              const std::optional<wire::Key32>& relayed_by) {
  pt::DataReply reply = pt_->with([&](pt::PtState& s) { return pt::pt_on_data(s, datagram, pt::Source{from, relayed_by}); });
  send(reply.ack, from);
  send(reply.done, from);
  // Most of the work is done for a datagram that does not finish a transfer; the replies above
  // have to go out in both cases.
  if (!reply.completed) return;
  pt::log_transfer_summary(*reply.completed);
  pt::CompletedTransfer& done = *reply.completed;
  // A frame the relay brought speaks only for the key that signed its envelopes.
  if (done.relayed_by) {
    const auto named = qxd::read_signer_pubkey(done.payload);
    // A payload whose signer cannot be read is not refused here but goes on to the dispatch, which
    // has its own checks.
    if (named && *named != *done.relayed_by) {
      logging::info("PT: relayed frame REJECTED - signed by {} inside envelopes of {}",
                    {logging::LogValue::of_text(signer_key_text(*named)),
                     logging::LogValue::of_text(signer_key_text(*done.relayed_by))});
      return;
    }
  }
  // Both times come from the transfer state in one step: the monotonic one and the tick count that
  // take_frame needs beside it.
  const auto [now, now_ticks] =
      pt_->with([](pt::PtState& s) { return std::pair{s.now(), qxd::OrvenTime::now(*s.clock)}; });
  dispatch_completed_transfer(status_, gate_.gate(), std::move(done.payload), from, done.signer, now, now_ticks);
}

// A default Offer means that the datagram is not a document with a 32-byte provenance hash, so the
// transfer state was not touched. Otherwise the first field is true and the second tells whether
// the document was handled.
TransferSeam::Offer PtTransferLayer::offer_document(base::ByteView datagram, const SocketAddr& from,
                                                   const std::optional<wire::Key32>& relayed_by) {
  auto header = qxd::QxdHeader::parse(datagram);
  if (!header) return {};
  const auto hp = header->provenance_hash.bytes_payload();
  if (!hp || hp->size() != 32) return {};
  // The state is passed as a function that runs one step at a time, so pt_on_document enters it as
  // needed and can ask about known senders between steps.
  const pt::DocumentReply reply = pt::pt_on_document(
      [this](const auto& step) { pt_->with(step); }, [this](const Key32& k) { return known_sender(gate_.gate(), k); },
      datagram, *header, pt::Source{from, relayed_by});
  // Replies are collected first and sent here, after the document has been worked through.
  for (const auto& d : reply.replies) send(d, from);
  return {true, reply.handled};
}

void PtTransferLayer::sender_moved(const wire::Key32& device, const SocketAddr& at, std::int64_t stamp) {
  pt_->with([&](pt::PtState& s) { return pt::pt_migrate_inbound(s, device, at, stamp); });
}

base::Bytes PtTransferLayer::single_packet_ack(const wire::Key32& hash) {
  return pt_->with([&](pt::PtState& s) { return pt::pt_single_packet_ack(hash, *s.clock); });
}

std::size_t PtTransferLayer::retarget_queued(const wire::Key32& device, const SocketAddr& path,
                                            const std::optional<SocketAddr>& alternate) {
  return pt_->with([&](pt::PtState& s) { return pt::pt_retarget_queued(s, device, path, alternate); });
}

}  // namespace qorvat::network::status
