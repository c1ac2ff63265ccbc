/*
 * Stands in for a real application so that tests can see what the host asks of it and choose what
 * it answers. A test sets the answer fields of the recording application, queues window events
 * through the run's helpers, and lets the loop work them off. Afterwards it reads the counters and
 * vectors that the hooks filled in. The events, the host and the application share one loop and
 * one manual clock, both owned by the run.
 */
#pragma once
// A host on the in-memory shell with an application that records every hook
// call and answers as the test sets it up.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.hpp"
#include "vimra/fake_shell.hpp"
#include "vimra/host/app.hpp"

namespace vimra::host::testing {

struct PaintedWidget {
  std::int64_t x0, y0, x1, y1;
  HitId id;
};

class RecordingApp : public Application {
 public:
  int inits = 0;
  int ticks = 0;
  int viewport_changes = 0;
  int renders = 0;
  int surfaced = 0;
  int terminations = 0;
  // The next tick reports a change (once).
  bool tick_changes = false;
  bool resident = true;
  // Answered by next_wake as it stands; empty asks for no wake time.
  std::optional<base::Clock::Monotonic> wake;
  std::vector<bool> focus;
  std::vector<HitId> clicks;
  std::vector<std::array<std::int64_t, 4>> geometry;
  std::vector<float> zoom_ratios;
  std::vector<ChromeEvent> events;
  std::vector<Viewport> viewports;
  std::vector<std::pair<float, float>> cursor_queries;
  CursorCode cursor = kCursorArrow;
  // Widgets the render writes into the chrome layer's mask.
  std::vector<PaintedWidget> widgets;
  // What on_chrome_event answers, by event; 1 when unset.
  std::function<HostRequest(const ChromeEvent&)> answer;
  HostRequest click_answer = request::kNothing;

  void init(HostCtx& ctx) override {
    ++inits;
    // The chrome layer exists from here on. Hooks that use it test for it first, so a viewport
    // change or a render before init does no harm.
    chrome.emplace(ctx.viewport, 2, std::array<HitId, 4>{1, 2, 3, 4});
  }
  bool tick(HostCtx&) override {
    ++ticks;
    // Reading the flag also clears it, so one setting gives one reported change and not one for
    // each later tick.
    return std::exchange(tick_changes, false);
  }
  std::optional<base::Clock::Monotonic> next_wake() override { return wake; }
  HostRequest dispatch_action(HitId id, Modifiers, HostCtx&) override {
    clicks.push_back(id);
    return click_answer;
  }
  std::optional<ChromeEvent> convert_window_event(const WindowEvent& e, const HostCtx& ctx) override {
    return to_chrome_event(e, ctx.pointer_x, ctx.pointer_y);
  }
  HostRequest on_chrome_event(const ChromeEvent& e, HostCtx&) override {
    // Recorded before the answer is worked out, so an answer function that looks at the events
    // already finds the current one last.
    events.push_back(e);
    return answer ? answer(e) : request::kHandled;
  }
  bool on_close() override { return resident; }
  void on_terminate() override { ++terminations; }
  void on_window_geometry(std::int32_t x, std::int32_t y, std::uint32_t w, std::uint32_t h) override {
    // Signed positions and unsigned sizes are widened to 64 bits to share one array without loss.
    geometry.push_back({x, y, w, h});
  }
  void on_focus(bool f) override { focus.push_back(f); }
  void on_viewport_changed(HostCtx& ctx) override {
    ++viewport_changes;
    viewports.push_back(ctx.viewport);
    if (chrome) chrome->on_viewport_changed(ctx.viewport, ctx.maximised);
  }
  void rescale_for_zoom(HostCtx&, float ratio, float, float) override { zoom_ratios.push_back(ratio); }
  CursorCode cursor_at(HostCtx&, float x, float y) override {
    cursor_queries.emplace_back(x, y);
    return cursor;
  }
  void render(std::span<std::uint32_t> pixels, HostCtx& ctx) override {
    ++renders;
    needs_redraw = false;
    // A scroll request holds for one frame. Left set, it would shift the same content again in the
    // next one.
    scroll_request.reset();
    if (!pixels.empty()) pixels[0] = 0xFF000000;
    if (!chrome) return;
    // Cleared first, so a widget taken off the list stops being hit after the next render.
    chrome->mask.clear();
    for (const PaintedWidget& w : widgets) fill_hit_rect(chrome->mask, w.x0, w.y0, w.x1, w.y1, w.id);
    (void)ctx;
  }
  void on_surfaced() override { ++surfaced; }

  // The events of one kind, in order.
  template <class Kind>
  std::vector<Kind> events_of() const {
    std::vector<Kind> out;
    for (const ChromeEvent& e : events) {
      if (const auto* k = std::get_if<Kind>(&e)) out.push_back(*k);
    }
    return out;
  }
};

inline DisplayInfo display(std::int32_t x, std::int32_t y, std::uint32_t w, std::uint32_t h) {
  // Both rectangles of the display are the same.
  return {"display", {x, y, w, h}, {x, y, w, h}};
}

// The host works on the application and the clock, so it is declared after them: built last,
// destroyed first. The exit callback captures this object's address, so a run must stay where it
// was made.
struct HostRun {
  base::ManualClock clock;
  FakeEventLoop loop;
  RecordingApp app;
  int exits = 0;
  Host host{app, clock, [this](ActiveLoop& l) {
              ++exits;
              l.exit();
            }};

  // Runs the loop until nothing is left to do.
  void go() { ASSERT_TRUE(loop.run(host).has_value()); }
  FakeWindowState& window(std::size_t i = 0) { return *loop.windows().at(i); }
  void post(WindowEvent::Payload p, std::size_t surface = 0) { loop.post_to(surface, std::move(p)); }
  // The pointer to (x, y) in window coordinates, on the home surface.
  void point(float x, float y) {
    // Worked out when the event is posted, from the window's place at that moment. With the window
    // at (825, 270) on a surface at the origin, (15, 15) is posted as (840, 285). A move still in
    // the queue is not counted in.
    const SurfaceEntry& s = host.surfaces().at(host.home());
    const DesktopRect w = host.window_rect();
    post(window_event::CursorMoved{w.x - s.origin_x + x, w.y - s.origin_y + y}, host.home());
  }
  void press(bool pressed = true) { post(window_event::MouseInput{MouseButton::left, 1, pressed}); }
  void modifiers(std::uint32_t bits) { post(window_event::ModifiersChanged{bits}); }
  void key(std::string text, bool released = false) {
    host::KeyEvent k = host::KeyEvent::character(text, released);
    post(window_event::KeyboardInput{k});
  }
};

}  // namespace vimra::host::testing
