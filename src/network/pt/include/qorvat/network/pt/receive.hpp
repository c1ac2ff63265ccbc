#pragma once
// The receiving half's handling of a document datagram: control documents
// (pt_ack, pt_nak, pt_ctrl, pt_done) fed to the sending half, and announcements
// (pt_spec) admitted only from a contact's key, signed over the digest of their
// fields, within the size caps. The receive task and the test peer both call it.

#include <functional>
#include <vector>

#include "base/bytes.hpp"
#include "qorvat/network/pt/state.hpp"
#include "qxd/header.hpp"

namespace qorvat::network::pt {

// Runs one step with the state's lock held.
using PtLocked = std::function<void(const std::function<void(PtState&)>& step)>;
// Whether a 32-byte device key is a contact's; never called with the state locked.
using IsContact = std::function<bool(const Key32& key)>;

struct DocumentReply {
  bool handled = false;              // a control document or an announcement, taken or refused
  std::vector<base::Bytes> replies;  // to send to the sender, in order
};

// `header` is the datagram's, parsed. Not handled: no 32-byte hp; a control entry
// whose values do not fit its kind (pt_done excepted: counted as failed); a first
// section other than "pt_spec". An announcement is refused with a log line, and
// nothing registered, when its fields are missing or disagree, when its key is
// none of the contacts' (looked up before any signature check) or did not sign
// it, or when it would pass a size cap. A verified repeat of a known
// announcement moves that transfer to `from`.
DocumentReply pt_on_document(const PtLocked& locked, const IsContact& is_contact, base::ByteView doc,
                             const qxd::QxdHeader& header, const Source& from);

// The acknowledgement of a single-datagram frame whose BLAKE3 hash is `hash`.
base::Bytes pt_single_packet_ack(const Hash32& hash, base::Clock& clock);

}  // namespace qorvat::network::pt
