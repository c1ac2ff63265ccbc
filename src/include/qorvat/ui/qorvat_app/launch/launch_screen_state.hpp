#pragma once
// The Launch screen's own controls: the ids of its drawn buttons and strips,
// and the taps made on them.

#include "qorvat/ui/qorvat_app/driver/two_tap_arm.hpp"
#include "vimra/host/hit.hpp"

namespace qorvat::ui {

struct LaunchScreenFields {
  // The Launch screen's drawn controls, ids taken once by init: the two choice
  // buttons of the KnownHandle fork, the revoked device's retry, and the
  // pairing words' "copy words" and "Start fresh" strips.
  vimra::host::HitId thats_me_hit = vimra::host::kNoHit;
  vimra::host::HitId not_me_hit = vimra::host::kNoHit;
  vimra::host::HitId reinstate_retry_hit = vimra::host::kNoHit;
  vimra::host::HitId copy_words_hit = vimra::host::kNoHit;
  vimra::host::HitId start_fresh_hit = vimra::host::kNoHit;
  // "copy words" was pressed; the first tap on "Start fresh" was made.
  bool words_copied = false;
  BoolArm start_fresh_armed;
};

}  // namespace qorvat::ui
