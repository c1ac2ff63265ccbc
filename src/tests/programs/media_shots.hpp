#pragma once
// The screenshot driver's call and media states: a call in each phase with
// levels, tiers and (for the beam) pictures, a call set aside, and a
// conversation whose rows carry previews, waveforms, a recording strip and
// transfers.

#include <array>
#include <cstdint>
#include <string_view>

#include "qorvat/conversation/conversation.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::shots {

// 32 bytes of `b`: an id, key or hash whose value only has to differ from others.
std::array<std::uint8_t, 32> filled(std::uint8_t b);

// The call of "call-ringing", "call-dialling", "call-in-wave", "call-beam" and
// "conversation-call-aside" with the friend `peer`.
void start_call(ui::QorvatApp& app, std::string_view state, const types::Contact& peer);

// Media rows appended to the conversation (newest last), with what the screen
// reads for them: envelopes, a playback, transfers.
void add_media_rows(ui::QorvatApp& app, conversation::Conversation& conv);
// An answered call that just ended, its recording not kept yet.
void add_keeping_rows(ui::QorvatApp& app, conversation::Conversation& conv);

}  // namespace qorvat::shots
