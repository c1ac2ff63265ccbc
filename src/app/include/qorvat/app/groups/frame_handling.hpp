#pragma once
// Applying one received molecule frame. Over a friendship: an Offer is parked
// until the user binds (or merged into a group we hold), a Join from a friend
// this device offered the group to is vouched for and answered with the keys,
// a Wrap answers our own Join and makes us a member once the seal worker
// opened it and the tick took it. Inside the group's
// conversation: a Wrap installs the next era as pending once the seal worker
// opened it and the tick took it (era_wrap_intake.hpp), a Records row merges
// a roster change and, when members stopped standing, the era owner mints.
// Anything else is dropped with one log line; nothing is sent back.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "qorvat/conversation/control_value.hpp"
#include "qorvat/conversation/message_package.hpp"
#include "qorvat/groups/records.hpp"

namespace qorvat::app {

struct AppState;

// One frame as the chat layer hands it over: the friend whose device signed
// it, the conversation its row landed in (either may be out of range), the
// package's era key fields, the row's time and the device that signed it.
struct MoleculeFrameIn {
  std::size_t contact = 0;
  std::size_t conversation = 0;
  conversation::MoleculeFrameKind kind = conversation::MoleculeFrameKind::Offer;
  const conversation::GroupBlock* frame = nullptr;
  const conversation::EraKeyMaterial* era_keys = nullptr;
  std::int64_t row_time = 0;
  std::optional<groups::Id32> signer;  // none when not known
};

void on_molecule_frame(AppState& app, const MoleculeFrameIn& in);

// The parts of the dispatch, each with the frame's contact and conversation.
void on_offer_frame(AppState& app, const MoleculeFrameIn& in);
void on_join_frame(AppState& app, const MoleculeFrameIn& in);
void on_era_wrap_frame(AppState& app, const MoleculeFrameIn& in, const groups::Id32& group);
void on_join_wrap_frame(AppState& app, const MoleculeFrameIn& in);

// The join wrap opened on the seal worker, finished against the offer and the
// group as they are now (a sponsor no longer a contact: "MOLECULE: wrap from
// {} for {} — the sponsor is no longer a contact; dropped"); then
// settle_after_wrap.
struct JoinWrapOpened;
void take_join_wrap_opened(AppState& app, JoinWrapOpened opened);
void on_records_frame(AppState& app, const MoleculeFrameIn& in, const groups::Id32& group);

// The era owner of a group: its first standing member in byte order, the one
// that mints on a departure and on the cadence. None when nobody stands.
std::optional<groups::Id32> era_owner(const groups::RosterRecords& records);

}  // namespace qorvat::app
