/*
 * Writes express bodies to bytes and expects the parser to return the same value. It also checks
 * that a signal of another tag cannot be built and that cut or foreign bytes do not parse.
 */
#include <gtest/gtest.h>

#include "qorvat/conversation/express_body.hpp"

namespace qorvat::conversation {
namespace {

ExpressBody anchor_body() {
  ExpressBody b;
  b.ts = 1'420'407'826LL * 1000;
  b.signal.tag = kCallSignalTag;
  b.signal.sub_kind = static_cast<std::uint8_t>(CallSignalKind::anchor);
  b.signal.id.fill(0x16);
  return b;
}

TEST(ExpressBody, ReadsBackAsWritten) {
  ExpressBody offer = anchor_body();
  offer.signal.sub_kind = static_cast<std::uint8_t>(CallSignalKind::offer);
  offer.signal.nonce.fill(0x0f);
  offer.signal.dev = Id32{};
  offer.signal.dev->fill(0x0d);
  offer.lane_key = Id32{};
  offer.lane_key->fill(0x1c);
  offer.beam = true;
  // The anchor leaves the device and lane key unset and the offer fills them, so both absent and
  // present optionals make the trip.
  for (const ExpressBody& b : {anchor_body(), offer}) {
    auto doc = build_express_body(b);
    ASSERT_TRUE(doc) << doc.error();
    EXPECT_EQ(parse_express_body(*doc), b);
  }
  EXPECT_EQ(call_signal_name(CallSignalKind::anchor), "anchor");
}

TEST(ExpressBody, OnlyCallSignalsAreExpressBodies) {
  ExpressBody probe = anchor_body();
  probe.signal = ControlValue{.tag = 0};
  EXPECT_FALSE(build_express_body(probe));
  auto doc = build_express_body(anchor_body());
  ASSERT_TRUE(doc);
  // Loses its last three bytes, so a document that starts correctly must still be refused.
  base::Bytes cut(doc->begin(), doc->end() - 3);
  EXPECT_FALSE(parse_express_body(cut));
  EXPECT_FALSE(parse_express_body(base::Bytes{1, 2, 3}));
}

}  // namespace
}  // namespace qorvat::conversation
