#pragma once
// The add-device screen's typed pairing words: each change of the words box is
// matched against the pending join requests (or, with none, against the word
// list), the status line says how the typing stands, and a full match starts
// adding that device to the fleet on a thread of its own.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qorvat/app/fleet/pairing_signals.hpp"
#include "qorvat/app/protocol/protocol_state.hpp"

namespace qorvat::app {

struct AppState;

// How the typed text stands against the requests.
struct TypedWordsVerdict {
  std::string status;
  std::optional<std::string> wrong_word;  // the typed word to highlight
  std::optional<std::size_t> full_match;  // the request whose 23 words were typed in full
};

// The verdict on `typed` against `requests` (the word list when there are none).
TypedWordsVerdict judge_typed_words(std::string_view typed, std::span<const JoinWords> requests);

// Matches `typed`, the words box on the add-device screen, while no attempt is
// bound or busy: sets the status line and the wrong word, and starts the add on
// a full match.
void match_typed_words(AppState& app, std::string_view typed);

// Starts adding the candidate's device to the fleet (through the program's
// starter); the status line says so and the attempt is busy from now on, even
// when the worker cannot start, until the attempt is reset.
void start_device_add(AppState& app, JoinCandidate candidate);

// The program's starter: zemk's add-device worker on an unnamed thread,
// reporting on the device-add channel. Nothing starts without this device's
// keys, the identity's handle proof or the service's clients.
void spawn_device_add_worker(AppState& app, JoinCandidate candidate);

}  // namespace qorvat::app
