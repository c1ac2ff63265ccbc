// Avatar documents from peers and the wall: every reader of the avatar and of a
// contact's cached copy over any bytes, up to the AV1 decoder, which a stand-in
// plays. A picture is always square with three bytes a pixel; a scoped copy
// that reads encodes back to bytes that read the same.

#include "harness.hpp"
#include "qorvat/avatar/avatar_cache.hpp"
#include "qorvat/avatar/avatar_wall.hpp"
#include "qorvat/storage/sealed_values.hpp"
#include "src/avatar/tests/avatar_testing.hpp"

namespace {

constexpr std::array<std::uint8_t, 32> kKey = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
                                               7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};

std::expected<qorvat::avatar::YuvPicture, qorvat::avatar::DecodeFailure> stand_in(base::ByteView av1) {
  if (av1.size() < 3 || av1[0] == 0) return std::unexpected(qorvat::avatar::DecodeFailure::bad_data("refused"));
  return qorvat::avatar::testing::flat_picture(1 + av1[1] % 16, 1 + av1[2] % 16, av1[0], 128, 128);
}

void check_picture(const qorvat::avatar::Avatar& a) {
  fuzz::check(a.side > 0 && a.rgb.size() == std::size_t{a.side} * a.side * 3, "a square picture of three bytes a pixel");
}

std::array<std::uint8_t, 64> pin() {
  std::array<std::uint8_t, 64> p{};
  std::copy(kKey.begin(), kKey.end(), p.begin());
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qorvat::avatar;
  const base::ByteView bytes(data, size);
  qorvat::avatar::testing::FakeDecoder decoder(stand_in);
  (void)qorvat::storage::open_avatar_wrapper(bytes, kKey);
  (void)avatar_pixels_field(bytes);
  if (auto name = open_avatar_name(bytes, kKey)) fuzz::check(!name->empty(), "a name is never empty");
  if (auto a = open_avatar(bytes, kKey, decoder)) check_picture(*a);
  std::optional<std::string> slot;
  const auto p = pin();
  if (auto a = load_contact_avatar(p, slot, bytes, decoder)) check_picture(*a);
  if (auto copy = read_scoped_avatar_copy(bytes)) {
    auto again = read_scoped_avatar_copy(encode_scoped_avatar_copy(*copy));
    fuzz::check(again && again->content_slot == copy->content_slot && again->av1 == copy->av1, "a scoped copy round-trips");
  }
  (void)avatar_doc_created_at(bytes);
  return 0;
}

namespace fuzz {

std::vector<Seed> seeds() {
  using namespace qorvat::avatar;
  const std::array<std::uint8_t, 32> signer = {1, 2, 3};
  return {
      {"signed-named", build_signed_avatar_doc(base::Bytes{90, 16, 16}, kKey, signer, "Ana").value()},
      {"signed-wide", build_signed_avatar_doc(base::Bytes{90, 31, 15}, kKey, signer, std::nullopt).value()},
      {"unsigned", qorvat::avatar::testing::avatar_document(base::Bytes{90, 8, 8}, kKey)},
      {"scoped-copy", encode_scoped_avatar_copy({kKey, base::Bytes{90, 4, 4}})},
      {"seal", seal_avatar_payload(base::Bytes{1, 2, 3}, kKey).value()},
  };
}

}  // namespace fuzz
