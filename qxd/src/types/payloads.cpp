/*
 * Helpers that count, create and describe element lists, and the constructor checks that tie a
 * tensor's shape to its data. The dense constructor multiplies out the shape and compares the
 * product with the list length, while the strided one compares only the two ranks.
 */
#include "qxd/payloads.hpp"

#include "base/fatal.hpp"
#include "base/format.hpp"

namespace qxd {

std::size_t element_count(const ElementList& l) {
  return std::visit([](const auto& v) { return v.size(); }, l);
}

ElementList empty_elements(ElementType t) {
  ElementList out;
  // Runs through every alternative index and emplaces the matching one, so the numeric values of
  // ElementType must follow the order of the alternatives in ElementList.
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((static_cast<std::size_t>(t) == I ? (void)out.emplace<I>() : (void)0), ...);
  }(std::make_index_sequence<element_type_count>{});
  return out;
}

std::optional<std::uint64_t> checked_element_count(const Shape64& shape) {
  // Starting at 1 means an empty shape stands for exactly one element, and a shape such as [2, 3]
  // needs six.
  std::uint64_t product = 1;
  for (std::uint64_t d : shape) {
    if (__builtin_mul_overflow(product, d, &product)) return std::nullopt;
  }
  return product;
}

std::string shape_text(const Shape64& shape) {
  std::string s = "[";
  for (std::size_t i = 0; i < shape.size(); ++i) {
    if (i) s += ", ";
    base::to_text(s, shape[i]);
  }
  s += "]";
  return s;
}

Tensor::Tensor(Shape64 shape, ElementList data) : shape_(std::move(shape)), data_(std::move(data)) {
  auto expected = checked_element_count(shape_);
  std::size_t len = element_count(data_);
  if (!expected || *expected != len) {
    // An overflowing product can never match a real list; show it as wrapped.
    std::uint64_t shown = 1;
    for (auto d : shape_) shown *= d;
    base::fatal(base::format("Data length {} doesn't match shape {} (expected {})", len,
                             shape_text(shape_), shown));
  }
}

StridedTensor::StridedTensor(Shape64 shape, Shape64 stride, ElementList data)
    : shape_(std::move(shape)), stride_(std::move(stride)), data_(std::move(data)) {
  base::ensure(shape_.size() == stride_.size(), "Shape and stride must have same number of dimensions");
}

}  // namespace qxd
