#pragma once
// The event loop's proxy made into the wake the application state hands jobs
// and background threads: a shared callable that posts an event code to the UI
// thread's loop.

#include <memory>

#include "base/event_wake.hpp"

namespace vimra {
class EventLoopProxy;
}

namespace qorvat::ui {

// None without a proxy.
base::EventWake proxy_wake(std::shared_ptr<vimra::EventLoopProxy> proxy);

}  // namespace qorvat::ui
