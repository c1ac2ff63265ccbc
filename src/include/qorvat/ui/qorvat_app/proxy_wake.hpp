#pragma once
// The application's event proxy as jobs and background threads call it: a
// shared callable that posts an event code to the UI thread's loop.

#include <memory>

#include "base/event_wake.hpp"

namespace vimra {
class EventLoopProxy;
}

namespace qorvat::ui {

// None without a proxy.
base::EventWake proxy_wake(std::shared_ptr<vimra::EventLoopProxy> proxy);

}  // namespace qorvat::ui
