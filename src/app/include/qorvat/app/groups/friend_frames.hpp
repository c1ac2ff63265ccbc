#pragma once
// Molecule frames that go to one friend over our friendship with it (an era
// wrap answering a join, an offer, a join): sent at once; a frame the
// friendship refuses is held for the contact and sent again on the first pump
// pass where the friendship can carry it, dropped once sent or when the
// contact is gone.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/bytes.hpp"
#include "qorvat/groups/era_wraps.hpp"
#include "qorvat/groups/records.hpp"
#include "qorvat/app/messaging/messaging.hpp"

namespace qorvat::app {

struct AppState;

// Sends the frame; a refusal holds it (at most kHeldFramesPerContact per
// contact, the oldest dropped first). True when it was sent now.
bool send_molecule_frame(AppState& app, std::size_t contact, ChatMessage message);

// The pump's pass over the held frames; whether any went out.
bool resend_held_molecule_frames(AppState& app);

// The wrap frame of a sealed wrap to `bundle`, sent over the friendship:
// "MOLECULE: wrap (era {}) for device {} sent over the friendship", or "NOT
// sent — the next edge retries" when it was held. A wrap answering a join
// carries the records the answer added (the joiner's vouch among them): the
// joiner cannot read the group row that spreads them under the era before.
void send_sealed_wrap(AppState& app, std::size_t contact, const groups::Id32& sender,
                      const groups::BundleRecord& bundle, std::uint64_t era, const groups::Id32& lineage,
                      const groups::Id32& salt, groups::MoleculeWrap wrap,
                      std::optional<base::Bytes> records = std::nullopt);

// Seals `plaintext` to the bundle under a fresh salt and sends it as above;
// "MOLECULE: wrap to {} failed to seal" when it does not seal. On the UI
// thread: one seal takes a few milliseconds.
void send_molecule_wrap(AppState& app, std::size_t contact, const groups::Id32& sender,
                        const groups::BundleRecord& bundle, std::uint64_t era, const groups::Id32& lineage,
                        base::ByteView plaintext, std::optional<base::Bytes> records = std::nullopt);

// The wrap frame itself: no body, the KEM outputs as the era key fields, the
// wrap block naming the device, the bundle digest, era, lineage and salt.
ChatMessage wrap_frame(const groups::Id32& sender, const groups::BundleRecord& bundle, std::uint64_t era,
                       const groups::Id32& lineage, const groups::Id32& salt, groups::MoleculeWrap wrap,
                       std::int64_t time, std::optional<base::Bytes> records = std::nullopt);

}  // namespace qorvat::app
