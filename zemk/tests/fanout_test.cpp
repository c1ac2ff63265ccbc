/*
 * Follows a fleet key from publisher to member. The publisher seals the key once per member into
 * wraps and encodes them with a revision, a fingerprint and the epoch bundle; the member decodes
 * the frame, finds its wrap and opens the key. The tests go from the frame's bytes through sealing
 * and the trust rules to fetching and recovery against an in-process service. The helpers make
 * keys from one fill byte, so a key, its fingerprint and its bundle belong together only when the
 * same fill is used.
 */
#include "zemk/fanout.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "primitives/x25519.hpp"

#include "fleet_chain_util.hpp"
#include "zemk/testing/fake_zemk_service.hpp"

namespace zemk {
namespace {

using namespace zemk::testing;

// Both values go into the wraps, so sealing and opening must use the same pair.
const Key32 kFanoutHp = filled32(0x11);
const Key32 kFanoutSeed = filled32(0x33);

FleetKey key_of_fill(std::uint8_t fill) { return FleetKey(filled32(fill)); }

// The epoch bundle of a key, derived once per key (the derivation is slow).
const KeyBundle& bundle_of(std::uint8_t fill) {
  // Callers keep references to the cached bundles. A std::map leaves its elements in place when
  // others are added, so those references stay valid.
  static std::map<std::uint8_t, KeyBundle> cache;
  auto it = cache.find(fill);
  if (it == cache.end()) it = cache.emplace(fill, epoch_key_bundle(key_of_fill(fill).span())).first;
  return it->second;
}

// Makes a complete frame in which key, fingerprint and bundle all come from key_fill. The
// publisher is written down as given, without a check that it is a member, which lets a test name
// a removed device.
base::Bytes frame_for(std::uint64_t revision, std::uint8_t key_fill, const Key32& publisher,
                      std::span<const Key32> members, const Key32& hp = kFanoutHp, const Key32& seed = kFanoutSeed) {
  const FleetKey key = key_of_fill(key_fill);
  auto wraps = seal_fanout(hp, key.span(), members, seed);
  EXPECT_TRUE(wraps.has_value());
  return encode_fanout_frame(revision, fleet_key_fingerprint(key.span()), publisher, bundle_of(key_fill).entries(),
                             *wraps);
}

TEST(FanoutFrame, RoundTripsWithTheDocumentedLength) {
  const auto a = ed_key(1), b = ed_key(2);
  const std::vector<Key32> members{a.public_key(), b.public_key()};
  const base::Bytes frame = frame_for(7, 0x42, a.public_key(), members);
  EXPECT_EQ(bundle_of(0x42).encode().size(), 971u);
  // Each wrap is 68 fixed bytes plus 48 sealed ones, 116 in all, so two members give 1053 + 232 =
  // 1285 bytes.
  EXPECT_EQ(frame.size(), 1053u + 116u * 2);
  auto decoded = decode_fanout_frame(frame);
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(decoded->revision, 7u);
  EXPECT_EQ(decoded->publisher, a.public_key());
  EXPECT_EQ(decoded->fingerprint, fleet_key_fingerprint(key_of_fill(0x42).span()));
  EXPECT_EQ(decoded->epoch_bundle, bundle_of(0x42));
  ASSERT_EQ(decoded->wraps.size(), 2u);
  EXPECT_EQ(decoded->wraps[0].sealed.size(), 48u);
  // Encoding the decoded parts again must give the same bytes, so decoding loses nothing.
  EXPECT_EQ(encode_fanout_frame(decoded->revision, decoded->fingerprint, decoded->publisher,
                                decoded->epoch_bundle.entries(), decoded->wraps),
            frame);
  // Bytes after the last wrap are not part of the frame.
  base::Bytes longer = frame;
  longer.insert(longer.end(), {1, 2, 3});
  EXPECT_EQ(decode_fanout_frame(longer), decoded);
}

// A frame with the real bundle and `count` written as the wrap count, no wraps.
base::Bytes header_with_count(std::uint32_t count) {
  base::Bytes f = encode_fanout_frame(1, filled32(9), filled32(8), bundle_of(0x42).entries(), {});
  // A frame without wraps ends in its four-byte count. That zero is cut off and the wanted count
  // written in its place, highest byte first: 1025 becomes 00 00 04 01.
  f.resize(f.size() - 4);
  base::ByteWriter w;
  w.u32_be(count);
  f.insert(f.end(), w.view().begin(), w.view().end());
  return f;
}

TEST(FanoutFrame, DecodeErrorsInTheirOrder) {
  base::Bytes twelve = {'Q', 'F', 'O', 3, 0, 0, 0, 0, 0, 0, 0, 1};
  // 78 bytes reach just past the bundle's length, which is zero here. The bundle parser then gets
  // nothing to read, and its own error shows up behind the "fanout" prefix.
  base::Bytes no_bundle(78, 0);
  std::copy_n("QFO\x03", 4, no_bundle.begin());
  base::Bytes wrap_cut = header_with_count(1);
  // The count promises one wrap, but 40 bytes follow where even an empty wrap takes 68.
  wrap_cut.resize(wrap_cut.size() + 40);
  // The order of the checks can be read from the cases. Three bytes are enough to judge the magic,
  // and an old version is reported before the missing rest of the frame. The count of 1025 is
  // refused as such, although no wraps follow that could be read.
  const struct {
    const char* name;
    base::Bytes frame;
    std::string error;
  } cases[] = {
      {"two bytes", {'Q', 'F'}, "fanout: truncated"},
      {"magic only", {'Q', 'F', 'O'}, "fanout: truncated"},
      {"three foreign bytes", {'A', 'B', 'C'}, "fanout: bad magic"},
      {"old version", {'Q', 'F', 'O', 2, 0}, "fanout: version mismatch"},
      {"header cut at 12", twelve, "fanout: truncated"},
      {"empty bundle", no_bundle, "fanout: epoch bundle: key bundle: empty"},
      {"1025 wraps", header_with_count(1025), "fanout: implausible wrap count"},
      {"wrap cut short", wrap_cut, "fanout: truncated"},
  };
  for (const auto& c : cases) {
    auto r = decode_fanout_frame(c.frame);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.error) << c.name;
  }
}

TEST(FanoutFrame, WrapCountLimits) {
  // A count of zero is a valid frame with no wraps, not an error.
  auto none = decode_fanout_frame(header_with_count(0));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->wraps.empty());
  // 1024 empty wraps are accepted and read.
  base::Bytes f = header_with_count(1024);
  // The added bytes are zeros, so each wrap of 68 bytes has a sealed length of zero. 1024 is the
  // highest count accepted; one more is refused in the test above.
  f.resize(f.size() + 1024 * 68);
  auto full = decode_fanout_frame(f);
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(full->wraps.size(), 1024u);
  EXPECT_TRUE(full->wraps[5].sealed.empty());
  // ... and an empty sealed value is skipped by the unwrap.
  EXPECT_FALSE(unwrap_fanout_key(kFanoutHp, full->fingerprint, full->wraps, ed_key(1), kFanoutSeed));
}

TEST(FanoutWrap, SealsOpenForTheirMemberOnly) {
  const auto a = ed_key(1), b = ed_key(2), stranger = ed_key(3);
  const std::vector<Key32> members{a.public_key(), b.public_key()};
  const FleetKey key = key_of_fill(0x42);
  const Key32 fp = fleet_key_fingerprint(key.span());
  // The same inputs are sealed twice. The one-time keys are made fresh, so ephemeral key, check
  // value and sealed bytes all differ, and yet both results open to the same key.
  auto one = seal_fanout(kFanoutHp, key.span(), members, kFanoutSeed).value();
  auto two = seal_fanout(kFanoutHp, key.span(), members, kFanoutSeed).value();
  EXPECT_NE(one[0].ephemeral, two[0].ephemeral);
  EXPECT_NE(one[0].check, two[0].check);
  EXPECT_NE(one[0].sealed, two[0].sealed);
  for (const auto* wraps : {&one, &two}) {
    EXPECT_EQ(unwrap_fanout_key(kFanoutHp, fp, *wraps, a, kFanoutSeed), key);
    EXPECT_EQ(unwrap_fanout_key(kFanoutHp, fp, *wraps, b, kFanoutSeed), key);
    // A device without a wrap gets no key at all, not a wrong one.
    EXPECT_FALSE(unwrap_fanout_key(kFanoutHp, fp, *wraps, stranger, kFanoutSeed));
    // Wraps are bound to the slot, the handle seed and the fingerprint.
    EXPECT_FALSE(unwrap_fanout_key(filled32(0x12), fp, *wraps, a, kFanoutSeed));
    EXPECT_FALSE(unwrap_fanout_key(kFanoutHp, fp, *wraps, a, filled32(0x34)));
    EXPECT_FALSE(unwrap_fanout_key(kFanoutHp, filled32(0), *wraps, a, kFanoutSeed));
  }
}

TEST(FanoutWrap, RememberedConversionsEqualTheDirectOne) {
  Key32 not_a_point{};
  not_a_point.fill(0xFF);
  Key32 low_order{};  // the identity point: small order, refused
  low_order[0] = 1;
  // The two unusable keys are in the list as well, since a failed conversion must give the same
  // answer on both passes.
  std::vector<Key32> keys{not_a_point, low_order};
  for (std::uint8_t i = 1; i <= 20; ++i) keys.push_back(ed_key(i).public_key());
  // Twice over: the first pass converts, the second answers from memory.
  for (int pass = 0; pass < 2; ++pass) {
    for (const Key32& k : keys) {
      auto direct = primitives::ed25519_public_to_x25519(k);
      auto remembered = member_x25519(k);
      ASSERT_EQ(direct.has_value(), remembered.has_value());
      if (direct) {
        EXPECT_EQ(*remembered, *direct);
      } else {
        // The error must be the same one, not merely a failure.
        EXPECT_EQ(remembered.error(), direct.error());
      }
    }
  }
}

TEST(FanoutWrap, WrapsMatchTheWrapKeyOfTheDirectConversion) {
  std::vector<primitives::Ed25519KeyPair> devices;
  std::vector<Key32> members;
  for (std::uint8_t i = 1; i <= 6; ++i) {
    devices.push_back(ed_key(i));
    members.push_back(devices.back().public_key());
  }
  const FleetKey key = key_of_fill(0x42);
  const Key32 fp = fleet_key_fingerprint(key.span());
  // The second round seals for members whose keys have been converted before, so wraps made from
  // remembered conversions are held to the direct one too.
  for (int round = 0; round < 2; ++round) {
    auto wraps = seal_fanout(kFanoutHp, key.span(), members, kFanoutSeed).value();
    ASSERT_EQ(wraps.size(), members.size());
    for (std::size_t i = 0; i < wraps.size(); ++i) {
      // Recomputed from the member's side with conversions made afresh.
      const auto member_x = primitives::ed25519_public_to_x25519(members[i]).value();
      const auto own_secret = primitives::ed25519_secret_to_x25519(devices[i]);
      // The member's secret with the one-time public key gives the same shared secret that the
      // sealer got from the one-time secret and the member's public key.
      const auto shared = primitives::x25519(own_secret.span(), wraps[i].ephemeral).value();
      const auto w = fanout_wrap_key(kFanoutHp, fp, members[i], wraps[i].ephemeral, member_x, shared.span(), kFanoutSeed);
      // The wrap's check value is taken from the derived bytes starting at offset 32, so it can be
      // recomputed without opening the sealed part.
      EXPECT_TRUE(std::equal(wraps[i].check.begin(), wraps[i].check.end(), w.data() + 32));
      // The 32-byte fleet key grows by 16 bytes when sealed.
      EXPECT_EQ(wraps[i].sealed.size(), 48u);
      // Every wrap has its own one-time key.
      for (std::size_t j = 0; j < i; ++j) EXPECT_NE(wraps[i].ephemeral, wraps[j].ephemeral);
    }
  }
}

TEST(FanoutWrap, BadMemberKeyFailsTheWholeSeal) {
  Key32 not_a_point{};
  not_a_point.fill(0xFF);
  // The first member is good and the second is not. The whole seal fails, so a publisher never
  // gets a list that quietly leaves a member out.
  const std::vector<Key32> members{ed_key(1).public_key(), not_a_point};
  auto r = seal_fanout(kFanoutHp, key_of_fill(1).span(), members, kFanoutSeed);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "fanout: bad member pubkey");
}

class FanoutOpenTest : public ::testing::Test {
 protected:
  // Members are initialised in the order they are declared: the public keys need the pairs, and
  // trust needs the finished list. Its second value is the newest revision already seen, 0 for
  // none.
  primitives::Ed25519KeyPair a = ed_key(1), b = ed_key(2);
  std::vector<Key32> members{a.public_key(), b.public_key()};
  FanoutTrust trust{members, 0};
};

TEST_F(FanoutOpenTest, OpensTheKeyOfItsWrap) {
  const Fanout f = decode_fanout_frame(frame_for(3, 0x42, a.public_key(), members)).value();
  auto key = open_fanout(f, kFanoutHp, b, kFanoutSeed, trust);
  ASSERT_TRUE(key) << key.error();
  EXPECT_EQ(*key, key_of_fill(0x42));
  // A device without a wrap gets a successful result holding nothing. That is kept apart from a
  // refused frame, which is an error.
  auto none = open_fanout(f, kFanoutHp, ed_key(9), kFanoutSeed, trust);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
}

TEST_F(FanoutOpenTest, SwappedEpochBundleIsTampering) {
  Fanout f = decode_fanout_frame(frame_for(3, 0x42, a.public_key(), members)).value();
  // The new bundle is well formed but belongs to another key. It can be found out only by
  // comparing it with the bundle of the unwrapped key, so both members are tried.
  f.epoch_bundle = bundle_of(0x43);
  for (const auto* me : {&a, &b}) {
    auto r = open_fanout(f, kFanoutHp, *me, kFanoutSeed, trust);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "fanout: header epoch bundle does not match the fleet key — tampered header");
  }
}

TEST_F(FanoutOpenTest, PublisherMustBeACurrentMember) {
  // A removed device still holds a valid signing key and the old key's wraps.
  const auto removed = ed_key(7);
  // The wraps are good and b could open its own, so the publisher named in the header is the sole
  // ground for refusal.
  const Fanout f = decode_fanout_frame(frame_for(3, 0x42, removed.public_key(), members)).value();
  auto r = open_fanout(f, kFanoutHp, b, kFanoutSeed, trust);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "fanout: publisher is not a current member of the fleet — refusing it");
}

TEST_F(FanoutOpenTest, RevisionMayNotGoBackwards) {
  const Fanout f = decode_fanout_frame(frame_for(3, 0x42, a.public_key(), members)).value();
  // An equal revision is accepted, 3 after 3, so the same frame can be read again. Only a lower
  // one, 3 after 4, is refused.
  EXPECT_TRUE(open_fanout(f, kFanoutHp, b, kFanoutSeed, FanoutTrust{members, 3}));
  auto r = open_fanout(f, kFanoutHp, b, kFanoutSeed, FanoutTrust{members, 4});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "fanout: revision 3 is older than revision 4 already seen — refusing it");
}

// Sets up a service, a manual clock and two devices. b is kept both as a bare key pair, which
// recovery takes, and as a signer, which the chain needs; b_key is declared first because b is
// made from it.
class FanoutServiceTest : public ::testing::Test {
 protected:
  FakeZemkService service;
  base::ManualClock clock;
  DeviceSigner a = ed_device(1);
  primitives::Ed25519KeyPair b_key = ed_key(2);
  DeviceSigner b = DeviceSigner::ed25519_only(b_key);

  void chain_with_a_and_b() {
    ChainBuilder c;
    // The chain is stored under the same handle the test frames are sealed for, so its members are
    // the ones those frames are judged by.
    c.hp = kFanoutHp;
    c.genesis(a).add(a, b);
    service.store_fleet_chain(kFanoutHp, c.ops);
  }
  std::vector<Key32> members() const { return {key_of(a), key_of(b)}; }
};

TEST_F(FanoutServiceTest, FetchReadsNothingPublishedAndFrames) {
  auto none = fetch_fanout(service.endpoint(), kFanoutHp, clock);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->not_found);
  EXPECT_FALSE(none->fanout);
  service.store_fanout(kFanoutHp, frame_for(5, 0x42, key_of(a), members()));
  // The result is nested: the outer part says whether the fetch worked, the inner one whether
  // anything is published. Both must be checked before reading the revision.
  auto some = decode_fanout(service.endpoint(), kFanoutHp, clock);
  ASSERT_TRUE(some && *some);
  EXPECT_EQ((*some)->revision, 5u);
  // The fetch request carries no signer key, so reading does not show which device asks.
  EXPECT_EQ(service.received("fanout_get").back().header.signer_pubkey, std::nullopt);
}

TEST_F(FanoutServiceTest, FetchFailures) {
  service.inject(FakeZemkService::Fault::unavailable, "fanout_get");
  auto r = decode_fanout(service.endpoint(), kFanoutHp, clock);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "ZEMK transport 503");
  EXPECT_EQ(r.error().kind, FanoutFetchError::Kind::service);
  // The injected fault was spent on the one call above, so from here on the requests reach this
  // handler.
  service.on("fanout_get", [](FakeZemkService& s, const ServiceRequest&) { return s.refuse("busy", "later"); });
  r = decode_fanout(service.endpoint(), kFanoutHp, clock);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "zemk fanout_get busy: later");
  // A refusal worded like a damaged frame is still service trouble.
  service.on("fanout_get", [](FakeZemkService& s, const ServiceRequest&) { return s.refuse("fanout:", "damaged"); });
  r = decode_fanout(service.endpoint(), kFanoutHp, clock);
  ASSERT_FALSE(r);
  // The kind follows from where the failure arose and not from its wording. Recovery takes a bad
  // frame as nothing published, so confusing the two would hide a service failure.
  EXPECT_EQ(r.error().kind, FanoutFetchError::Kind::service);
  EXPECT_EQ(r.error().message, "zemk fanout_get fanout:: damaged");
  // A "bl" of another kind reads as nothing published, but not as the service's "not_found".
  service.on("fanout_get", [](FakeZemkService& s, const ServiceRequest&) {
    qxd::QxdSection out("fanout");
    // The field has the right name but holds text instead of bytes.
    out.add_value("bl", qxd::QxdType::x("QFO"));
    return s.reply(std::move(out));
  });
  auto odd = fetch_fanout(service.endpoint(), kFanoutHp, clock);
  ASSERT_TRUE(odd);
  EXPECT_FALSE(odd->fanout);
  EXPECT_FALSE(odd->not_found);
}

TEST_F(FanoutServiceTest, RecoverTreatsDamagedFramesAsAbsentAndServiceTroubleAsErrors) {
  chain_with_a_and_b();
  // Magic and version are right and then the frame breaks off, so it fails in decoding and not in
  // fetching.
  service.store_fanout(kFanoutHp, base::Bytes{'Q', 'F', 'O', 3, 0});
  auto damaged = recover_fleet_key_from_fanout(service.endpoint(), kFanoutHp, b_key, kFanoutSeed, 0, {}, clock);
  // Recovery succeeds with an empty value here, while the plain fetch below reports the same frame
  // as bad.
  ASSERT_TRUE(damaged);
  EXPECT_FALSE(*damaged);
  auto fetched = fetch_fanout(service.endpoint(), kFanoutHp, clock);
  ASSERT_FALSE(fetched);
  EXPECT_EQ(fetched.error().kind, FanoutFetchError::Kind::bad_frame);
  service.inject(FakeZemkService::Fault::connect, "fanout_get");
  auto down = recover_fleet_key_from_fanout(service.endpoint(), kFanoutHp, b_key, kFanoutSeed, 0, {}, clock);
  // A lost connection stays an error, so the caller can tell "could not ask" from "no key
  // published".
  ASSERT_FALSE(down);
  EXPECT_EQ(down.error(), "No connection to ZEMK");

  // The good frame takes the place of the damaged one under the same handle, and the connection
  // fault was used up by the call before.
  service.store_fanout(kFanoutHp, frame_for(2, 0x42, key_of(a), members()));
  auto key = recover_fleet_key_from_fanout(service.endpoint(), kFanoutHp, b_key, kFanoutSeed, 0, {}, clock);
  ASSERT_TRUE(key && *key);
  EXPECT_EQ(**key, key_of_fill(0x42));
  // A publisher this device has locked out is not trusted.
  const std::vector<Key32> locked{key_of(a)};
  auto refused = recover_fleet_key_from_fanout(service.endpoint(), kFanoutHp, b_key, kFanoutSeed, 0, locked, clock);
  // This is an error and not an empty result. The frame, the revision and the device are those of
  // the successful call above; only the list of locked-out keys has changed.
  EXPECT_FALSE(refused);
}

}  // namespace
}  // namespace zemk
