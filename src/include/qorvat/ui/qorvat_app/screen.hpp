#pragma once
// The screen the application shows: a tag with its payload, and the equality
// the upkeep of the tick compares screens with.

#include <cstdint>
#include <string>

namespace qorvat::ui {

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

struct Screen {
  ScreenTag tag = ScreenTag::launch;
  // Launch: the sub-state 0 to 5; Settings: the page; the panels: their index.
  std::uint8_t value = 0;
  // Launch sub-state 4 and Connected carry a text.
  std::string text;

  static Screen launch(std::uint8_t sub_state, std::string text = {}) {
    return {ScreenTag::launch, sub_state, std::move(text)};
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
  bool is_launch(std::uint8_t sub_state) const noexcept { return tag == ScreenTag::launch && value == sub_state; }

  // Same tag, and for Launch the same sub-state (and text in sub-state 4); for
  // Settings and the panels the same byte; for Connected the same text. The
  // other screens compare by tag alone; payload bytes they do not carry never count.
  friend bool operator==(const Screen& a, const Screen& b) noexcept;
};

}  // namespace qorvat::ui
