#pragma once
// Session restore, the last step of init: a session recreated from the
// unattended reboot capsule when this boot has none, then, with a session, the
// live session, the blob-naming key and the vault opening on the "vault-open"
// thread. Only when that thread cannot be made is the vault opened, and the
// resume run, on the UI thread.

#include "qorvat/app/lifecycle/session_vault.hpp"

namespace qorvat::ui {

class QorvatApp;

SessionOutcome restore_session(QorvatApp& app);

}  // namespace qorvat::ui
