#pragma once
// The program's Wi-Fi Direct state: the open house (a group whose credentials
// are published in the clear so that any nearby copy of the program can join),
// the backend that manages groups with the group state, the 9-byte status of
// the current group, and the queue of backend events. One value serves the
// whole program; its four parts each have their own lock and no operation holds
// two of them at once.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "qorvat/network/local_ip/local_ip.hpp"  // local_ipv4_toward
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/wfd/wfd_credentials.hpp"

namespace qorvat::network {

// What the platform's group management reports: tokens advertised nearby,
// our group up (whether we own it, our address, the owner's) or down, and
// another device's open house.
using WfdToken = std::array<std::uint8_t, 16>;
struct WfdAdvertisements {
  std::vector<WfdToken> tokens;
  friend bool operator==(const WfdAdvertisements&, const WfdAdvertisements&) = default;
};
struct WfdGroupUpInfo {
  bool we_own = false;
  Ipv4Octets ours{};
  Ipv4Octets owner{};
  friend bool operator==(const WfdGroupUpInfo&, const WfdGroupUpInfo&) = default;
};
struct WfdGroupChanged {
  std::optional<WfdGroupUpInfo> up;  // none: the group went down
  friend bool operator==(const WfdGroupChanged&, const WfdGroupChanged&) = default;
};
struct WfdOpenHouseSeen {
  std::string ssid, psk;
  friend bool operator==(const WfdOpenHouseSeen&, const WfdOpenHouseSeen&) = default;
};
using WfdEvent = std::variant<WfdAdvertisements, WfdGroupChanged, WfdOpenHouseSeen>;

// The platform's group management, six operations in this order.
class WfdBackend {
 public:
  virtual ~WfdBackend() = default;
  virtual void reserved() = 0;  // (1) never called by this program
  virtual void stop_advertising() = 0;                                          // (2)
  virtual void create_group(const std::string& ssid, const std::string& psk) = 0;  // (3) as its owner
  virtual void join_group(const std::string& ssid, const std::string& psk) = 0;    // (4)
  virtual void remove_group() = 0;                                               // (5)
  virtual void publish_open_house(const std::string& ssid, const std::string& psk) = 0;  // (6)
};

// This platform has no Wi-Fi Direct: every operation does nothing.
class UnavailableWfdBackend final : public WfdBackend {
 public:
  void reserved() override {}
  void stop_advertising() override {}
  void create_group(const std::string&, const std::string&) override {}
  void join_group(const std::string&, const std::string&) override {}
  void remove_group() override {}
  void publish_open_house(const std::string&, const std::string&) override {}
};

// Test double: each call as its operation number with its arguments.
class RecordingWfdBackend final : public WfdBackend {
 public:
  struct Call {
    int op = 0;
    std::string ssid, psk;
    friend bool operator==(const Call&, const Call&) = default;
  };
  std::shared_ptr<std::vector<Call>> calls = std::make_shared<std::vector<Call>>();

  void reserved() override { calls->push_back({1, {}, {}}); }
  void stop_advertising() override { calls->push_back({2, {}, {}}); }
  void create_group(const std::string& ssid, const std::string& psk) override { calls->push_back({3, ssid, psk}); }
  void join_group(const std::string& ssid, const std::string& psk) override { calls->push_back({4, ssid, psk}); }
  void remove_group() override { calls->push_back({5, {}, {}}); }
  void publish_open_house(const std::string& ssid, const std::string& psk) override {
    calls->push_back({6, ssid, psk});
  }
};

enum class WfdGroupState : std::uint8_t { idle = 0, friend_nearby = 1, forming = 2, up = 3 };

// Role byte of a status without a group.
inline constexpr std::uint8_t kWfdNoGroupRole = 2;

// The 9-byte group status: our role, our IPv4 address, the group owner's.
struct WfdStatus {
  std::uint8_t role = kWfdNoGroupRole;
  Ipv4Octets ours{};
  Ipv4Octets owner{};
  std::array<std::uint8_t, 9> bytes() const;
  friend bool operator==(const WfdStatus&, const WfdStatus&) = default;
};

struct WfdOpenHouse {
  std::string ssid, psk;
  friend bool operator==(const WfdOpenHouse&, const WfdOpenHouse&) = default;
};

class WfdState {
 public:
  using BackendFactory = std::function<std::unique_ptr<WfdBackend>()>;
  // The backend is made on first use; by default the unavailable one.
  explicit WfdState(BackendFactory make_backend = [] { return std::make_unique<UnavailableWfdBackend>(); });

  // Read-outs, each under its own lock.
  std::optional<WfdOpenHouse> open_house() const;
  std::optional<WfdGroupState> group_state() const;  // none until the backend is installed
  WfdStatus status() const;

  // What the backend's producer calls: appends an event.
  void push_event(WfdEvent e);

 private:
  friend void wfd_open_house_credentials(WfdState& s);
  friend void wfd_on_group(WfdState& s, bool keep);
  friend void wfd_reset_group(WfdState& s);
  friend bool wfd_remove_group_if_up(WfdState& s);
  friend void wfd_mark_group_up(WfdState& s);
  friend void wfd_set_group_state(WfdState& s, WfdGroupState state);
  friend void wfd_set_status(WfdState& s, const WfdStatus& status);
  friend std::vector<WfdEvent> wfd_take_events(WfdState& s);
  friend void wfd_friend_nearby(WfdState& s, const std::array<std::uint8_t, 32>& key, const WfdCredentials& creds);
  friend bool wfd_settle_open_houses(WfdState& s, const WfdOpenHouseSeen& theirs);

  // With the backend lock held: installs the backend (state idle) when none is.
  WfdBackend& backend_locked();

  BackendFactory make_backend_;
  mutable std::mutex open_house_mu_;
  std::optional<WfdOpenHouse> open_house_;
  mutable std::mutex backend_mu_;
  std::unique_ptr<WfdBackend> backend_;
  WfdGroupState group_state_ = WfdGroupState::idle;
  mutable std::mutex status_mu_;
  WfdStatus status_;
  mutable std::mutex events_mu_;
  std::vector<WfdEvent> events_;
};

// Arms the open house once: fresh credentials, logged "WFD: open house armed —
// group {} published in the clear", then published through the backend. While
// armed, a second call does nothing.
void wfd_open_house_credentials(WfdState& s);
// Disarms the open house, if armed: "WFD: open house disarmed ({})", then the
// backend stops advertising and, unless `keep` (a ceremony runs over the
// group), removes the group.
void wfd_on_group(WfdState& s, bool keep);
void wfd_reset_group(WfdState& s);     // state idle
// When the group is up: removes it through the backend and sets the state
// idle, in one hold of the lock; whether it was up.
bool wfd_remove_group_if_up(WfdState& s);
void wfd_mark_group_up(WfdState& s);   // state "group up"
// Sets the group state; nothing in this program sets "friend nearby" yet.
void wfd_set_group_state(WfdState& s, WfdGroupState state);
void wfd_set_status(WfdState& s, const WfdStatus& status);
// The queued events, leaving the queue empty.
std::vector<WfdEvent> wfd_take_events(WfdState& s);
// Another open house was seen: when ours exists and its SSID is the greater
// (bytewise, a prefix first), logs "WFD: open house tie-break lost to {} —
// joining their group", removes our group and joins theirs; whether it did.
bool wfd_settle_open_houses(WfdState& s, const WfdOpenHouseSeen& theirs);
// Only in the "friend nearby" state: creates the group when `key` owns the
// credentials, else joins it; the state becomes "forming".
void wfd_friend_nearby(WfdState& s, const std::array<std::uint8_t, 32>& key, const WfdCredentials& creds);

}  // namespace qorvat::network
