/*
 * Polls two things that wait on time, each returning true when it changed the app. A resume is
 * pending while a worker opens the vault; its result, or an error standing in for a dead worker,
 * is passed to resume once. A presence question is pending after a conversation opens, and a
 * contact that has not answered within a second is shown offline.
 */
#include <algorithm>
#include <utility>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/lifecycle/resume_steps.hpp"
#include "qorvat/app/lifecycle/resume.hpp"

namespace qorvat::app {

bool resume_handoff(AppState& app) {
  if (!app.pending_resume) return false;
  auto got = app.pending_resume->receiver.try_recv();
  // Only an empty channel means keep waiting. A closed one falls through and becomes a vault
  // error, so resume still runs and the app does not wait for good.
  if (!got && got.error() == base::RecvError::empty) return false;
  VaultOpenResult result =
      got ? std::move(*got) : std::unexpected(yelb::YelbError{yelb::YelbError::Kind::Vault, "the vault-open worker died"});
  // Moved to a local and cleared first, so the roots outlive the call and the next poll finds
  // nothing pending.
  PendingResume pending = std::move(*app.pending_resume);
  app.pending_resume.reset();
  resume(app, pending.roots, std::move(result), pending.load_start);
  return true;
}

bool presence_timeout(AppState& app, base::Clock::Monotonic tick_start) {
  if (!app.presence_question) return false;
  const PresenceQuestion question = *app.presence_question;
  // Asked at 10.0 s, a tick at 10.9 s waits and one at 11.0 s decides. The question is then
  // cleared before the checks, so it is decided once.
  if (tick_start < question.asked_at + std::chrono::seconds(1)) return false;
  app.presence_question.reset();
  auto it = std::find_if(app.contacts.begin(), app.contacts.end(),
                         [&](const types::Contact& c) { return c.id == question.contact_id; });
  if (it == app.contacts.end()) return false;
  if (it->last_pong && *it->last_pong >= question.asked_at) return false;
  if (!it->online) return false;
  it->online = false;
  for (types::ContactDevice& device : it->devices) device.flag_a = false;
  logging::log_record(logging::Level::info,
                      "PRESENCE: {} \u2014 no answer one second after opening the conversation, showing offline (the "
                      "next pong flips it back)",
                      {logging::LogValue::of_text(base::to_hex(base::ByteView(it->identity_hash).first(4)))});
  app.needs_redraw = true;
  return true;
}

}  // namespace qorvat::app
