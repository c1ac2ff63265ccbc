#pragma once
// Friendships whose keys are settled but whose chains are not in memory: each
// gets a "LANE:" line saying which side starts the next key agreement.

#include <cstddef>
#include <string_view>

namespace qorvat::ui {

class QorvatApp;

// Whether this side starts the next key agreement with the contact: with a
// sibling, when our device key sorts below its device key; with a friend, when
// our party id sorts below its party key. Without the keys needed, the peer starts.
bool we_initiate(QorvatApp& app, std::size_t contact);

// Logs "LANE: {tag} — {who initiates} ({reason})" for the contact.
void log_lane_status(QorvatApp& app, std::size_t contact, std::string_view reason);

// For every Complete contact with a friendship id, somebody else in its
// conversation and no chains of that friendship in memory: its lane status with
// the reason "keyed but holds no chains — " and `label`.
void annotate_lane_status(QorvatApp& app, std::string_view label);

}  // namespace qorvat::ui
