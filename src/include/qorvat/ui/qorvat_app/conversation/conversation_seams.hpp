#pragma once
// Start-up: the drain's seams into the conversation code, filled where a
// test has not put its own.

namespace qorvat::ui {

class QorvatApp;

void fill_conversation_seams(QorvatApp& app);

}  // namespace qorvat::ui
