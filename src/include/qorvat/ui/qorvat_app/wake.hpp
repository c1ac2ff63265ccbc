#pragma once
// The wake-up policy's arithmetic: the idle cadence of the Ready screen and the
// waits until a live time label next changes. QorvatApp::next_wake takes the
// earliest of its candidates from these.

#include <chrono>
#include <cstdint>
#include <optional>

namespace qorvat::ui {

// The idle cadence before jitter: 5 s, 60 s once idle for more than 29 whole
// seconds, 900 s from 600 s on, 20 s while idle and a contact is probed.
std::chrono::seconds idle_interval(std::optional<std::int64_t> idle_seconds, bool probing);
// `interval` times 0.5 + 0.5u, u from the top 53 bits of `draw`.
std::chrono::nanoseconds jittered(std::chrono::seconds interval, std::uint64_t draw);

// Ticks until an age label at `age` ticks changes at `k` steps per doubling:
// the next whole second in bases 10 and 16, else the next 2^(1/k) step.
double age_label_wait(std::int64_t age, unsigned k, std::uint8_t base);
// Seconds until the day clock changes at `day_fraction` of the local day: the
// next whole second in bases 10 and 16, else the next 1/12^6 of a day.
double day_clock_wait(double day_fraction, std::uint8_t base);

// A wait in Orven ticks as a duration (negative waits are none).
std::chrono::nanoseconds ticks_duration(double ticks);
std::chrono::nanoseconds seconds_duration(double seconds);

}  // namespace qorvat::ui
