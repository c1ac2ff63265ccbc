#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "base/fatal.hpp"
#include "base/format.hpp"
#include "farnu/debayer.hpp"

namespace farnu {

namespace {

constexpr float kEps = 1e-5f;
constexpr float kEpsSq = 1e-10f;
// The interior the interpolation reaches: four photosites from every edge.
constexpr std::uint32_t kMargin = 4;

inline float clamp01(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

// The statistic of the nine values p[k × stride], k = -4 .. 4, in the factored
// form of the published discrimination.
inline float line_statistic(const float* p, std::ptrdiff_t stride) {
  const float m4 = p[-4 * stride], m3 = p[-3 * stride], m2 = p[-2 * stride], m1 = p[-stride], c = p[0],
              p1 = p[stride], p2 = p[2 * stride], p3 = p[3 * stride], p4 = p[4 * stride];
  return -18.0f * c * (m1 + p1 + 2.0f * m2 + 2.0f * p2 - m3 - p3) - 2.0f * c * (m4 + p4 - 19.0f * c) -
         m1 * (70.0f * p1 + 12.0f * m2 - 24.0f * p2 + 38.0f * m3 - 16.0f * p3 - 12.0f * m4 + 6.0f * p4 - 46.0f * m1) +
         p1 * (24.0f * m2 - 12.0f * p2 + 16.0f * m3 - 38.0f * p3 - 6.0f * m4 + 12.0f * p4 + 46.0f * p1) +
         m2 * (14.0f * p2 - 12.0f * p3 - 2.0f * m4 + 2.0f * p4 + 11.0f * m2) +
         p2 * (-12.0f * m3 + 2.0f * m4 - 2.0f * p4 + 11.0f * p2) + m3 * (2.0f * p3 - 6.0f * m4 + 10.0f * m3) +
         p3 * (-6.0f * p4 + 10.0f * p3) + m4 * m4 + p4 * p4;
}

// a′ ÷ (a′ + b′), each statistic raised to at least ε².
inline float direction(float a, float b) {
  a = std::max(a, kEpsSq);
  b = std::max(b, kEpsSq);
  return a / (a + b);
}

// The refined discrimination: the mean of the four diagonal neighbours when it
// is more decided than the photosite's own value.
inline float refined(const float* dir, std::size_t i, std::size_t w) {
  const float central = dir[i];
  const float around = 0.25f * (dir[i - w - 1] + dir[i - w + 1] + dir[i + w - 1] + dir[i + w + 1]);
  return std::fabs(0.5f - central) < std::fabs(0.5f - around) ? around : central;
}

// The working buffers of one demosaic, each width × height and indexed y × W + x,
// in one zero-filled anonymous mapping: a 24-megapixel mosaic needs 670 MB of
// them, and huge pages (where the system grants them) take that many fewer faults
// to touch than 4 KiB ones. The mapping goes back to the system with the buffers.
struct Buffers {
  std::size_t w, h;
  float *cfa = nullptr, *r = nullptr, *g = nullptr, *b = nullptr, *vh = nullptr, *lowpass = nullptr, *pq = nullptr;

  Buffers(std::size_t w_, std::size_t h_) : w(w_), h(h_) {
    constexpr std::size_t kPlanes = 7;
    bytes_ = kPlanes * w * h * sizeof(float);
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer guards heap blocks, not mappings: tests read past nothing.
    checked_.assign(kPlanes * w * h, 0.0f);
    base_ = checked_.data();
#else
    void* m = ::mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) {
      base_ = nullptr;
      return;
    }
    (void)::madvise(m, bytes_, MADV_HUGEPAGE);
    base_ = static_cast<float*>(m);
#endif
    if (!base_) return;
    float* p[kPlanes];
    for (std::size_t i = 0; i < kPlanes; ++i) p[i] = base_ + i * w * h;
    cfa = p[0], r = p[1], g = p[2], b = p[3], vh = p[4], lowpass = p[5], pq = p[6];
  }
  Buffers(const Buffers&) = delete;
  Buffers& operator=(const Buffers&) = delete;
  ~Buffers() {
#if !defined(__SANITIZE_ADDRESS__)
    if (base_) ::munmap(base_, bytes_);
#endif
  }
  // Whether the system gave the memory.
  bool ready() const { return base_ != nullptr; }
  float* channel(std::uint8_t c) { return c == 0 ? r : c == 1 ? g : b; }

 private:
  float* base_ = nullptr;
  std::size_t bytes_ = 0;
#if defined(__SANITIZE_ADDRESS__)
  std::vector<float> checked_;
#endif
};

void fill_from_rgb16(Buffers& m, std::span<const std::uint16_t> rgb16, const CfaColourAt& colour) {
  for (std::size_t y = 0; y < m.h; ++y) {
    // A row alternates between two colours.
    const std::uint8_t c0 = colour(y, 0), c1 = colour(y, 1);
    float* own0 = m.channel(c0) + y * m.w;
    float* own1 = m.channel(c1) + y * m.w;
    float* cfa = m.cfa + y * m.w;
    const std::uint16_t* in = rgb16.data() + 3 * y * m.w;
    for (std::size_t x = 0; x < m.w; ++x) {
      const float v = static_cast<float>(in[3 * x + ((x & 1) ? c1 : c0)]) / 65535.0f;
      cfa[x] = v;
      ((x & 1) ? own1 : own0)[x] = v;
    }
  }
}

void vertical_horizontal(Buffers& m) {
  const std::size_t w = m.w;
  const auto stride = static_cast<std::ptrdiff_t>(w);
  for (std::size_t y = kMargin; y < m.h - kMargin; ++y) {
    const float* row = m.cfa + y * w;
    float* out = m.vh + y * w;
    for (std::size_t x = kMargin; x < w - kMargin; ++x) {
      out[x] = direction(line_statistic(row + x, stride), line_statistic(row + x, 1));
    }
  }
}

void low_pass(Buffers& m, const CfaColourAt& colour) {
  const std::size_t w = m.w;
  const float* cfa = m.cfa;
  for (std::size_t y = 2; y < m.h - 2; ++y) {
    for (std::size_t i = y * w + (2 + (colour(y, 0) & 1)), end = y * w + w - 2; i < end; i += 2) {
      m.lowpass[i] = 0.25f * cfa[i] + 0.125f * (cfa[i - w] + cfa[i + w] + cfa[i - 1] + cfa[i + 1]) +
                     0.0625f * (cfa[i - w - 1] + cfa[i - w + 1] + cfa[i + w - 1] + cfa[i + w + 1]);
    }
  }
}

void green_at_red_and_blue(Buffers& m, const CfaColourAt& colour) {
  const std::size_t w = m.w, w2 = 2 * w, w3 = 3 * w, w4 = 4 * w;
  const float* cfa = m.cfa;
  const float* lp = m.lowpass;
  float* green = m.g;
  for (std::size_t y = kMargin; y < m.h - kMargin; ++y) {
    for (std::size_t i = y * w + (kMargin + (colour(y, 0) & 1)), end = y * w + w - kMargin; i < end; i += 2) {
      const float disc = refined(m.vh, i, w);
      const float c = cfa[i];
      const float gn = kEps + std::fabs(cfa[i - w] - cfa[i + w]) + std::fabs(c - cfa[i - w2]) +
                       std::fabs(cfa[i - w] - cfa[i - w3]) + std::fabs(cfa[i - w2] - cfa[i - w4]);
      const float gs = kEps + std::fabs(cfa[i + w] - cfa[i - w]) + std::fabs(c - cfa[i + w2]) +
                       std::fabs(cfa[i + w] - cfa[i + w3]) + std::fabs(cfa[i + w2] - cfa[i + w4]);
      const float gw = kEps + std::fabs(cfa[i - 1] - cfa[i + 1]) + std::fabs(c - cfa[i - 2]) +
                       std::fabs(cfa[i - 1] - cfa[i - 3]) + std::fabs(cfa[i - 2] - cfa[i - 4]);
      const float ge = kEps + std::fabs(cfa[i + 1] - cfa[i - 1]) + std::fabs(c - cfa[i + 2]) +
                       std::fabs(cfa[i + 1] - cfa[i + 3]) + std::fabs(cfa[i + 2] - cfa[i + 4]);
      const float l = lp[i];
      const float n_est = cfa[i - w] * (1.0f + (l - lp[i - w2]) / (kEps + l + lp[i - w2]));
      const float s_est = cfa[i + w] * (1.0f + (l - lp[i + w2]) / (kEps + l + lp[i + w2]));
      const float w_est = cfa[i - 1] * (1.0f + (l - lp[i - 2]) / (kEps + l + lp[i - 2]));
      const float e_est = cfa[i + 1] * (1.0f + (l - lp[i + 2]) / (kEps + l + lp[i + 2]));
      const float v_est = (gs * n_est + gn * s_est) / (gn + gs);
      const float h_est = (ge * w_est + gw * e_est) / (gw + ge);
      green[i] = clamp01((1.0f - disc) * v_est + disc * h_est);
    }
  }
}

// The four-photosite frame the interpolation does not reach holds only its own
// channel, yet the ring just inside reads the frame's other channels as colour
// differences (a missing value would count as a whole sample of colour). Each
// missing channel `c` of the frame is first the mean of the photosites of colour c
// around it; the frame itself is replaced by the border copies at the end.
void fill_frame(Buffers& m, const CfaColourAt& colour, std::uint8_t c) {
  const std::size_t w = m.w, h = m.h;
  float* v = m.channel(c);
  auto fill = [&](std::size_t y, std::size_t x) {
    if (colour(y, x) == c) return;
    float sum = 0.0f;
    int n = 0;
    for (std::size_t ny = y > 0 ? y - 1 : 0; ny <= std::min(y + 1, h - 1); ++ny) {
      for (std::size_t nx = x > 0 ? x - 1 : 0; nx <= std::min(x + 1, w - 1); ++nx) {
        if (colour(ny, nx) != c) continue;
        sum += m.cfa[ny * w + nx];
        ++n;
      }
    }
    v[y * w + x] = n ? sum / static_cast<float>(n) : 0.0f;
  };
  for (std::size_t y = 0; y < h; ++y) {
    if (y < kMargin || y >= h - kMargin) {
      for (std::size_t x = 0; x < w; ++x) fill(y, x);
      continue;
    }
    for (std::size_t x = 0; x < kMargin; ++x) fill(y, x);
    for (std::size_t x = w - kMargin; x < w; ++x) fill(y, x);
  }
}

// Only the red and blue photosites' values are read, but every interior one is
// computed: a contiguous row vectorises, which more than pays for the greens.
void diagonal(Buffers& m) {
  const std::size_t w = m.w;
  const auto p_stride = static_cast<std::ptrdiff_t>(w + 1), q_stride = static_cast<std::ptrdiff_t>(w - 1);
  for (std::size_t y = kMargin; y < m.h - kMargin; ++y) {
    const float* row = m.cfa + y * w;
    float* out = m.pq + y * w;
    // One stride per pass: the vectoriser takes a loop of one strided statistic.
    for (std::size_t x = kMargin; x < w - kMargin; ++x) out[x] = line_statistic(row + x, p_stride);
    for (std::size_t x = kMargin; x < w - kMargin; ++x) out[x] = direction(out[x], line_statistic(row + x, q_stride));
  }
}

void red_and_blue_at_each_other(Buffers& m, const CfaColourAt& colour) {
  const std::size_t w = m.w;
  const float* g = m.g;
  for (std::size_t y = kMargin; y < m.h - kMargin; ++y) {
    const std::size_t first = kMargin + (colour(y, 0) & 1);
    float* v = m.channel(static_cast<std::uint8_t>(2 - colour(y, first)));
    const std::size_t nw = w + 1, ne = w - 1;  // the steps to the diagonal neighbours above
    for (std::size_t i = y * w + (first), end = y * w + w - kMargin; i < end; i += 2) {
      const float disc = refined(m.pq, i, w);
      const float g0 = g[i];
      const float gnw = kEps + std::fabs(v[i - nw] - v[i + nw]) + std::fabs(v[i - nw] - v[i - 3 * nw]) +
                        std::fabs(g0 - g[i - 2 * nw]);
      const float gne = kEps + std::fabs(v[i - ne] - v[i + ne]) + std::fabs(v[i - ne] - v[i - 3 * ne]) +
                        std::fabs(g0 - g[i - 2 * ne]);
      const float gsw = kEps + std::fabs(v[i + ne] - v[i - ne]) + std::fabs(v[i + ne] - v[i + 3 * ne]) +
                        std::fabs(g0 - g[i + 2 * ne]);
      const float gse = kEps + std::fabs(v[i + nw] - v[i - nw]) + std::fabs(v[i + nw] - v[i + 3 * nw]) +
                        std::fabs(g0 - g[i + 2 * nw]);
      const float nw_est = v[i - nw] - g[i - nw], ne_est = v[i - ne] - g[i - ne];
      const float sw_est = v[i + ne] - g[i + ne], se_est = v[i + nw] - g[i + nw];
      const float p_est = (gnw * se_est + gse * nw_est) / (gnw + gse);
      const float q_est = (gne * sw_est + gsw * ne_est) / (gne + gsw);
      v[i] = clamp01(g0 + (1.0f - disc) * p_est + disc * q_est);
    }
  }
}

void red_and_blue_at_green(Buffers& m, const CfaColourAt& colour) {
  const std::size_t w = m.w, w2 = 2 * w, w3 = 3 * w;
  const float* g = m.g;
  for (std::size_t y = kMargin; y < m.h - kMargin; ++y) {
    for (std::size_t i = y * w + (kMargin + (colour(y, 1) & 1)), end = y * w + w - kMargin; i < end; i += 2) {
      const float disc = refined(m.vh, i, w);
      const float g0 = g[i];
      for (float* v : {m.r, m.b}) {
        const float gn = kEps + std::fabs(g0 - g[i - w2]) + std::fabs(v[i - w] - v[i + w]) + std::fabs(v[i - w] - v[i - w3]);
        const float gs = kEps + std::fabs(g0 - g[i + w2]) + std::fabs(v[i + w] - v[i - w]) + std::fabs(v[i + w] - v[i + w3]);
        const float gw = kEps + std::fabs(g0 - g[i - 2]) + std::fabs(v[i - 1] - v[i + 1]) + std::fabs(v[i - 1] - v[i - 3]);
        const float ge = kEps + std::fabs(g0 - g[i + 2]) + std::fabs(v[i + 1] - v[i - 1]) + std::fabs(v[i + 1] - v[i + 3]);
        const float n_est = v[i - w] - g[i - w], s_est = v[i + w] - g[i + w];
        const float w_est = v[i - 1] - g[i - 1], e_est = v[i + 1] - g[i + 1];
        const float v_est = (gn * s_est + gs * n_est) / (gn + gs);
        const float h_est = (gw * e_est + ge * w_est) / (gw + ge);
        v[i] = clamp01(g0 + (1.0f - disc) * v_est + disc * h_est);
      }
    }
  }
}

inline std::uint16_t to_u16(float v) {
  return static_cast<std::uint16_t>(std::min(std::max(v * 65535.0f, 0.0f), 65535.0f));
}

void back_to_rgb16(const Buffers& m, std::span<std::uint16_t> rgb16) {
  const std::size_t n = m.w * m.h;
  for (std::size_t i = 0; i < n; ++i) {
    rgb16[3 * i] = to_u16(m.r[i]);
    rgb16[3 * i + 1] = to_u16(m.g[i]);
    rgb16[3 * i + 2] = to_u16(m.b[i]);
  }
}

// Rows and columns within four of an edge repeat the nearest interpolated ones.
void repeat_borders(std::span<std::uint16_t> rgb16, std::size_t w, std::size_t h) {
  const std::size_t row = 3 * w;
  std::uint16_t* d = rgb16.data();
  for (std::size_t y = 0; y < kMargin; ++y) std::memcpy(d + y * row, d + kMargin * row, row * sizeof(std::uint16_t));
  for (std::size_t y = h - kMargin; y < h; ++y) {
    std::memcpy(d + y * row, d + (h - kMargin - 1) * row, row * sizeof(std::uint16_t));
  }
  for (std::size_t y = 0; y < h; ++y) {
    std::uint16_t* r = d + y * row;
    for (std::size_t x = 0; x < kMargin; ++x) std::copy_n(r + 3 * kMargin, 3, r + 3 * x);
    for (std::size_t x = w - kMargin; x < w; ++x) std::copy_n(r + 3 * (w - kMargin - 1), 3, r + 3 * x);
  }
}

}  // namespace

CfaColourAt::CfaColourAt(std::span<const std::uint8_t, 4> tile) {
  for (std::size_t i = 0; i < 4; ++i) colours_[i] = std::min<std::uint8_t>(tile[i], 2);
}

float rcd_line_statistic(const std::array<float, 9>& s) { return line_statistic(s.data() + 4, 1); }

std::vector<std::uint16_t> mosaic_rgb16(std::span<const std::uint16_t> samples, std::uint32_t width,
                                        std::uint32_t height, const CfaColourAt& colour) {
  const std::size_t w = width, n = w * height;
  base::ensure(samples.size() >= n, "mosaic_rgb16: fewer samples than photosites");
  std::vector<std::uint16_t> rgb16(3 * n, 0);
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < w; ++x) rgb16[3 * (y * w + x) + colour(y, x)] = samples[y * w + x];
  }
  return rgb16;
}

std::expected<void, std::string> rcd_demosaic(std::span<std::uint16_t> rgb16, std::uint32_t width,
                                              std::uint32_t height, const CfaColourAt& colour) {
  const std::size_t w = width, h = height;
  base::ensure(rgb16.size() == 3 * w * h, "rcd_demosaic: the image is not width x height x 3 values");
  // Below 9 × 9 no photosite has the four neighbours each side the filters need.
  if (w < 2 * kMargin + 1 || h < 2 * kMargin + 1) return {};
  Buffers m(w, h);
  if (!m.ready()) return std::unexpected(base::format("no memory to demosaic {}×{} photosites", width, height));
  fill_from_rgb16(m, rgb16, colour);
  vertical_horizontal(m);
  low_pass(m, colour);
  green_at_red_and_blue(m, colour);
  diagonal(m);
  fill_frame(m, colour, 1);
  red_and_blue_at_each_other(m, colour);
  fill_frame(m, colour, 0);
  fill_frame(m, colour, 2);
  red_and_blue_at_green(m, colour);
  back_to_rgb16(m, rgb16);
  repeat_borders(rgb16, w, h);
  return {};
}

}  // namespace farnu
