#pragma once
// The application's state and its flows' namespaces, declared for headers that
// only name them.

namespace qorvat::app {

struct AppState;
struct ComposeRefs;
struct Screen;

namespace devices {}
namespace era {}
namespace peers {}
namespace redraw_code {}
namespace sync {}

}  // namespace qorvat::app
