/*
 * Carries out the Wi-Fi Direct operations as functions that lock one part of the shared state,
 * change it and release it. Arming and disarming first settle the open house under its own lock,
 * which decides which of several concurrent callers goes on; they then log, and last call the
 * backend under the backend lock. The backend is created within that lock on first use, and the
 * group state changes under the same lock.
 */
#include "qorvat/network/wfd/wfd_state.hpp"

#include <algorithm>
#include <utility>

#include "logging/log.hpp"

namespace qorvat::network {

namespace {

void info(std::string_view message, const std::string& value) {
  logging::log_record(logging::Level::info, message, {logging::LogValue::of_text(value)});
}

}  // namespace

std::array<std::uint8_t, 9> WfdStatus::bytes() const {
  std::array<std::uint8_t, 9> b{};
  b[0] = role;
  std::copy(ours.begin(), ours.end(), b.begin() + 1);
  std::copy(owner.begin(), owner.end(), b.begin() + 5);
  return b;
}

WfdState::WfdState(BackendFactory make_backend) : make_backend_(std::move(make_backend)) {}

std::optional<WfdOpenHouse> WfdState::open_house() const {
  std::lock_guard lock(open_house_mu_);
  return open_house_;
}

std::optional<WfdGroupState> WfdState::group_state() const {
  std::lock_guard lock(backend_mu_);
  if (!backend_) return std::nullopt;
  return group_state_;
}

WfdStatus WfdState::status() const {
  std::lock_guard lock(status_mu_);
  return status_;
}

void WfdState::push_event(WfdEvent e) {
  std::lock_guard lock(events_mu_);
  events_.push_back(std::move(e));
}

WfdBackend& WfdState::backend_locked() {
  // The caller's lock keeps two threads from each creating a backend. The factory must return a
  // non-null pointer, as it is dereferenced right after.
  if (!backend_) {
    backend_ = make_backend_();
    group_state_ = WfdGroupState::idle;
  }
  return *backend_;
}

void wfd_open_house_credentials(WfdState& s) {
  WfdOpenHouse armed;
  {
    std::lock_guard lock(s.open_house_mu_);
    // Check and assignment share one hold, so of two threads arming at once only one goes on to
    // publish.
    if (s.open_house_) return;
    WfdCredentials c = wfd_generate_credentials();
    armed = WfdOpenHouse{std::move(c.ssid), std::move(c.psk)};
    s.open_house_ = armed;
  }
  info("WFD: open house armed — group {} published in the clear", armed.ssid);
  std::lock_guard lock(s.backend_mu_);
  s.backend_locked().publish_open_house(armed.ssid, armed.psk);
}

void wfd_on_group(WfdState& s, bool keep) {
  {
    std::lock_guard lock(s.open_house_mu_);
    // Returning here also keeps a disarm that has nothing to do from creating the backend.
    if (!s.open_house_) return;
    s.open_house_.reset();
  }
  info("WFD: open house disarmed ({})", keep ? "group stays for the ceremony" : "group removed");
  std::lock_guard lock(s.backend_mu_);
  WfdBackend& b = s.backend_locked();
  b.stop_advertising();
  if (!keep) b.remove_group();
}

void wfd_set_group_state(WfdState& s, WfdGroupState state) {
  std::lock_guard lock(s.backend_mu_);
  // Must come before the assignment: installing a backend sets the state to idle and would
  // overwrite the new value.
  s.backend_locked();
  s.group_state_ = state;
}

void wfd_reset_group(WfdState& s) { wfd_set_group_state(s, WfdGroupState::idle); }

bool wfd_remove_group_if_up(WfdState& s) {
  std::lock_guard lock(s.backend_mu_);
  WfdBackend& b = s.backend_locked();
  if (s.group_state_ != WfdGroupState::up) return false;
  b.remove_group();
  s.group_state_ = WfdGroupState::idle;
  return true;
}

void wfd_mark_group_up(WfdState& s) { wfd_set_group_state(s, WfdGroupState::up); }

void wfd_set_status(WfdState& s, const WfdStatus& status) {
  std::lock_guard lock(s.status_mu_);
  s.status_ = status;
}

std::vector<WfdEvent> wfd_take_events(WfdState& s) {
  std::lock_guard lock(s.events_mu_);
  return std::exchange(s.events_, {});
}

void wfd_friend_nearby(WfdState& s, const std::array<std::uint8_t, 32>& key, const WfdCredentials& creds) {
  bool we_own = false;
  {
    std::lock_guard lock(s.backend_mu_);
    WfdBackend& b = s.backend_locked();
    if (s.group_state_ != WfdGroupState::friend_nearby) return;
    we_own = key == creds.go;
    if (we_own) {
      b.create_group(creds.ssid, creds.psk);
    } else {
      b.join_group(creds.ssid, creds.psk);
    }
    // Leaving "friend nearby" in the same hold makes a repeated call return early, so one sighting
    // creates or joins a single group.
    s.group_state_ = WfdGroupState::forming;
  }
  info(we_own ? "WFD: friend nearby — we are GO, creating group {}" : "WFD: friend nearby — joining group {}",
       creds.ssid);
}

bool wfd_settle_open_houses(WfdState& s, const WfdOpenHouseSeen& theirs) {
  {
    std::lock_guard lock(s.open_house_mu_);
    // The comparison is strict, so equal SSIDs return false. With ours ending in "b", theirs
    // ending in "a" and otherwise the same, we yield.
    if (!s.open_house_ || !std::ranges::lexicographical_compare(theirs.ssid, s.open_house_->ssid)) return false;
  }
  info("WFD: open house tie-break lost to {} \u2014 joining their group", theirs.ssid);
  std::lock_guard backend(s.backend_mu_);
  WfdBackend& b = s.backend_locked();
  b.remove_group();
  b.join_group(theirs.ssid, theirs.psk);
  return true;
}

}  // namespace qorvat::network
