#pragma once
// Our half of the chain-weave probe: one hidden control row sent on a
// friendship's new chain once its ceremony is complete, so the peer sees a
// frame of ours land.

#include <cstddef>

#include "qorvat/ui/qorvat_app/messaging.hpp"

namespace qorvat::ui {

class QorvatApp;

// The probe row: no body, no shell, control kind 1, stamped `stamp`.
ChatMessage chain_probe_message(std::int64_t stamp);

// Sends our probe for the contact unless the ceremony is not complete, there
// is no friendship, it was already sent since last armed, four messages wait
// unacknowledged, or nobody else takes part. Marks it sent when the send gate
// takes it.
void send_chain_probe(QorvatApp& app, std::size_t contact);

}  // namespace qorvat::ui
