// English interface texts, keys 300 to 399.

#include "ui_text_english_parts.hpp"

namespace qorvat::text::english {

// Gives the English wording for text keys with ids from 300 to 399, mostly about adding,
// releasing, revoking and wiping devices. A switch on the id returns a literal or fills a sentence
// from the key's arguments. Argument positions are counted across types, so in key 348 the name is
// text(0) and the flag that follows it is flag(1). Where a button needs confirming, the caller
// passes the pending state as a flag and gets the "sure?" wording back; no state is held here.
// Outcome texts only report, so the action itself has to be finished or failed before they are
// chosen.
UiText keys_300(const UiTextKey& k) {
  switch (k.id()) {
    case 300: return "Waiting for the new device… it should be showing its words";
    case 301:
      // The noun is fixed in the plural, with no call to plural as in key 239, so the wording is
      // meant for a count of two or more.
      return cat({
          format_count(k.u64(0)),
          " devices asking to join — type the words on the one in your hand"
      });
    case 302: return cat({"'", k.text(0), "' doesn't match any device asking to join"});
    case 303: return cat({"matching ", k.text(0), "…"});
    // Key 303 names the one device being matched; this one is for when there are several, and
    // carries only their count.
    case 304: return cat({"matching… (", format_count(k.u64(0)), " devices)"});
    case 305: return "Words match — adding…";
    case 306: return "Finishing…";
    case 307: return "Preparing…";
    case 308:
      return "This device doesn't hold the fleet key yet — do this from another of your "
             "devices.";
    // The question is answered by key 295, "Yes, it's green — finish", so the colour named in both
    // has to stay the same.
    case 309: return "This device's key isn't ready yet — try again in a moment.";
    case 310: return cat({"Bound ", k.text(0), " — did it turn green?"});
    case 311: return cat({"Adding ", k.text(0), "…"});
    // What follows the colon is whatever detail the key carries, inserted as it stands and not
    // translated here. Keys 315, 316, 374 and 383 do the same.
    case 312: return "Device added √";
    case 313: return cat({"Error: ", k.text(0)});
    case 314: return "Add this device from one that's already yours:";
    case 315: return cat({"Join failed: ", k.text(0)});
    case 316: return cat({"request failed: ", k.text(0)});
    case 317: return "Your devices";
    case 318: return "Tap a name to copy its key.";
    case 319:
      // The numbers start at position 1 because the name of the floor takes position 0. Arguments
      // "x", 2 and 3 read "fleet floor x — 2 of 3 devices declared the full basket", so the part
      // comes before the whole.
      return cat({
          "Signatures: fleet floor ",
          k.text(0),
          " — ",
          decimal(k.u64(1)),
          " of ",
          decimal(k.u64(2)),
          " devices declared the full basket"
      });
    case 320: return cat({"signs with ", k.text(0)});
    case 321: return "locked out on the chain";
    case 322: return "this device";
    case 323: return "retired — still yours";
    case 324: return "revoked";
    case 325: return "online";
    case 326: return "LAN";
    case 327: return "WAN";
    case 328: return "Direct";
    case 329: return "Relay";
    // Spells out the labels of keys 326 to 329 again, in another order, beside colours that are
    // only words here. A renamed route or a recoloured marker needs this line changed as well.
    case 330: return "green LAN · blue Direct · amber WAN · grey Relay";
    case 331: return "offline";
    case 332: return cat({"online · ", k.text(0)});
    case 333: return cat({k.text(0), " · secure link pending"});
    case 334: return "a device";
    case 335: return cat({"found ", k.text(0), " nearby"});
    case 336:
      // The approving side of a departure; key 341 tells the same step to the device that is
      // leaving.
      return cat({k.text(0), " asks to leave your fleet — approve it in Settings → Fleet."});
    case 337: return cat({k.text(0), " left the fleet."});
    // The request existed but could not be sent out, hence the hint about the connection. Key 342
    // covers the earlier failure, when the request could not even be built.
    case 338: return "Couldn't publish the departure — check connection and retry.";
    case 339:
      return "This is your identity's last device — it can't leave. Add another device first, "
             "then retire this one.";
    case 340: return "No attested identity to remove.";
    case 341:
      return "Departure requested — approve it from another of your devices (Settings → "
             "Fleet).";
    case 342: return "Couldn't build the departure request — retry.";
    case 343: return cat({k.text(0), " released — it can join a new identity now."});
    case 344: return "Couldn't release — check connection and retry.";
    case 345: return cat({k.text(0), " reinstated — it can rejoin the fleet on its next attest."});
    case 346: return cat({k.text(0), " revoked — it can no longer act in this fleet."});
    case 347: return cat({"Enter your handle to confirm reinstating ", k.text(0), "."});
    case 348:
      // The warning is added only when flag(1) is set. Its leading space sits inside the warning
      // literal, so without the flag the sentence ends cleanly at the full stop. The flag matters
      // because a revoked device cannot reinstate itself, as key 364 explains: with one device
      // left able to undo it, losing that device makes the revocation final.
      return cat({"Enter your handle to confirm revoking ", k.text(0), ".",
                  k.flag(1) ? " WARNING: this leaves the device you are holding as the ONLY one "
                              "able to reinstate it."
                            : ""});
    case 349: return cat({"Copied ", k.text(0)});
    // Key 368 has the same two wordings under its own id, as key 362 has for key 354. A change to
    // one does not reach its twin, so edit them in pairs.
    case 350: return k.flag(0) ? UiText("Release — sure?") : UiText("Release");
    case 351: return "Bridge";
    case 352: return k.flag(0) ? UiText("Approve departure — sure?") : UiText("Approve departure");
    case 353: return k.flag(0) ? UiText("Reinstate — sure?") : UiText("Reinstate");
    case 354: return k.flag(0) ? UiText("Revoke — sure?") : UiText("Revoke");
    case 355:
      return "Your message history lives only on this device — add a device to replicate it.";
    case 356:
      return "Only a device can ask to leave — and its hardware stays yours until you release "
             "it.";
    case 357: return "Add device";
    case 358: return "Rename";
    case 359: return "Lock";
    case 360: return "Kill";
    case 361:
      // Promises "no confirm", which fits key 360 having a single label and no "sure?" form.
      // Giving Kill a confirmation step would make this sentence untrue.
      return "Drops your identity and ends qorvat this instant, one tap, no confirm. Nothing "
             "is deleted: launch qorvat again and type your handle to come back.";
    case 362: return k.flag(0) ? UiText("Revoke — sure?") : UiText("Revoke");
    case 363:
      return "Stops this device acting as you: your fleet refuses it, the fleet key rotates "
             "away, and it goes dark — even a wipe and re-attest won’t bring it back. Nothing "
             "here is deleted, and it stays in your fleet’s chain. Reinstate it from another "
             "of your devices. Use this for the drawer, or when the hardware is out of your "
             "hands.";
    case 364:
      // For a fleet of one, in place of the explanation in key 363. Reinstating takes a different
      // device, so revoking the only one could not be undone.
      return "Needs another of your devices. Revoking is undone from a DIFFERENT device — a "
             "revoked device can never reinstate itself — so on a fleet of one it would end "
             "your identity. Add a device and this comes alive.";
    case 365:
      // The same last-device rule as key 339, worded for signing out: a departure needs approval
      // from a second device. It points to Wipe, the label of key 367, as the way that needs no
      // other device.
      return "Needs another of your devices. Leaving your fleet takes a second device to "
             "approve it, and your identity must live somewhere — so the last device can’t "
             "sign itself out. Use Wipe to clear this device, or add a device first to hand "
             "this one on.";
    case 366:
      return "Add another device first — only another of your devices can reinstate this one.";
    case 367: return k.flag(0) ? UiText("Wipe — sure?") : UiText("Wipe");
    case 368: return k.flag(0) ? UiText("Release — sure?") : UiText("Release");
    case 369: return "Security: strong   ·   Recovery: not set up";
    case 370: return "Load on startup";
    case 371:
      // "Below" refers to the auto-attest setting, so this text relies on that setting being
      // placed under it on the screen.
      return "Starts qorvat in the background at login and keeps it running when the window "
             "closes (visible in your OS's own startup list). Pair it with auto-attest below "
             "and a reboot comes back reachable with nothing typed.";
    case 372: return "Bulletproof bridge (headless lifeline)";
    case 373:
      return "Keeps a headless qorvat running on this machine at all times: your messages keep "
             "landing and replicating here, history stays served to your fleet and friends, "
             "and the bridge stays reachable — a standing backup of your identity if another "
             "device is lost. If the app or the whole desktop session dies, it's back within "
             "seconds, re-attested with nothing typed (like unattended mode). A window you "
             "open always takes over seamlessly.";
    case 374: return cat({"Couldn't change the lifeline service: ", k.text(0)});
    // Same label as key 376 apart from the warning sign. The variants are separate ids instead of
    // a flag, so the caller chooses by id.
    case 375: return "⚠ Auto-attest on reboot (unattended)";
    case 376: return "Auto-attest on reboot (unattended)";
    case 377:
      // Arming and disarming both ask for the handle but have a prompt each, this one and key 378.
      // Key 379 answers a mismatch without saying which of them was under way, so it suits both.
      return "Re-type your handle to ARM. After this, the box becomes you on every reboot with "
             "nothing typed.";
    case 378: return "Re-type your handle to disarm:";
    case 379: return "Handle didn't match — try again.";
    case 380:
      return "After this, a reboot resumes your identity with nothing typed — whoever boots "
             "this box is you. Meant for machines you physically control.";
    case 381: return "Unattended auto-attest ARMED — this box reboots as you";
    case 382: return "Unattended auto-attest disarmed";
    case 383: return cat({"Couldn't change login item: ", k.text(0)});
    case 384: return "Custodians";
    case 385: return "Be a custodian for others";
    case 386:
      return "One box on purpose: custodians never learn whose recovery they hold, and owners "
             "never learn which friends hold theirs. Nobody can be pressured for a name they "
             "were never given, and colluding means first guessing who to collude with.";
    // The number of actions is written into the sentence and not counted, so adding or removing
    // one means editing it. Key 388 is the counterpart for a device with nothing attested, where
    // wipe is the only action.
    case 387: return "Four actions, ordered by how much they destroy. The colour is the warning.";
    case 388:
      return "Nothing is attested on this device, so there is one action: wipe. The colour is "
             "the warning.";
    case 389:
      // Describes wiping from outside, when the handle may belong to someone else or be forgotten,
      // while key 391 describes it to the owner. Both must keep saying that the hardware stays in
      // the fleet, because a wipe alone does not free it.
      return "Deletes everything qorvat keeps on this device: the sealed vault, the identity "
             "binding and the log. Nothing here can be read without its handle, so this is the "
             "way out for a device that was someone else's, or a handle nobody will type "
             "again. Irreversible here; the identity's history lives on thru its other "
             "devices, and this hardware stays listed in that fleet until one of those devices "
             "removes it. Afterwards, type a handle to start fresh.";
    case 390:
      return "Locks this device until you re-type your handle. Fully reversible — nothing is "
             "deleted, nothing changes for your fleet.";
    case 391:
      return "Nukes the vault and de-attests this device — irreversible here; your identity "
             "and history live on thru your other devices. It STAYS in your fleet and stays "
             "yours: type your handle to start it over empty. To hand the hardware on instead, "
             "use Release.";
    case 392:
      // The one of these descriptions in which the hardware ends up free for a new owner. It says
      // that another device's approval completes the handoff, so it holds only while a second
      // device exists, as key 365 says.
      return "Signs out, wipes, and removes this device from your fleet, freeing the hardware "
             "for whoever gets it next — they can make it theirs. Another of your devices "
             "approves, and that approval finishes the handoff. The right way to sell or give "
             "a device away.";
    case 393: return "Theme";
    case 394: return "Dark chrome";
    case 395: return "Light chrome";
    case 396: return "Party colours";
    case 397: return "Zoom / text size";
    case 398: return "Colour calibration (Android panel)";
    case 399: return "Notifications";
  }
  // Reached only by an id with no case above, as each case returns. The result is an empty text,
  // not an error, so a key added without its wording shows up as a blank on screen.
  return "";
}

}  // namespace qorvat::text::english
