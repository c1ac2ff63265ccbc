#pragma once
// Where a verified transfer goes: a payload signed by a key outside the
// contacts is dropped before any parser runs; otherwise the parser its section
// names reads it, the signer it returns must be a contact, and its event is
// posted. An avatar response is posted when its own signature holds; anything
// else is posted whole as PTReceived.

#include "base/bytes.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/status/shared_lists.hpp"
#include "qorvat/network/status/status_sender.hpp"

namespace qorvat::network::status {

// Posts at most one event.
void dispatch_completed_transfer(StatusSender& status, const ContactKeys& contacts, base::Bytes payload,
                                 const SocketAddr& from);

// "PT: CLUTCH message REJECTED before parse - sender not in contacts (pubkey: {})"
// when the document names a signer that is no contact: the payload is then dropped.
bool refused_before_parse(base::ByteView doc, const ContactKeys& contacts, std::string_view line);

}  // namespace qorvat::network::status
