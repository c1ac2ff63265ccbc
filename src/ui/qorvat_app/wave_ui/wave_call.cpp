// What every part of a call's signalling shares: the log forms of ids and
// keys, the signal record, releasing what a call holds, the contact lookup.

#include <algorithm>

#include "base/encoding.hpp"
#include "qorvat/services/services.hpp"
#include "qorvat/ui/qorvat_app/wave_ui/wave_calls.hpp"
#include "qorvat/wave/engine.hpp"

namespace qorvat::ui::wave_ui {

std::string wave_log_id(const CallId& id) { return base::to_hex(base::ByteView(id).first(4)); }

std::string key_log_id(std::span<const std::uint8_t, 32> key) { return base::to_hex(base::ByteView(key).first(4)); }

std::uint64_t wave_short_id(const CallId& id) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < 8; ++i) v = (v << 8) | id[i];
  return v;
}

std::string short_id_hex(const CallId& id) { return base::to_hex(base::ByteView(id).first(8)); }

WaveSignal wave_signal(conversation::CallSignalKind kind, const CallId& id) {
  WaveSignal s;
  s.tag = conversation::kCallSignalTag;
  s.sub_kind = static_cast<std::uint8_t>(kind);
  s.id = id;
  return s;
}

void teardown_wave(std::optional<wave::WaveState>& call) {
  if (!call) return;
  // The handle goes; a thread still in it is detached when its last holder lets go.
  call->engine.reset();
  if (call->spool) base::wipe(call->spool->key.span());
  call->spool.reset();
  // Dropping the beam's sessions stops their threads.
  call->beam_receive.reset();
  call->beam_send.reset();
}

void release_task_handle(std::optional<app::BackgroundTask>& task) {
  if (!task) return;
  if (task->stop) task->stop->store(true);
  task->first.reset();
  task->second.reset();
  if (task->thread && task->thread->joinable()) task->thread->detach();
  task.reset();
}

std::optional<std::size_t> contact_index_by_key(std::span<const types::Contact> contacts, const Key32& key) {
  const auto it = std::ranges::find(contacts, key, &types::Contact::identity_key);
  if (it == contacts.end()) return std::nullopt;
  return static_cast<std::size_t>(it - contacts.begin());
}

std::optional<wave::WaveSummary> wave_summary_snapshot(const AppState& app) {
  return app.services->last_wave().get();
}

}  // namespace qorvat::ui::wave_ui
