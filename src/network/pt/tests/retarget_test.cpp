/*
 * Checks how pt_retarget_queued moves one device's unfinished work to a new address. Calls to
 * pt_send_or_queue first fill the three places where work can sit: single packets, outbound
 * transfers and the queue. The retarget then has to pick items by device key, skip a finished
 * transfer and return the number it moved.
 */
#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "pt_fixture.hpp"
#include "qorvat/network/pt/outbound.hpp"

namespace qorvat::network::pt {
namespace {

using base::testing::filled;
using testing::frame_bytes;
using testing::v4_addr;

using PtRetarget = testing::PtTest;

TEST_F(PtRetarget, RetargetMovesOneDevicesPendingItemsOntoTheValidatedPath) {
  const Key32 device = filled(0xD3);
  pt_send_or_queue(state, v4_addr(2), std::nullopt, frame_bytes(100, 1), device);   // single, in flight
  pt_send_or_queue(state, v4_addr(2), std::nullopt, frame_bytes(100, 2), device);   // single, waiting
  pt_send_or_queue(state, v4_addr(2), std::nullopt, frame_bytes(100, 3));           // no device key
  // Of these 14 sends, 13 become transfers and the last waits in the queue; with one marked done
  // below, 12 + 1 are left to move.
  for (int i = 0; i < 14; ++i) pt_send_or_queue(state, v4_addr(2), std::nullopt, frame_bytes(2000, i), device);
  pt_send_or_queue(state, v4_addr(9), std::nullopt, frame_bytes(2000, 20), filled(0xEE));
  state.outbound[0].state = OutboundState::done;
  const SocketAddr path = v4_addr(7);

  EXPECT_EQ(pt_retarget_queued(state, device, SocketAddr::v4({0, 0, 0, 0}, 4383), std::nullopt), 0u);
  // 2 single packets, 12 unfinished transfers, 1 queued send.
  EXPECT_EQ(pt_retarget_queued(state, device, path, testing::mapped_addr(7)), 15u);
  // The alternate passed in is the path itself in mapped form, so it is logged as none.
  EXPECT_EQ(count_logged("PT: retargeted 15 queued item(s) for d3d3d3d3 onto validated path 10.0.0.7:4383 (alt none)"),
            1u);
  EXPECT_EQ(state.single_packets[0].peer, path);
  EXPECT_EQ(state.single_packets[2].peer, v4_addr(2));
  EXPECT_EQ(state.outbound[0].peer, v4_addr(2));  // finished: left alone
  EXPECT_EQ(state.outbound[1].peer, path);
  EXPECT_EQ(state.outbound.back().peer, v4_addr(9));
  EXPECT_EQ(state.queue.front().peer, path);
  // Items already on the path are not counted again.
  EXPECT_EQ(pt_retarget_queued(state, device, testing::mapped_addr(7), v4_addr(8)), 0u);
}

}  // namespace
}  // namespace qorvat::network::pt
