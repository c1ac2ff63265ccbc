#pragma once
// The screens drive the application: its state and verbs are named here as
// the screens' own, folder by folder.

#include "qorvat/app/app_fwd.hpp"

namespace qorvat::ui {
using namespace ::qorvat::app;
}  // namespace qorvat::ui

namespace qorvat::ui::devices {
using namespace ::qorvat::app::devices;
}  // namespace qorvat::ui::devices

namespace qorvat::ui::peers {
using namespace ::qorvat::app::peers;
}  // namespace qorvat::ui::peers

namespace qorvat::ui::redraw_code {
using namespace ::qorvat::app::redraw_code;
}  // namespace qorvat::ui::redraw_code

namespace qorvat::ui::sync {
using namespace ::qorvat::app::sync;
}  // namespace qorvat::ui::sync
