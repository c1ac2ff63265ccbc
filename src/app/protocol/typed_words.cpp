// The add-device screen's typed words against the pending join requests, and
// the add-device worker a full match starts.

#include "qorvat/app/protocol/typed_words.hpp"

#include <algorithm>
#include <memory>

#include "base/fatal.hpp"
#include "logging/log.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/app_state.hpp"
#include "zemk/pair.hpp"
#include "zove/word_index.hpp"
#include "zove/words.hpp"

namespace qorvat::app {
namespace {

using text::ui_key;
using text::ui_text;

// The wake a finished add-device worker sends the event loop.
constexpr std::uint32_t kDeviceAddWake = 4;

// How many leading typed words agree with `request`; the last one, while it is
// still being typed, need only begin the request's word.
std::size_t matched_run(std::span<const std::string> typed, bool last_complete, std::span<const std::string> request) {
  std::size_t run = 0;
  for (; run < typed.size(); ++run) {
    const std::string& want = request[run];
    const bool partial = run + 1 == typed.size() && !last_complete;
    if (partial ? !want.starts_with(typed[run]) : want != typed[run]) break;
  }
  return run;
}

TypedWordsVerdict against_requests(std::span<const std::string> typed, bool complete,
                                   std::span<const JoinWords> requests) {
  TypedWordsVerdict v;
  if (typed.empty()) {
    v.status = requests.size() == 1 ? ui_text(ui_key<298>()).to_string()
                                    : ui_text(ui_key<301>(std::uint64_t{requests.size()})).to_string();
    return v;
  }
  std::size_t best_run = 0;
  std::size_t matching = 0;
  const JoinWords* only = nullptr;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const std::vector<std::string>& words = requests[i].words;
    if (words.size() < typed.size()) continue;
    const std::size_t run = matched_run(typed, complete, words);
    best_run = std::max(best_run, run);
    if (run != typed.size()) continue;
    ++matching;
    only = &requests[i];
    if (typed.size() == zemk::kPairWordCount && typed.back() == words[zemk::kPairWordCount - 1]) v.full_match = i;
  }
  if (v.full_match) return v;
  if (matching == 1) {
    v.status = ui_text(ui_key<303>(only->name)).to_string();
  } else if (matching > 1) {
    v.status = ui_text(ui_key<304>(std::uint64_t{matching})).to_string();
  } else {
    const std::string& wrong = typed[std::min(best_run, typed.size() - 1)];
    v.status = ui_text(ui_key<302>(wrong)).to_string();
    v.wrong_word = wrong;
  }
  return v;
}

TypedWordsVerdict against_word_list(std::span<const std::string> typed, bool complete) {
  const zove::WordIndex& index = zove::word_index();
  TypedWordsVerdict v;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    const bool partial = i + 1 == typed.size() && !complete;
    if (partial ? index.is_prefix(typed[i]) : index.contains(typed[i])) continue;
    v.status = ui_text(ui_key<299>(typed[i])).to_string();
    v.wrong_word = typed[i];
    return v;
  }
  v.status = ui_text(ui_key<300>()).to_string();
  return v;
}

// Our key for the fleet chain: the device's own when its keys are loaded,
// else the one recorded at attestation.
std::optional<zemk::Key32> own_fleet_key(const AppState& app) {
  if (const zemk::DeviceSigner* keys = app.services->device_keys()) return keys->ed25519_public_key();
  if (app.lookup.query) return app.lookup.query->handle_proof();
  return std::nullopt;
}

}  // namespace

TypedWordsVerdict judge_typed_words(std::string_view typed, std::span<const JoinWords> requests) {
  const std::vector<std::string> words = zove::split_typed_words(typed);
  const bool complete = zove::ends_in_unicode_space(typed);
  if (requests.empty()) return against_word_list(words, complete);
  return against_requests(words, complete, requests);
}

void match_typed_words(AppState& app, std::string_view typed) {
  if (!app.screen.is(ScreenTag::add_device) || app.device_bound || app.device_add_busy) return;
  app.wrong_word.reset();
  TypedWordsVerdict v = judge_typed_words(typed, app.join_words);
  if (v.full_match && *v.full_match < app.join_candidates.size()) {
    app.device_add_from_request = false;
    app.matched_device = app.join_candidates[*v.full_match].dk;
    start_device_add(app, app.join_candidates[*v.full_match]);
    return;
  }
  app.add_device_status = std::move(v.status);
  app.wrong_word = std::move(v.wrong_word);
}

void start_device_add(AppState& app, JoinCandidate candidate) {
  app.add_device_status = ui_text(ui_key<305>()).to_string();
  app.device_add_busy = true;
  if (app.spawners.device_add) app.spawners.device_add(app, std::move(candidate));
}

void spawn_device_add_worker(AppState& app, JoinCandidate candidate) {
  const std::optional<zemk::Key32> ours = own_fleet_key(app);
  std::optional<IdentitySnapshot> identity = snapshot_identity(app);
  const std::optional<zemk::Key32> hp = identity_handle_proof(app);
  auto clients = app.services->service_clients();
  if (!ours || !identity || !identity->keys || !hp || !clients) return;
  zemk::AddDeviceState state{app.device_add_results.tx,
                             std::move(candidate),
                             *identity->keys,
                             *hp,
                             clients->endpoint([] { return network::process_time_base().now_ticks(); }),
                             &app.services->clock()};
  auto body = std::make_shared<zemk::AddDeviceState>(std::move(state));
  base::EventWake wake = app.event_wake;
  if (!app.thread_starter("", [body, wake] {
        zemk::add_fleet_device(std::move(*body));
        base::post_event(wake, kDeviceAddWake);
      })) {
    base::fatal("failed to spawn thread");
  }
}

}  // namespace qorvat::app
