#pragma once
// The screens drive the application: its state and verbs are named here as
// the screens' own, and so are those of its parts the screens also have.

#include "qorvat/app/app_fwd.hpp"

namespace qorvat::ui {

using namespace ::qorvat::app;

namespace devices { using namespace ::qorvat::app::devices; }
namespace peers { using namespace ::qorvat::app::peers; }
namespace redraw_code { using namespace ::qorvat::app::redraw_code; }
namespace sync { using namespace ::qorvat::app::sync; }

}  // namespace qorvat::ui
