#pragma once
// A sample buffer the viewer shares with its workers: reading is a plain
// vector's, a copy of the handle costs nothing, and any change copies the
// buffer first when a worker still holds it. Each buffer content carries an
// id of its own, so a worker's answer names the samples it was made from.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace qorvat::ui {

// A process-wide id, never given twice.
inline std::uint64_t next_samples_id() noexcept {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

template <class T>
class SharedSamples {
 public:
  SharedSamples() = default;
  SharedSamples(std::vector<T> values)  // NOLINT(google-explicit-constructor): a vector stands for its samples
      : samples_(std::make_shared<std::vector<T>>(std::move(values))), id_(next_samples_id()) {}
  SharedSamples(std::initializer_list<T> values) : SharedSamples(std::vector<T>(values)) {}
  SharedSamples& operator=(std::vector<T> values) { return *this = SharedSamples(std::move(values)); }
  SharedSamples& operator=(std::initializer_list<T> values) { return *this = SharedSamples(std::vector<T>(values)); }

  const std::vector<T>& get() const noexcept { return samples_ ? *samples_ : empty_vector(); }
  operator const std::vector<T>&() const noexcept { return get(); }  // NOLINT(google-explicit-constructor)
  operator std::span<const T>() const noexcept { return get(); }     // NOLINT(google-explicit-constructor)
  std::size_t size() const noexcept { return get().size(); }
  bool empty() const noexcept { return get().empty(); }
  const T* data() const noexcept { return get().data(); }
  const T& operator[](std::size_t i) const noexcept { return get()[i]; }
  auto begin() const noexcept { return get().begin(); }
  auto end() const noexcept { return get().end(); }

  // The buffer for a worker to read; it never changes while held.
  std::shared_ptr<const std::vector<T>> share() const noexcept { return samples_; }
  // Which content this is (0 for the empty buffer never set).
  std::uint64_t id() const noexcept { return id_; }

  // The buffer to change in place: copied first when a worker holds it, and
  // given a new id.
  std::vector<T>& edit() {
    if (!samples_) {
      samples_ = std::make_shared<std::vector<T>>();
    } else if (samples_.use_count() > 1) {
      samples_ = std::make_shared<std::vector<T>>(*samples_);
    }
    id_ = next_samples_id();
    return *samples_;
  }
  void clear() { edit().clear(); }
  void resize(std::size_t n) { edit().resize(n); }
  void assign(std::size_t n, const T& value) { edit().assign(n, value); }
  void push_back(const T& value) { edit().push_back(value); }
  // Inserts before the element at `at`'s place (an iterator of this buffer).
  void insert(typename std::vector<T>::const_iterator at, std::initializer_list<T> values) {
    const auto offset = at - get().begin();
    std::vector<T>& v = edit();
    v.insert(v.begin() + offset, values);
  }

  friend bool operator==(const SharedSamples& a, const std::vector<T>& b) { return a.get() == b; }
  friend bool operator==(const SharedSamples& a, const SharedSamples& b) { return a.get() == b.get(); }

 private:
  static const std::vector<T>& empty_vector() noexcept {
    static const std::vector<T> none;
    return none;
  }

  std::shared_ptr<std::vector<T>> samples_;
  std::uint64_t id_ = 0;
};

}  // namespace qorvat::ui
