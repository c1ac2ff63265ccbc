#pragma once
// The light ratchet as chat rows carry it: an Init with the initiator's era
// public keys, the Resp with the responder's ciphertexts, and the Nudge that
// names the era its sender is on. What the inbound chat handler does with such
// a row once its frame was accepted and acknowledged, and the persist verbs
// the era steps use. UI thread only; the KEM halves run on a job worker and
// come back through take_era_steps.

#include <cstddef>
#include <cstdint>

#include "qorvat/conversation/control_value.hpp"
#include "qorvat/conversation/message_package.hpp"
#include "qorvat/types/era_keys.hpp"
#include "qorvat/app/eras/era_state.hpp"

namespace qorvat::app {
struct AppState;
}

namespace qorvat::app::era {

// The era step's control (kind 4) and its sub-kinds as a control value holds them.
inline constexpr std::uint8_t kEraControlTag = 3;
inline constexpr std::uint8_t kEraInit = 0;
inline constexpr std::uint8_t kEraResp = 1;
inline constexpr std::uint8_t kEraNudge = 2;

// The key material as the package carries it, and back.
conversation::EraKeyMaterial package_keys(const types::EraKeyMaterial& keys);
types::EraKeyMaterial era_keys_of(const conversation::EraKeyMaterial& keys);

// One era row from the contact at `contact`; ignored without its friendship's chains.
void handle_era_row(AppState& app, std::size_t contact, const conversation::ControlValue& row,
                    const conversation::ParsedPackage& package);

// The current era carried another 256 frames: a cadence repair run.
void on_era_cadence(AppState& app, std::size_t contact);

// Takes the KEM halves back from the job worker and finishes their steps;
// whether any came back.
bool take_era_steps(AppState& app);

// A copy of the friendship's chains to the chains writer; nothing when unknown.
void persist_friendship_chains(AppState& app, const Id32& friendship);
// The chains persisted, then the group's state saved when the id is a group's,
// else the contact's held messages flushed.
void persist_and_release(AppState& app, std::size_t contact, const Id32& friendship);

}  // namespace qorvat::app::era
