/*
 * Gives fixed names for call phases and outcomes, with "?" for a value outside the enumerators;
 * the switches have no default, so a compiler can warn when a new enumerator is not handled.
 */
#include "qorvat/wave/wave_state.hpp"

namespace qorvat::wave {

std::string_view wave_phase_name(WavePhase phase) {
  switch (phase) {
    case WavePhase::Outgoing: return "Outgoing";
    case WavePhase::Ringing: return "Ringing";
    case WavePhase::Active: return "Active";
  }
  return "?";
}

std::string_view wave_outcome_name(WaveOutcome outcome) {
  switch (outcome) {
    case WaveOutcome::Missed: return "Missed";
    case WaveOutcome::Busy: return "Busy";
    case WaveOutcome::Declined: return "Declined";
    case WaveOutcome::Answered: return "Answered";
    case WaveOutcome::Dropped: return "Dropped";
    case WaveOutcome::Rejected: return "Rejected";
  }
  return "?";
}

}  // namespace qorvat::wave
