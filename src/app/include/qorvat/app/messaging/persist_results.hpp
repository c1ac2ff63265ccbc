#pragma once
// What a message persist's answer does to the rows it carried: a stored write
// turns each named own row solid once (its `delivered` mark), pushes the rows
// turned solid to our siblings and signals the conversation's persistence; a
// refused write logs the refusal and raises the notice that the message was
// not saved, changing no row.

#include "qorvat/app/persist/message_writer.hpp"

namespace qorvat::app {

struct AppState;

// Applies one answer; whether anything shown changed.
bool apply_persist_done(AppState& app, const qorvat::app::PersistDone& done);

}  // namespace qorvat::app
