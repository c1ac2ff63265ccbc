#pragma once
// The program's ceremony code behind the pump's and the presence stage's
// seams: keygen results, owner reassignment, our lane's rotation and the
// offer a presence answer asks for. A seam already set (a test's double) stays.

namespace qorvat::app {

struct AppState;

void fill_ceremony_seams(AppState& app);

}  // namespace qorvat::app
