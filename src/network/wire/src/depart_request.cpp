/*
 * Makes, signs and checks the message a device uses to ask to depart, and builds the depart_req
 * frame. Signer and verifier both derive the message from handle proof, device key and time
 * through depart_request_message, so the three inputs must be equal on both sides. The signatures
 * travel as an encoded egg list.
 */
#include "qorvat/network/wire/depart_request.hpp"

#include <algorithm>

#include "primitives/blake3.hpp"
#include "qxd/egg_list.hpp"
#include "qxd/orven_time.hpp"
#include "zemk/fleet_fold.hpp"
#include "zemk/key_bundle.hpp"

namespace qorvat::network::wire {
namespace {

constexpr std::uint8_t kEd25519Scheme = 0;

}  // namespace

// Fits the library's bytes into a fixed array: a shorter message is padded with zeros, and a
// longer one is cut at kDepartMessageSize.
std::array<std::uint8_t, kDepartMessageSize> depart_request_message(const Key32& handle_proof,
                                                                    const Key32& device_key, std::uint64_t time) {
  const base::Bytes bytes = ::zemk::depart_request_message(handle_proof, device_key, static_cast<std::int64_t>(time));
  std::array<std::uint8_t, kDepartMessageSize> m{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), m.size()), m.begin());
  return m;
}

base::Bytes sign_depart_request(const ::zemk::DeviceSigner& device, const Key32& handle_proof, std::uint64_t time) {
  const auto message = depart_request_message(handle_proof, device.ed25519_public_key(), time);
  // Without a key bundle the mask stays 1; with one, it's worked out from the keys in the bundle.
  std::uint16_t mask = 1;
  if (const std::optional<::zemk::KeyBundle> bundle = device.key_bundle()) mask = ::zemk::key_set_mask(*bundle);
  const qxd::EggList eggs = device.sign_with_device_keys(message, mask);
  return qxd::encode_egg_list(eggs);
}

// The first egg of scheme 0 decides. A list that doesn't parse, or holds no such egg, gives false.
bool depart_request_verifies(base::ByteView eggs, const Key32& handle_proof, const Key32& device_key,
                             std::uint64_t time) {
  const auto list = qxd::parse_egg_list(eggs);
  if (!list) return false;
  const auto egg = std::ranges::find(*list, kEd25519Scheme, &qxd::Egg::scheme);
  if (egg == list->end()) return false;
  const auto message = depart_request_message(handle_proof, device_key, time);
  return primitives::ed25519_verify(device_key, message, egg->signature);
}

// Makes the hash indifferent to outer white space and ASCII case. "  Good Bye\n" has its first
// letter at 2 and its last at 9, so 8 characters remain and "good bye" is hashed. Inner spaces and
// non-ASCII bytes stay as they are.
Key32 departure_words_hash(std::string_view words) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  const std::size_t first = words.find_first_not_of(kSpace);
  words = first == std::string_view::npos ? std::string_view() : words.substr(first, words.find_last_not_of(kSpace) - first + 1);
  std::string lower(words);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return primitives::blake3(base::ByteView(reinterpret_cast<const std::uint8_t*>(lower.data()), lower.size()));
}

// Two times go in: t is written as a field of the section, and now is the frame's creation time.
std::expected<base::Bytes, std::string> build_depart_req(std::uint64_t t, const base::Bytes& cs, std::uint8_t intent,
                                                         const Key32& words_hash, std::int64_t now,
                                                         const FrameSigner& signer) {
  qxd::QxdSection section("depart_req");
  section.add_value("t", qxd::QxdType::e(qxd::OrvenTime::e6(static_cast<std::int64_t>(t))));
  section.add_value("cs", qxd::QxdType::bytes(qxd::Kind::ge, cs));
  section.add_value("it", qxd::QxdType::u(intent));
  section.add_value("wc", qxd::QxdType::bytes(qxd::Kind::hp, base::Bytes(words_hash.begin(), words_hash.end())));
  qxd::QxdBuilder builder = qxd::QxdBuilder::without_creation_time();
  builder.with_creation_time(qxd::QxdType::e(qxd::OrvenTime::e6(now)));
  builder.add_section(std::move(section));
  return build_signed_frame(builder, signer, "depart_req");
}

}  // namespace qorvat::network::wire
