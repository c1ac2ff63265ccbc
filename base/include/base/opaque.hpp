#pragma once
// A move-only box for a value that passes through code which never looks at
// it (a job's caller context, say): only whoever put the value in knows its type
// and takes it out again.

#include <memory>
#include <type_traits>
#include <utility>

namespace base {

class Opaque {
 public:
  Opaque() = default;
  Opaque(Opaque&&) noexcept = default;
  Opaque& operator=(Opaque&&) noexcept = default;
  Opaque(const Opaque&) = delete;
  Opaque& operator=(const Opaque&) = delete;

  template <class T>
  static Opaque of(T value) {
    Opaque o;
    o.box_ = std::make_unique<Holder<std::decay_t<T>>>(std::move(value));
    return o;
  }

  bool empty() const { return box_ == nullptr; }

  // The value when it is a T; nullptr when the box is empty or holds another type.
  template <class T>
  T* get() {
    auto* h = dynamic_cast<Holder<T>*>(box_.get());
    return h ? &h->value : nullptr;
  }
  template <class T>
  const T* get() const {
    const auto* h = dynamic_cast<const Holder<T>*>(box_.get());
    return h ? &h->value : nullptr;
  }

 private:
  struct Base {
    virtual ~Base() = default;
  };
  template <class T>
  struct Holder final : Base {
    explicit Holder(T v) : value(std::move(v)) {}
    T value;
  };
  std::unique_ptr<Base> box_;
};

}  // namespace base
