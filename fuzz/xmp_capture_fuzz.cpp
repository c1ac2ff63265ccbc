// XMP packets from outside: the dravimol attributes, the spectral response and
// the number rows and hexadecimal light value under it. A response read has rows
// all of its grid's length; a light value read is its text's bytes.

#include <string_view>

#include "farnu/xmp.hpp"
#include "farnu/xmp_values.hpp"
#include "harness.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const base::ByteView bytes(data, size);
  auto text = farnu::xmp_text(bytes);
  const std::string_view xmp = text.value_or(base::as_chars(bytes));
  (void)farnu::mentions_dravimol(xmp);
  for (std::string_view name : {"IdtTier", "IdtClass", "ResponsePrior"}) (void)farnu::xmp_attribute(xmp, name);
  if (auto r = farnu::read_spectral_response(xmp)) {
    fuzz::check(!r->channels.empty(), "a response has rows");
    for (const auto& row : r->channels) fuzz::check(row.size() == r->channels[0].size(), "rows of one length");
  }
  farnu::NumberRows rows{.text = xmp, .separator = ';'};
  for (std::size_t guard = 0; guard <= size + 1; ++guard) {
    auto row = farnu::next_number_row(rows);
    if (!row || !*row) break;
  }
  fuzz::check(rows.done, "the rows end");
  if (auto light = farnu::parse_hex32(xmp)) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string back;
    for (std::uint8_t b : *light) {
      back.push_back(kHex[b >> 4]);
      back.push_back(kHex[b & 15]);
    }
    fuzz::check(farnu::parse_hex32(back) == light, "a light value reads back from its hexadecimal");
  }
  return 0;
}

namespace fuzz {

std::vector<Seed> seeds() {
  auto seed = [](std::string name, std::string_view text) {
    return Seed{std::move(name), base::Bytes(text.begin(), text.end())};
  };
  return {
      seed("response", "<rdf:Description dravimol:ResponseGrid=\"380 10 3\" dravimol:Response=\"1 2 3;4 5 6\" "
                       "dravimol:ResponsePrior=\"d65\" dravimol:ResponseLight=\"" +
                           std::string(64, 'f') + "\" dravimol:IdtTier=\"model\"/>"),
      seed("escapes", "dravimol:IdtClass=\"&amp;lt;&quot;&gt;\""),
      seed("hex", "  000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f  "),
  };
}

}  // namespace fuzz
