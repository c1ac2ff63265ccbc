#pragma once
// The drain's timed retransmission: every due pending message of every
// reachable friend goes out again on the chat channel, once its chains are on
// disk. Nothing is sent or counted while the network thread is absent.

namespace qorvat::ui {

class QorvatApp;

void retransmit_due_messages(QorvatApp& app);

}  // namespace qorvat::ui
