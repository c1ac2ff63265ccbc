#pragma once
// What the era machinery keeps in the application: the era each peer was last
// seen on, the era steps whose key material is being worked on a job worker
// (and the channel their results come back on), and the one "contacts-save"
// worker.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "base/channel.hpp"
#include "base/secret.hpp"
#include "qorvat/conversation/control_value.hpp"
#include "qorvat/types/era_keys.hpp"
#include "qorvat/app/eras/contacts_save.hpp"

namespace qorvat::app::era {

using Id32 = std::array<std::uint8_t, 32>;

// The last era a peer was seen on, by the friendship's conversation token.
struct EraObservation {
  Id32 token{};
  std::uint64_t index = 0;
  std::uint32_t tag = 0;
};

// The responder's half of an Init, worked on a job worker.
struct InitAnswered {
  Id32 contact_id{};
  conversation::ControlValue row;
  types::EraKeyMaterial init_keys;
  std::optional<types::EraEncapsulation> encapsulation;
};
// The initiator's half of a Resp, worked on a job worker.
struct RespOpened {
  Id32 contact_id{};
  conversation::ControlValue row;
  types::EraEphemeral ratchet;
  types::EraKeyMaterial answer;
  std::optional<base::Secret<32>> fresh;
};
using EraStepResult = std::variant<InitAnswered, RespOpened>;

// An era step of a contact on a job worker: which one, and the nonce it answers.
enum class EraJobKind : std::uint8_t { Proposal, Answer, Opening };
struct EraJobMark {
  Id32 contact_id{};
  EraJobKind kind = EraJobKind::Proposal;
  Id32 nonce{};
};

struct EraChannel {
  base::Sender<EraStepResult> tx;
  base::Receiver<EraStepResult> rx;
  static EraChannel make() {
    auto [t, r] = base::channel<EraStepResult>();
    return EraChannel{std::move(t), std::move(r)};
  }
};

struct EraFields {
  // Written only by a stale-era repair run; an insert replaces in place.
  std::vector<EraObservation> era_observations;
  // Era steps on a job worker, at most one per contact.
  std::vector<EraJobMark> era_jobs;
  EraChannel era_results = EraChannel::make();
  // Saves contact records in the order they were queued, off the UI thread.
  std::shared_ptr<ContactsSaveWorker> contacts_save;
};

}  // namespace qorvat::app::era
