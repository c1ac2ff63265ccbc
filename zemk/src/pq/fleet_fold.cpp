/*
 * Replays a fleet's chain of signed operations from genesis and yields the resulting members,
 * locked devices, key bundles and scheme floor, or the first broken rule with its position. Each
 * op passes through Folder::step, which checks linkage, stray fields, signer state and signatures
 * before apply changes the fold, and then computes the hash the next op must name. The floor is
 * the set of schemes each signer must use; it rises as the unlocked members gain keys. The free
 * functions fold a chain and return one part of the result, or build and verify the consent
 * messages that devices sign.
 */
#include "zemk/fleet_fold.hpp"
#include "zemk/phonebook_devices.hpp"

#include <algorithm>
#include <array>

#include "base/fatal.hpp"
#include "base/format.hpp"
#include "pq/fleet_op_hash.hpp"
#include "zemk/device_keys.hpp"
#include "fleet_values.hpp"

namespace zemk {
namespace {

using detail::contains;

using E = FleetChainErrorKind;

// Indexed by the numeric value of the kind, so the order here must follow the enum. A new kind
// needs its name at the same position.
constexpr std::array<std::string_view, kFleetChainErrorKinds> kNames = {
    "Empty", "NotGenesisFirst", "GenesisNotSelfSigned", "BadIdentityBinding", "StrayIdentityBinding",
    "BadConsent", "ConsentStale", "StrayConsent", "StrayCheckpoint", "CheckpointMalformed",
    "CheckpointOutOfSequence", "StrayBundle", "BadBundle", "DeclareNotSelfSigned", "CapabilityRegression",
    "BelowFloor", "DeclareUnproven", "InsufficientEggs", "BundleMismatch", "RemoveNotSelfSigned",
    "RemoveApproverIsLeaver", "InconsistentHandleProof", "BrokenChain", "BadSignature", "SignerNotMember",
    "SignerLocked", "LockMalformed", "AddExistingMember", "RemoveNonMember"};

bool all_zero(std::span<const std::uint8_t> b) {
  // An empty span counts as all zero.
  return std::all_of(b.begin(), b.end(), [](std::uint8_t x) { return x == 0; });
}

void erase_key(std::vector<Key32>& list, const Key32& key) {
  // Does nothing when the key is absent, which remove relies on for devices that were not locked.
  list.erase(std::remove(list.begin(), list.end(), key), list.end());
}

KeyBundle ed25519_key_set(const Key32& key) {
  auto keys = validate_key_bundle({SchemeEntry{kSchemeEd25519, base::Bytes(key.begin(), key.end())}});
  base::ensure(keys.has_value(), "a 32-byte Ed25519 key is a valid key set");
  return std::move(*keys);
}

// Every bit of `need` must be in `have`; extra bits do no harm. For example, have 7 and need 3
// pass, but have 5 and need 3 fail, since 5 & 3 is 1.
bool covers(std::uint16_t have, std::uint16_t need) { return (have & need) == need; }

// Every egg verifies over `message` (at least one egg).
bool all_verify(const KeyBundle& keys, std::span<const qxd::Egg> eggs, base::ByteView message) {
  // all_of is true for an empty range, so without this line a missing consent would count as
  // verified.
  if (eggs.empty()) return false;
  return std::all_of(eggs.begin(), eggs.end(), [&](const qxd::Egg& e) { return verify_egg(keys, e, message); });
}

bool within_window(std::int64_t a, std::int64_t b) {
  // The subtraction is widened because two 64-bit times can lie further apart than 64 bits hold:
  // INT64_MAX minus -1 would overflow. The window counts in both directions and includes its end.
  const __int128 d = static_cast<__int128>(a) - static_cast<__int128>(b);
  return (d < 0 ? -d : d) <= kConsentWindowTicks;
}

base::Bytes consent_message(std::string_view tag, const Key32& hp, const Key32& device, std::int64_t time) {
  base::ByteWriter w;
  // The tag keeps a consent to join from being reused as a consent to leave, since the remaining
  // fields are the same in both messages.
  w.text(tag).bytes(hp).bytes(device).u64_le(static_cast<std::uint64_t>(time));
  return w.take();
}

// State of one replay. run moves the fold out at the end, so a Folder serves for a single chain.
class Folder {
 public:
  std::expected<FleetFold, FleetChainError> run(std::span<const FleetOp> chain) {
    if (chain.empty()) return std::unexpected(FleetChainError{E::Empty, 0});
    // The first op sets the handle proof that all later ops must repeat.
    hp_ = chain.front().hp;
    for (std::size_t i = 0; i < chain.size(); ++i) {
      index_ = i;
      if (auto broken = step(chain[i]); broken) return std::unexpected(FleetChainError{*broken, i});
    }
    return std::move(fold_);
  }

 private:
  const KeyBundle* bundle_of(const Key32& key) const {
    for (const auto& [k, b] : fold_.member_bundles) {
      if (k == key) return &b;
    }
    return nullptr;
  }
  // Casting const away is legal because this overload runs only on a non-const Folder.
  KeyBundle* bundle_of(const Key32& key) { return const_cast<KeyBundle*>(std::as_const(*this).bundle_of(key)); }
  KeyBundle key_set_of(const Key32& key) const {
    const KeyBundle* b = bundle_of(key);
    // A device without a recorded bundle, such as a genesis device that has declared nothing, is
    // treated as holding just the Ed25519 key that names it.
    return b ? *b : ed25519_key_set(key);
  }
  bool member(const Key32& key) const { return contains(fold_.members, key); }

  std::optional<E> step(const FleetOp& op) {
    if (op.hp != hp_) return E::InconsistentHandleProof;
    // expected_prev_ starts zeroed, so the first op must carry an all-zero prev. From then on it
    // is the hash of the op before.
    if (op.prev != expected_prev_) return E::BrokenChain;
    if (auto stray = hygiene(op)) return stray;
    if (op.bundle) {
      const auto ed = op.bundle->ed25519_key();
      // A bundle must contain the Ed25519 key that names the device, or one device could present
      // another's key set.
      if (!std::equal(ed.begin(), ed.end(), op.device.begin(), op.device.end())) return E::BundleMismatch;
    }
    if (contains(fold_.locked, op.signer)) return E::SignerLocked;
    // egg_mask counts the schemes the eggs claim, before any signature is checked. The claim
    // becomes proof in signatures_hold, which refuses the op if a single egg fails.
    if (!covers(egg_mask(op.eggs), fold_.floor)) return E::InsufficientEggs;

    const base::Bytes signing = fleet_op_signing_bytes(op);
    // A declare op is checked against the bundle it brings, since its new keys are not in the fold
    // yet. Other ops use the keys already recorded for the signer.
    const KeyBundle signer_keys =
        op.kind == FleetOpKind::declare && op.bundle ? *op.bundle : key_set_of(op.signer);
    if (!signatures_hold(op, signer_keys, signing)) return E::BadSignature;
    if (auto broken = apply(op, signing)) return broken;

    // The signing bytes are reused, so the hash covers exactly what the signatures were checked
    // over.
    expected_prev_ = fleet_op_hash_over(op, signing);
    // The floor is raised after the op is applied, so an op answers to the floor before it. With
    // member masks 7 and 1 the capability is 1; once the second declares mask 3 it is 7 & 3 = 3,
    // and the next op signed with mask 1 alone is refused. The OR means the floor never drops.
    fold_.floor |= capability();
    return std::nullopt;
  }

  static std::optional<E> hygiene(const FleetOp& op) {
    const auto kind = op.kind;
    if (kind != FleetOpKind::genesis && (!all_zero(op.identity) || !op.identity_binding.empty())) {
      return E::StrayIdentityBinding;
    }
    if (kind != FleetOpKind::add && kind != FleetOpKind::remove && (op.consent_time != 0 || !op.consent.empty())) {
      return E::StrayConsent;
    }
    // On a remove, consent time and consent eggs must be both present or both absent. A time of 0
    // therefore cannot accompany a consent.
    if (kind == FleetOpKind::remove && (op.consent_time != 0) != !op.consent.empty()) return E::StrayConsent;
    if (kind != FleetOpKind::checkpoint && (op.k != 0 || !all_zero(op.commit) || op.fanout_epoch != 0)) {
      return E::StrayCheckpoint;
    }
    if (kind != FleetOpKind::add && kind != FleetOpKind::declare && op.bundle) return E::StrayBundle;
    return std::nullopt;
  }

  static bool signatures_hold(const FleetOp& op, const KeyBundle& keys, base::ByteView signing) {
    if (op.eggs.empty()) return false;
    for (const qxd::Egg& egg : op.eggs) {
      // Ed25519 is checked against op.signer itself, not the bundle, so the key named as signer
      // must have signed.
      const bool ok = egg.scheme == kSchemeEd25519 ? verify_ed25519(op.signer, signing, egg.signature)
                                                   : verify_egg(keys, egg, signing);
      if (!ok) return false;
    }
    return true;
  }

  std::optional<E> apply(const FleetOp& op, base::ByteView signing) {
    switch (op.kind) {
      case FleetOpKind::genesis: {
        // Reported for a genesis op after the start. Another kind in first place fails in its own
        // case, because there are no members yet.
        if (index_ != 0 || !fold_.members.empty()) return E::NotGenesisFirst;
        if (op.signer != op.device) return E::GenesisNotSelfSigned;
        if (all_zero(op.identity)) return E::BadIdentityBinding;
        if (!op.identity_binding.empty() &&
            (op.identity_binding.size() != 64 || !verify_ed25519(op.identity, signing, op.identity_binding))) {
          return E::BadIdentityBinding;
        }
        fold_.members.push_back(op.device);
        return std::nullopt;
      }
      case FleetOpKind::add: {
        if (!member(op.signer)) return E::SignerNotMember;
        if (member(op.device)) return E::AddExistingMember;
        KeyBundle keys = op.bundle ? *op.bundle : ed25519_key_set(op.device);
        const std::uint16_t mask = key_set_mask(keys);
        // A newcomer must hold every floor scheme: with floor 3, a device with only Ed25519 has
        // mask 1 and is refused.
        if (!covers(mask, fold_.floor)) return E::BelowFloor;
        const auto message = bind_request_message(op.hp, op.device, op.consent_time);
        if (!all_verify(keys, op.consent, message)) return E::BadConsent;
        // The newcomer must sign the consent with each scheme in its key set, proving that it
        // holds every key it brings.
        if (!covers(egg_mask(op.consent), mask | fold_.floor)) return E::BadConsent;
        if (!within_window(op.time, op.consent_time)) return E::ConsentStale;
        fold_.members.push_back(op.device);
        fold_.member_bundles.emplace_back(op.device, std::move(keys));
        return std::nullopt;
      }
      case FleetOpKind::remove: {
        if (!member(op.signer)) return E::SignerNotMember;
        // There are two ways out: another member signs and the leaver's consent is attached, or
        // the leaver signs for itself without a consent.
        if (!op.consent.empty()) {
          if (op.signer == op.device) return E::RemoveApproverIsLeaver;
          const KeyBundle keys = key_set_of(op.device);
          const auto message = depart_request_message(op.hp, op.device, op.consent_time);
          if (!all_verify(keys, op.consent, message)) return E::BadConsent;
          if (!covers(egg_mask(op.consent), fold_.floor)) return E::BadConsent;
          if (!within_window(op.time, op.consent_time)) return E::ConsentStale;
          if (!member(op.device)) return E::RemoveNonMember;
        } else if (op.signer != op.device) {
          // The self-signed path needs no separate membership test for the device, because it is
          // the signer, already known to be a member.
          return E::RemoveNotSelfSigned;
        }
        erase_key(fold_.members, op.device);
        // The lock is cleared with the membership, so a device that is added again does not start
        // out locked.
        erase_key(fold_.locked, op.device);
        return std::nullopt;
      }
      case FleetOpKind::checkpoint: {
        if (!member(op.signer)) return E::SignerNotMember;
        if (op.k == 0 || all_zero(op.commit) || op.device != op.signer) return E::CheckpointMalformed;
        // Checkpoints number 1, 2, 3 without gaps or repeats, as last_checkpoint_ starts at 0.
        if (op.k != last_checkpoint_ + 1) return E::CheckpointOutOfSequence;
        last_checkpoint_ = op.k;
        return std::nullopt;
      }
      case FleetOpKind::declare: {
        if (op.signer != op.device) return E::DeclareNotSelfSigned;
        if (!member(op.signer)) return E::SignerNotMember;
        if (!op.bundle) return E::BadBundle;
        const std::uint16_t mask = key_set_mask(*op.bundle);
        // The op must carry a signature for each declared scheme, so a device cannot claim a key
        // it is unable to use.
        if (!covers(egg_mask(op.eggs), mask)) return E::DeclareUnproven;
        if (KeyBundle* old = bundle_of(op.device)) {
          // Keys may be replaced, but no scheme may be dropped: going from mask 3 to 5 fails,
          // while 3 to 7 or 3 to 3 passes.
          if (!covers(mask, key_set_mask(*old))) return E::CapabilityRegression;
          *old = *op.bundle;
        } else {
          fold_.member_bundles.emplace_back(op.device, *op.bundle);
        }
        return std::nullopt;
      }
      case FleetOpKind::lock: {
        if (!member(op.signer)) return E::SignerNotMember;
        // A signer cannot lock itself, and step has already refused locked signers, so at least
        // one unlocked member remains after a lock.
        if (!member(op.device) || op.device == op.signer || contains(fold_.locked, op.device)) {
          return E::LockMalformed;
        }
        fold_.locked.push_back(op.device);
        return std::nullopt;
      }
      case FleetOpKind::unlock: {
        if (!member(op.signer)) return E::SignerNotMember;
        if (!contains(fold_.locked, op.device)) return E::LockMalformed;
        erase_key(fold_.locked, op.device);
        return std::nullopt;
      }
    }
    base::fatal("fleet op kind out of range");
  }

  // The schemes every unlocked member holds.
  std::uint16_t capability() const {
    // Starts from all three scheme bits and strikes out what a member lacks. Locked members are
    // skipped, so locking the weakest device can raise the floor.
    std::uint16_t cap = 7;
    for (const Key32& m : fold_.members) {
      if (contains(fold_.locked, m)) continue;
      const KeyBundle* b = bundle_of(m);
      cap &= b ? key_set_mask(*b) : 1;
    }
    return cap;
  }

  FleetFold fold_;
  Key32 hp_{};
  Key32 expected_prev_{};
  std::size_t index_ = 0;
  std::uint64_t last_checkpoint_ = 0;
};

}  // namespace

// The first four kinds, values 0 to 3 in kNames order, are shown without a position.
bool fleet_chain_error_has_index(FleetChainErrorKind kind) { return static_cast<std::uint8_t>(kind) > 3; }

std::string_view fleet_chain_error_name(FleetChainErrorKind kind) { return kNames[static_cast<std::size_t>(kind)]; }

std::string debug_text(const FleetChainError& error) {
  const std::string_view name = fleet_chain_error_name(error.kind);
  if (!fleet_chain_error_has_index(error.kind)) return std::string(name);
  return base::format("{} { index: {} }", name, error.index);
}

base::Bytes bind_request_message(const Key32& hp, const Key32& device, std::int64_t time) {
  return consent_message("QORVAT_BINDREQ_v1", hp, device, time);
}

base::Bytes depart_request_message(const Key32& hp, const Key32& device, std::int64_t time) {
  return consent_message("QORVAT_DEPARTREQ_v1", hp, device, time);
}

std::uint16_t key_set_mask(const KeyBundle& keys) {
  std::uint16_t mask = 0;
  for (const SchemeEntry& e : keys.entries()) {
    // The guard keeps the bit within the 16-bit mask. Scheme 2, for example, sets 1 << 2 = 4, and
    // schemes from 16 up add nothing.
    if (e.scheme < 16) mask |= static_cast<std::uint16_t>(1u << e.scheme);
  }
  return mask;
}

std::uint16_t egg_mask(std::span<const qxd::Egg> eggs) {
  std::uint16_t mask = 0;
  for (const qxd::Egg& e : eggs) {
    if (e.scheme < 16) mask |= static_cast<std::uint16_t>(1u << e.scheme);
  }
  return mask;
}

bool verify_egg(const KeyBundle& keys, const qxd::Egg& egg, base::ByteView message) {
  const auto key = keys.key(egg.scheme);
  // An egg whose scheme has no key in the set fails here instead of being skipped.
  return key && verify_scheme_signature(egg.scheme, *key, message, egg.signature);
}

std::expected<FleetFold, FleetChainError> fold_fleet_chain(std::span<const FleetOp> chain) {
  return Folder().run(chain);
}

std::expected<std::vector<Key32>, FleetChainError> fleet_chain_members(std::span<const FleetOp> chain) {
  auto fold = fold_fleet_chain(chain);
  if (!fold) return std::unexpected(fold.error());
  return std::move(fold->members);
}

std::expected<std::vector<Key32>, FleetChainError> fleet_chain_locked_devices(std::span<const FleetOp> chain) {
  auto fold = fold_fleet_chain(chain);
  if (!fold) return std::unexpected(fold.error());
  return std::move(fold->locked);
}

std::map<Key32, KeyBundle> fleet_member_key_sets(const FleetFold& fold) {
  std::map<Key32, KeyBundle> out;
  for (const Key32& member : fold.members) out.emplace(member, ed25519_key_set(member));
  for (const auto& [key, bundle] : fold.member_bundles) {
    // The lookup drops bundles of devices that are not current members; members without a bundle
    // keep the Ed25519 set from the loop above.
    if (auto it = out.find(key); it != out.end()) it->second = bundle;
  }
  return out;
}

std::uint16_t fleet_device_schemes(std::span<const FleetOp> chain, const Key32& device) {
  auto fold = fold_fleet_chain(chain);
  // A chain that does not fold gives the same answer as a device with no bundle: Ed25519 only.
  // Callers cannot tell the two apart.
  if (!fold) return 1;
  for (const auto& [key, bundle] : fold->member_bundles) {
    if (key == device) return key_set_mask(bundle);
  }
  return 1;
}

bool verify_fleet_request(const BindRequest& request, const Key32& hp, const Key32& identity_key) {
  const auto message = bind_request_message(hp, request.dk, request.t);
  const KeyBundle keys = request.kb ? *request.kb : ed25519_key_set(request.dk);
  const auto ed = keys.ed25519_key();
  // Ties the offered key set to the device key named in the message, as step does for bundles in
  // the chain.
  if (!std::equal(ed.begin(), ed.end(), request.dk.begin(), request.dk.end())) return false;
  if (!all_verify(keys, request.ds, message)) return false;
  // The device must sign with every scheme it offers. The identity key then signs the same
  // message, so both parties agree to the same device and time.
  if (!covers(egg_mask(request.ds), key_set_mask(keys))) return false;
  return verify_ed25519(identity_key, message, request.is);
}

}  // namespace zemk
