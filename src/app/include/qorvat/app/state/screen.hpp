#pragma once
// The screen the application shows: a tag with its payload, and the equality
// the upkeep of the tick compares screens with.

#include <cstdint>
#include <string>

namespace qorvat::app {

enum class ScreenTag : std::uint8_t {
  launch = 0,
  ready = 1,
  searching = 2,
  conversation = 3,
  add_device = 4,
  settings = 5,
  contact_panel = 6,
  molecule_panel = 7,
  connected = 8,
};

// The Launch screen's sub-states: idle (the handle box and its button), a free
// handle awaiting the confirming press, the choice offered for a handle that
// already has a fleet, an attestation with the worker, a message (with its
// text), and this device revoked by its fleet.
enum class LaunchStatus : std::uint8_t { Idle, ConfirmMint, KnownHandle, Attesting, Message, Revoked };

// The pages of the Settings screen by their byte.
enum class SettingsPage : std::uint8_t {
  you = 0,
  fleet = 1,
  security = 2,
  recovery = 3,
  appearance = 4,
  notifications = 5,
  updates = 6,
  diagnostics = 7,
  ideas = 8,
  vault = 9,
  wave = 10,
  language = 11,
  dozenal = 12,
  conversations = 13,
  about = 14,
};

struct Screen {
  ScreenTag tag = ScreenTag::launch;
  // Launch: its LaunchStatus; Settings: the page; the panels: their index.
  std::uint8_t value = 0;
  // Launch's Message and Connected carry a text.
  std::string text;

  static Screen launch(LaunchStatus status, std::string text = {}) {
    return {ScreenTag::launch, static_cast<std::uint8_t>(status), std::move(text)};
  }
  static Screen ready() { return {ScreenTag::ready, 0, {}}; }
  static Screen searching() { return {ScreenTag::searching, 0, {}}; }
  static Screen conversation() { return {ScreenTag::conversation, 0, {}}; }
  static Screen add_device() { return {ScreenTag::add_device, 0, {}}; }
  static Screen settings(std::uint8_t page) { return {ScreenTag::settings, page, {}}; }
  static Screen contact_panel(std::uint8_t index) { return {ScreenTag::contact_panel, index, {}}; }
  static Screen molecule_panel(std::uint8_t index) { return {ScreenTag::molecule_panel, index, {}}; }
  static Screen connected(std::string text) { return {ScreenTag::connected, 0, std::move(text)}; }

  bool is(ScreenTag t) const noexcept { return tag == t; }
  bool is_launch(LaunchStatus status) const noexcept {
    return tag == ScreenTag::launch && value == static_cast<std::uint8_t>(status);
  }

  // Same tag, and for Launch the same status (and text for Message); for
  // Settings and the panels the same byte; for Connected the same text. The
  // other screens compare by tag alone; payload bytes they do not carry never count.
  friend bool operator==(const Screen& a, const Screen& b) noexcept;
};

}  // namespace qorvat::app
