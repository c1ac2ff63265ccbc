/*
 * Maps monotonic ticks to reference time by a weighted straight-line fit over recent clock
 * exchanges. New samples join a bounded window, the selection step keeps the quickest of them and
 * computes anchor, rate and error bounds, and readings extrapolate from the stored fit. A replaced
 * fit can be approached gradually, and a refused stamp either restarts the window or joins it as
 * one sample. One mutex guards window, fit and slew; it is not recursive, so code holding it must
 * use reading_locked() and not now().
 */
#include "qorvat/network/time_base/time_base.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <limits>

#include "logging/log.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::network {
namespace {

constexpr std::int64_t kTicksPerSecond = qxd::OrvenTime::ticks_per_second;
constexpr std::int64_t kHoldoverTicks = 7'200 * kTicksPerSecond;
// The largest 32-bit value: the cap on a reported uncertainty, and what a reading without a fit
// carries.
constexpr std::uint64_t kMaxUncertainty = 4'294'967'295u;

// Tick sums and products are formed in 128 bits and clamped here, so extreme input ends at a limit
// instead of overflowing.
std::int64_t saturate(__int128 v) {
  if (v > std::numeric_limits<std::int64_t>::max()) return std::numeric_limits<std::int64_t>::max();
  if (v < std::numeric_limits<std::int64_t>::min()) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(v);
}

// Negating in unsigned arithmetic also covers the smallest int64, whose magnitude has no signed
// counterpart.
std::uint64_t abs_u(std::int64_t v) {
  return v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

std::uint64_t ticks_to_ns_u(std::uint64_t ticks) {
  const unsigned __int128 ns = static_cast<unsigned __int128>(ticks) * 1'000'000'000u / kTicksPerSecond;
  return ns > std::numeric_limits<std::uint64_t>::max() ? std::numeric_limits<std::uint64_t>::max()
                                                        : static_cast<std::uint64_t>(ns);
}

}  // namespace

std::int64_t ticks_to_ns(std::int64_t ticks) { return saturate(__int128{ticks} * 1'000'000'000 / kTicksPerSecond); }
std::int64_t ticks_to_ms(std::int64_t ticks) { return saturate(__int128{ticks} * 1'000 / kTicksPerSecond); }

namespace {

constexpr std::int64_t kBucketTicks = 426'122'347'800;       // 300 s
constexpr std::int64_t kRateSpanTicks = 85'224'469'559;      // 60 s
constexpr std::int64_t kWindowAgeTicks = 30'680'809'041'601;  // 21,600 s, rounded up
constexpr std::size_t kWindowMax = 64;
// Elapsed ticks divided by this give the permitted correction: 20,000 ticks allow one.
constexpr std::int64_t kSlewDivisor = 20'000;                // 50 parts per million

// Rounds down where plain division rounds toward zero. With b = 300, a = -1 gives -1 and not 0, so
// counts just below zero do not share a bucket with those just above.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Nearest integer, halves away from zero; saturating; not-a-number gives 0.
std::int64_t round_i64(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::round(v);
  // The bound is 2^63, one past the largest int64; casting a double that large would be undefined.
  if (r >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
  if (r <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(r);
}

std::string_view lock_name(ClockLock lock) {
  switch (lock) {
    case ClockLock::gnss: return "GNSS";
    case ClockLock::ptp: return "PTP";
    case ClockLock::ntp: return "NTP";
    case ClockLock::peer: return "peer";
    case ClockLock::holdover: return "holdover";
    case ClockLock::free: return "free";
  }
  return "free";
}

// The time a fit gives for monotonic count m.
std::int64_t predict(std::int64_t anchor_mono, std::int64_t anchor_time, std::int64_t rate_ppb, std::int64_t m) {
  // With anchor_mono 1,000, anchor_time 5,000 and a rate of 500 ppb, a count 2,000,000,000 past
  // the anchor gives 5,000 + 2,000,000,000 + 1,000.
  const __int128 dm = __int128{m} - anchor_mono;
  return saturate(__int128{anchor_time} + dm + dm * rate_ppb / 1'000'000'000);
}

}  // namespace

std::optional<FitResult> time_base_fit_select(std::span<const ClockSample> samples) {
  if (samples.empty()) return std::nullopt;
  std::vector<ClockSample> sorted(samples.begin(), samples.end());
  // Groups samples by five-minute bucket with the quickest first, so the loop below can take the
  // front of each run. Equal delays keep their input order.
  std::stable_sort(sorted.begin(), sorted.end(), [](const ClockSample& a, const ClockSample& b) {
    const auto ba = floor_div(a.mono, kBucketTicks), bb = floor_div(b.mono, kBucketTicks);
    return ba != bb ? ba < bb : a.delay < b.delay;
  });
  std::vector<ClockSample> kept;
  for (std::size_t i = 0; i < sorted.size();) {
    const auto bucket = floor_div(sorted[i].mono, kBucketTicks);
    std::size_t j = i;
    while (j < sorted.size() && floor_div(sorted[j].mono, kBucketTicks) == bucket) ++j;
    // One to seven samples keep one, eight keep two. Every occupied bucket contributes, so kept is
    // never empty and kept[0] below is valid.
    const std::size_t keep = std::max<std::size_t>(1, (j - i) / 4);
    kept.insert(kept.end(), sorted.begin() + static_cast<std::ptrdiff_t>(i),
                sorted.begin() + static_cast<std::ptrdiff_t>(i + keep));
    i = j;
  }

  std::int64_t d_min = kept[0].delay;
  for (const auto& k : kept) d_min = std::min(d_min, k.delay);
  const double jitter = static_cast<double>(std::max<std::int64_t>(d_min, 1));
  const ClockSample& first = kept[0];
  std::vector<double> w(kept.size()), x(kept.size()), y(kept.size());
  double sw = 0, swx = 0, swy = 0;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    // The quickest sample weighs 1 and one with twice its delay 0.25. Delays below one tick count
    // as one, which avoids dividing by zero, and the weight of 1 keeps sw positive.
    const double q = jitter / static_cast<double>(std::max<std::int64_t>(kept[i].delay, 1));
    w[i] = q * q;
    // Subtracting the first kept sample before converting keeps low digits that a double would
    // lose on large absolute counts.
    x[i] = static_cast<double>(__int128{kept[i].mono} - first.mono);
    y[i] = static_cast<double>(__int128{kept[i].offset} - first.offset);
    sw += w[i];
    swx += w[i] * x[i];
    swy += w[i] * y[i];
  }
  const double mean_x = swx / sw, mean_y = swy / sw;
  double sxx = 0, sxy = 0;
  std::optional<std::int64_t> lo, hi;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    sxx += w[i] * (x[i] - mean_x) * (x[i] - mean_x);
    sxy += w[i] * (x[i] - mean_x) * (y[i] - mean_y);
    // A weight of 0.01 means ten times the least delay. Slower samples do not count toward the
    // span, so a poor exchange far away cannot justify a rate by itself.
    if (w[i] >= 0.01) {
      lo = lo ? std::min(*lo, kept[i].mono) : kept[i].mono;
      hi = hi ? std::max(*hi, kept[i].mono) : kept[i].mono;
    }
  }
  const std::int64_t span = lo ? saturate(__int128{*hi} - *lo) : 0;
  // Samples too close together say little about drift. The rate is then zero, its uncertainty a
  // fixed 2,000 ppb, and the fit is just the weighted mean offset.
  const bool rated = sxx > 0 && span > kRateSpanTicks;
  const double slope = rated ? sxy / sxx : 0.0;
  double sres = 0;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const double r = (y[i] - mean_y) - slope * (x[i] - mean_x);
    sres += w[i] * r * r;
  }
  const double residual = std::sqrt(sres / sw);

  FitResult out;
  ClockFit& f = out.fit;
  f.rate_uncertainty_ppb =
      rated ? static_cast<std::uint64_t>(std::ceil(residual / std::sqrt(sxx) * 1e9)) + 1 : 2'000;
  // The fitted line passes through the weighted mean point, so anchoring there needs no separate
  // intercept.
  f.anchor_mono = saturate(__int128{first.mono} + round_i64(mean_x));
  f.anchor_time = saturate(__int128{first.offset} + round_i64(mean_y) + f.anchor_mono);
  f.rate_ppb = round_i64(slope * 1e9);
  out.min_delay_ns = ticks_to_ns_u(static_cast<std::uint64_t>(std::max<std::int64_t>(d_min, 0)));
  out.residual_ns = ticks_to_ns_u(abs_u(round_i64(std::ceil(residual))));
  // Takes the larger of half the least delay and three times the residual, and at least 1: a delay
  // of 8,000 ns and a residual of 1,000 ns give 4,000 ns. The test before multiplying prevents
  // wraparound.
  f.uncertainty_ns = std::max<std::uint64_t>(
      std::max<std::uint64_t>(out.min_delay_ns / 2, out.residual_ns > std::numeric_limits<std::uint64_t>::max() / 3
                                                       ? std::numeric_limits<std::uint64_t>::max()
                                                       : 3 * out.residual_ns),
      1);
  f.fit_mono = kept[0].mono;
  // Only kept samples count, so a newer sample dropped for its delay does not make the fit look
  // fresher.
  for (const auto& k : kept) f.fit_mono = std::max(f.fit_mono, k.mono);
  f.lock = ClockLock::ntp;
  out.window = samples.size();
  out.kept = kept.size();
  return out;
}

TimeBase::TimeBase(base::Clock& clock) : clock_(clock), base_instant_(clock.monotonic_now()) {}

std::int64_t TimeBase::mono_ticks() {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(clock_.monotonic_now() - base_instant_).count();
  return saturate(__int128{ns} * kTicksPerSecond / 1'000'000'000);
}

std::optional<ClockFit> TimeBase::fit() const {
  std::lock_guard lock(mu_);
  return fit_;
}

std::vector<ClockSample> TimeBase::window() const {
  std::lock_guard lock(mu_);
  return window_;
}

// The caller must hold mu_ and have checked that fit_ is set.
TimeBaseReading TimeBase::reading_locked(std::int64_t m) {
  const ClockFit& f = *fit_;
  const std::int64_t predicted = predict(f.anchor_mono, f.anchor_time, f.rate_ppb, m);
  std::int64_t result = predicted;
  if (slew_) {
    const std::int64_t old = predict(slew_->from.anchor_mono, slew_->from.anchor_time, slew_->from.rate_ppb, m);
    // The permitted distance from the old line grows with time since the slew began. After
    // 2,000,000 ticks it is 100, so a new fit 250 ticks ahead reads as old + 100; once the gap
    // fits within the allowance, the new fit is used directly. Counts before the start get no
    // allowance.
    const std::int64_t allowance = std::max<std::int64_t>(saturate(__int128{m} - slew_->start), 0) / kSlewDivisor;
    const __int128 diff = __int128{predicted} - old;
    if (diff > allowance) result = saturate(__int128{old} + allowance);
    else if (diff < -__int128{allowance}) result = saturate(__int128{old} - allowance);
  }
  const std::uint64_t age_ns = ticks_to_ns_u(abs_u(saturate(__int128{m} - f.fit_mono)));
  // The fit's own error, plus drift since its latest sample, plus the part of a slew still to be
  // made up. An age of 10 s at 2,000 ppb adds 20,000 ns.
  const unsigned __int128 total = static_cast<unsigned __int128>(f.uncertainty_ns) +
                                  static_cast<unsigned __int128>(age_ns) * f.rate_uncertainty_ppb / 1'000'000'000u +
                                  ticks_to_ns_u(abs_u(saturate(__int128{predicted} - result)));
  TimeBaseReading r;
  r.time = result;
  r.uncertainty_ns = static_cast<std::uint32_t>(std::min<unsigned __int128>(total, kMaxUncertainty));
  r.lock = f.lock;
  if (f.lock != ClockLock::free && __int128{m} - f.fit_mono > kHoldoverTicks) r.lock = ClockLock::holdover;
  return r;
}

TimeBaseReading TimeBase::now(std::int64_t m) {
  {
    std::lock_guard lock(mu_);
    if (fit_) return reading_locked(m);
  }
  const std::int64_t system = qxd::OrvenTime::now(clock_);
  const std::int64_t n = mono_ticks();
  // Shifts the system time by the distance between the requested count and the present one, so a
  // count 500 ticks ago reads 500 ticks earlier.
  return {saturate(__int128{system} + m - n), static_cast<std::uint32_t>(kMaxUncertainty), ClockLock::free};
}

void TimeBase::fit_samples(std::span<const ClockSample> samples, bool wave_live) {
  const std::int64_t n = mono_ticks();
  std::optional<FitResult> result;
  {
    std::lock_guard lock(mu_);
    window_.insert(window_.end(), samples.begin(), samples.end());
    // Samples with a count later than n have a negative age and stay.
    std::erase_if(window_, [&](const ClockSample& s) { return __int128{n} - s.mono >= kWindowAgeTicks; });
    if (window_.size() > kWindowMax) {
      std::stable_sort(window_.begin(), window_.end(),
                       [](const ClockSample& a, const ClockSample& b) { return a.mono < b.mono; });
      // After sorting by count the oldest are in front, so this leaves the 64 latest.
      window_.erase(window_.begin(), window_.end() - static_cast<std::ptrdiff_t>(kWindowMax));
    }
    result = time_base_fit_select(window_);
    // When every sample has aged out, the previous fit and any slew stay in force.
    if (!result) return;
    if (wave_live && fit_) {
      Slew slew;
      slew.start = n;
      slew.from = *fit_;
      slew.from.anchor_mono = n;
      // Read before slew_ and fit_ are replaced, so the new slew starts from the time currently
      // shown, including an unfinished earlier slew, and the reading does not jump.
      slew.from.anchor_time = reading_locked(n).time;
      slew_ = slew;
    } else {
      slew_.reset();
    }
    fit_ = result->fit;
  }
  // Only after the lock's scope has ended, because now() takes the same mutex.
  const auto reading = now(mono_ticks());
  logging::log_record(logging::Level::info,
                      "Clock: fit — window = {}, kept = {}, min delay = {} µs, residual = {} µs, rate = {} ppb, "
                      "uncertainty = {} µs, lock = {}{}",
                      {logging::LogValue::of_unsigned(result->window), logging::LogValue::of_unsigned(result->kept),
                       logging::LogValue::of_unsigned(result->min_delay_ns / 1'000),
                       logging::LogValue::of_unsigned(result->residual_ns / 1'000),
                       logging::LogValue::of_signed(result->fit.rate_ppb),
                       logging::LogValue::of_unsigned(reading.uncertainty_ns / 1'000),
                       logging::LogValue::of_text(std::string(lock_name(reading.lock))),
                       logging::LogValue::of_text(wave_live ? " (slewing: a wave is live)" : "")});
}

void TimeBase::on_stamp_refused(std::int64_t server_time, std::int64_t rtt) {
  // A gap up to this size can be put down to the request itself. With a round trip of 0.2 s the
  // limit is still half a second: a gap of 0.4 s is fed as a sample, one of 0.6 s resets.
  const std::int64_t big_l = std::max(rtt, kHalfSecondTicks);
  const std::int64_t r = std::max<std::int64_t>(rtt, 0);
  const std::int64_t n = mono_ticks();
  const TimeBaseReading reading = now(n);
  // Assumes the service read its clock halfway through the round trip: server time 1,000 and a
  // round trip of 200 give 1,100 for now.
  const std::int64_t h = saturate(__int128{server_time} + r / 2);
  const std::int64_t gap = saturate(__int128{h} - reading.time);
  // The delay is recorded as at least half a second, which gives the sample little weight beside
  // quick exchanges.
  const ClockSample sample{n, saturate(__int128{h} - n), big_l};
  if (abs_u(gap) > static_cast<std::uint64_t>(big_l) || reading.lock == ClockLock::free) {
    {
      std::lock_guard lock(mu_);
      // Earlier samples would pull the fit back toward the time just rejected, so this one
      // replaces them all. With exactly one sample in the window the selection always yields a
      // fit, which makes the dereference below valid.
      window_.assign(1, sample);
      slew_.reset();
      fit_ = time_base_fit_select(window_)->fit;
    }
    const std::int64_t system = qxd::OrvenTime::now(clock_);
    logging::log_record(logging::Level::info,
                        "Clock: ZEMK refused our stamp — re-anchored on the server's clock: qorvat time moves {} ms, "
                        "now {} ms off the system clock (±{} ms); a vorsk consensus will refine it",
                        {logging::LogValue::of_signed(ticks_to_ms(gap)),
                         logging::LogValue::of_signed(ticks_to_ms(saturate(__int128{h} - system))),
                         logging::LogValue::of_signed(ticks_to_ms(big_l / 2))});
    return;
  }
  // Passing false drops any slew in progress, so the reading moves to the new fit at once.
  fit_samples(std::span<const ClockSample>(&sample, 1), false);
  logging::log_record(logging::Level::info,
                      "Clock: ZEMK refused our stamp as {} ms {}, but the request's round trip was {} ms — a slow "
                      "request, not a wrong clock (lock ±{} ms); fed as one loose exchange, no reset",
                      {logging::LogValue::of_signed(ticks_to_ms(saturate(static_cast<__int128>(abs_u(gap))))),
                       logging::LogValue::of_text(reading.time < h ? "behind" : "ahead"),
                       logging::LogValue::of_signed(ticks_to_ms(r)),
                       logging::LogValue::of_unsigned(reading.uncertainty_ns / 1'000'000)});
}

TimeBase& process_time_base() {
  // Built on first use, which is also when its monotonic count begins. Counts given to the free
  // functions below must therefore come from this instance's mono_ticks().
  static TimeBase instance(base::system_clock());
  return instance;
}

TimeBaseReading time_base_now(std::int64_t mono) { return process_time_base().now(mono); }

void time_base_fit(std::span<const ClockSample> samples, bool wave_live) {
  process_time_base().fit_samples(samples, wave_live);
}

void time_base_on_stamp_refused(std::int64_t server_time, std::int64_t rtt) {
  process_time_base().on_stamp_refused(server_time, rtt);
}

std::optional<std::int64_t> time_base_server_now(std::string_view detail) {
  constexpr std::string_view key = "server_now=";
  const auto at = detail.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view rest = detail.substr(at + key.size());
  std::size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
  // Digits must follow the key directly: "server_now=1234abc" gives 1234, while a sign or a space
  // gives none.
  if (digits == 0) return std::nullopt;
  std::int64_t value = 0;
  const auto res = std::from_chars(rest.data(), rest.data() + digits, value);
  // Digits alone can still exceed 64 bits, which from_chars reports as an error.
  if (res.ec != std::errc{}) return std::nullopt;
  return value;
}

}  // namespace qorvat::network
