#pragma once
// Session restore, the last step of init: a session recreated from the
// unattended reboot capsule when this boot has none, then, with a session, the
// live session, the blob-naming key and the vault opening on the "vault-open"
// thread. Only when that thread cannot be made is the vault opened, and the
// resume run, on the UI thread.

#include <string_view>

#include "qorvat/app/lifecycle/session_vault.hpp"

namespace qorvat::app {


enum class SessionOutcome { none, opening, resumed };

SessionOutcome restore_session(AppState& app);

// "none, Launch screen", "vault opening off the UI thread" or "resumed on the UI thread".
std::string_view session_outcome_text(SessionOutcome outcome);

}  // namespace qorvat::app
