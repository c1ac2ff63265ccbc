// English interface texts, keys 500 to 627.

#include "ui_text_english_parts.hpp"

namespace qorvat::text::english {

// Maps a key with an id from 500 to 638 to its English text: the profile form, recordings, the
// remote shell, microphone and camera notices, the about pages, number bases and the repair
// reports of the store. It works as keys_400 does, with plain literals beside texts that cat joins
// from the key's slots. A few cases do more: some add or drop a piece by a flag, an empty text or
// an absent slot, and two borrow static text shared by the whole table. The function keeps no
// state and changes nothing, so calls may come in any order.
UiText keys_500(const UiTextKey& k) {
  switch (k.id()) {
    case 500: return "Nothing sent from this device yet.";
    case 501: return "Type it first";
    case 502: return "Sending…";
    case 503: return "Sent — it has an id now, and this page will show what becomes of it";
    // The reason lands in the middle of the sentence, so it reads best as a short phrase with no
    // full stop of its own.
    case 504: return cat({"Not sent: ", k.text(0), " — it stays listed here; try again later"});
    case 505: return "Optional note";
    case 506: return "Add a custom field";
    case 507: return "Identity";
    case 508: return "Your handle IS your identity — you don't have to set any of this.";
    case 509: return "Change avatar…";
    case 510: return "Drag & drop an image onto the Qorvat window";
    case 511: return "Profile saved √";
    case 512: return "No changes";
    case 513: return "That field already exists";
    case 514: return cat({"Added “", k.text(0), "”"});
    case 515: return "Name";
    case 516: return "Reach";
    case 517: return "Place";
    case 518: return "Personal";
    case 519: return "Work";
    case 520: return "Sensitive";
    // The line break is part of the text, so whatever shows this key needs room for two lines.
    // Keys 573, 575 and 577 need the same.
    case 521:
      return "tick = shared with all friends\n"
             "override per friend on their page";
    case 522: return "Custom";
    case 523: return "Preferred name";
    case 524: return "First";
    case 525: return "Middle";
    case 526: return "Last";
    case 527: return "Nickname";
    case 528: return "Prefix";
    case 529: return "Suffix";
    case 530: return "Maiden";
    case 531: return "Pronunciation";
    case 532: return "Email";
    case 533: return "Phone";
    case 534: return "Website";
    case 535: return "Other messaging";
    case 536: return "Address";
    case 537: return "Lat / lon";
    case 538: return "Timezone";
    case 539: return "Date of birth";
    case 540: return "Pronouns";
    case 541: return "Gender";
    case 542: return "Languages";
    case 543: return "Short bio";
    case 544: return "Organisation";
    case 545: return "Job title";
    case 546: return "National ID / SSN";
    case 547: return "Passport";
    case 548: return "Driver's licence";
    case 549: return "Tax ID";
    case 550: return "Emergency contact";
    // Flag 1 decides whether the fetching tail is added. With "0:42" the text ends in "0:42 —
    // fetching…" when the flag is set and right after "0:42" when it is not.
    case 551: return cat({"▶︎ recording · ", k.text(0), k.flag(1) ? " — fetching…" : ""});
    // The value is printed as a percentage with no check or clamp, so the caller has to scale it
    // to 0 to 100 first.
    case 552: return cat({"■ playing · ", format_u32_in_base(k.u32(0)), "%"});
    case 553: {
      // Held in a variable because it is used twice, to decide on the blank in front of it and as
      // a piece of its own. The blank appears only when there is a second text, so a missing one
      // leaves no double gap before the dot.
      std::string_view second = k.text(1);
      return cat({k.text(0), second.empty() ? "" : " ", second, " · ", k.text(2),
                  k.flag(3) ? "" : " — tap for actions"});
    }
    case 554: return "Open";
    case 555: return "‹ Back";
    case 556: return "decoding…";
    // Loss is told as a share of 256, not as a percentage, so 64 means a quarter. Slot 2 arrives
    // already formatted while the 256 is formatted here, so the caller should use the same number
    // base or the two figures will not match.
    case 557:
      return cat({
          k.text(0),
          " · ",
          k.text(1),
          " · loss ",
          k.text(2),
          " of ",
          format_u32_in_base(256),
          " · buffer ",
          k.text(3)
      });
    case 558: return "too large to read here — saved instead";
    case 559: return "drop a file onto the conversation to send it";
    case 560: return cat({"inspect failed: ", k.text(0)});
    case 561: return "re-writing to the vault…";
    case 562: return "re-sent on the chain";
    case 563: return "re-pushed thru the fleet (no chain on this device)";
    case 564: return "fetching from your devices…";
    case 565: return "can't play now (a wave is active?)";
    case 566: return "keeping the recording…";
    case 567: return cat({k.text(0), " / ", k.text(1)});
    case 568: return "All";
    case 569: return "waves";
    case 570: return "text";
    case 571: return cat({"saved → ", k.text(0)});
    case 572: return "save failed — see the log";
    case 573:
      return "can’t complete\n"
             "they answer as a different identity; remove & re-add";
    case 574: return "another device";
    // No comma stands between the line break and the words after it, so the compiler makes them
    // one literal and cat gets three pieces. Key 581 relies on the same joining.
    case 575:
      return cat({
          "secured on ",
          k.text(0),
          "\n"
          "syncing to this device…"
      });
    case 576: return cat({"securing on ", k.text(0), "…"});
    case 577:
      return "secured on another of your devices\n"
             "syncing to this one…";
    // Puts a note above a shortened output: the byte count tells how much came before, and the
    // line break makes slot 1 start on a line of its own. Key 595 is the form without a count.
    case 578:
      return cat({
          "… (",
          format_u64_in_base(k.u64(0)),
          " earlier bytes on the host)\n",
          k.text(1)
      });
    case 579: return cat({"(bridge shell failed to start: ", k.text(0), ")"});
    // The exit code is read as a signed value, so a negative one can be told as such. It sits in
    // slot 0 because there is no output to show; in key 581 the output takes slot 0 and the code
    // moves to slot 1.
    case 580: return cat({"(no output, exit ", format_i32_in_base(k.i32(0)), ")"});
    case 581:
      return cat({
          k.text(0),
          "\n"
          "[exit ",
          format_i32_in_base(k.i32(1)),
          "]"
      });
    case 582: return cat({"(shell died: ", k.text(0), " — fresh session on the next command)"});
    case 583: return cat({"(the dropped file could not land in ", k.text(0), ")"});
    // Tells the user that the partial file stays and that dropping it again finishes it, so it
    // fits only a transfer that can be resumed.
    case 584:
      return cat({
          "(",
          k.text(0),
          " stopped arriving — the part that landed is kept; drop it again to finish)"
      });
    case 585: return "⚠ your microphone is silent — the other side hears nothing";
    case 586:
      return "⚠ macOS didn't ask for the microphone. Qorvat has fixed itself: quit and reopen "
             "Qorvat, and it will ask.";
    case 587: return cat({"📹 beaming ", k.text(0), "…"});
    case 588: return cat({"📹 ", k.text(0), " beaming"});
    case 589: return "Calibrate";
    case 590: return "🎯 looking for the target…";
    case 591: return cat({"🎯 calibrated against target #", k.text(0)});
    case 592: return cat({"🎯 not calibrated: ", k.text(0)});
    case 593: return "📹 incoming beam";
    // Unlike key 586, where quitting and reopening is the cure, this one sends the user to the
    // system's privacy settings. The two are not interchangeable, since each names a different
    // remedy.
    case 594:
      return "⚠ Qorvat can't hear you: the microphone is off for Qorvat — System Settings › "
             "Privacy & Security › Microphone, switch Qorvat on";
    case 595: return cat({"…(earlier output dropped)\n", k.text(0)});
    case 596: return "That device isn't bound in as a sibling yet.";
    case 597: return "shell exited";
    case 598:
      return "…(stop received — nothing is running here; if a command was in flight, this host "
             "restarted and its stream was lost)";
    // Begins with a line break so that the notice does not run on from the last line of streamed
    // output. Key 600 does the same, while keys 598 and 601 start without one.
    case 599:
      return "\n"
             "…(no response to Stop — prompt released; the command may still be running on the "
             "host)";
    case 600:
      return "\n"
             "…(stream lost — the host went offline mid-command; it may still be running "
             "there. Reopen the bridge for a fresh session.)";
    case 601: return "…(command undeliverable — the host never acknowledged it; prompt released)";
    case 602: return "killswitch ready";
    // Borrowing suits this text because kMakerWord is a constant with static storage, so the
    // characters outlive any UiText that points at them. A string built inside this function could
    // not be handed over this way.
    case 603: return UiText::borrowed(kMakerWord);
    // The joined view leaves out the closing null: the three parts have 17, 7 and 3 characters, so
    // the array holds 28 and the view covers 27. As kLearnMore is a namespace constant, the view
    // stays valid for the whole run.
    case 604: return UiText::borrowed(joined(kLearnMore));
    case 605:
      return "Qorvat has no accounts and no passwords. Your handle is the key: you type it to "
             "prove who you are, and it is never stored or sent anywhere.\n"
             "There are no message servers. Messages travel between the devices in a "
             "conversation and land nowhere else, so no third copy of anything exists.\n"
             "That makes deletion real. When both people agree to delete a conversation, it is "
             "gone the way a spoken conversation is gone. Deleting alone is visible to the "
             "other person, so agreement and betrayal always look different.";
    case 606: return "consent";
    case 607:
      return "Everything in Qorvat is consensual. A friendship starts with two signatures and "
             "ends with two. A device joins your fleet only when both sides approve.\n"
             "There is no expulsion, no takedown, and no administrator. Nothing happens to "
             "your identity without your own key signing it.";
    case 608: return "TOKEN";
    case 609:
      return "TOKEN is recovery thru people you trust. Lose every device and the custodians "
             "you chose can bring you back.\n"
             "No custodian ever learns whose recovery they hold, and no owner learns which "
             "friends hold theirs. A name nobody holds cannot be demanded of them, and "
             "custodians who cannot find each other have a far harder time combining.";
    case 610: return "wave + beam";
    case 611:
      return "A wave is voice. A beam is light — video, on the way. Qorvat has no calls. A "
             "call hands your voice to a third party to carry, and everyone agrees to pretend "
             "nobody kept it — but data is the storage medium now, so every digital call IS "
             "recorded, just not by you. A wave has no carrier, no account, no company in the "
             "middle: your voice travels between your devices and lands nowhere else.\n"
             "Every wave and beam is honestly recorded: when it ends, the recording is YOURS "
             "to keep, delete, or forward, like any message or email — you trusted the person "
             "you waved. A recording that never touched a Google or a Meta is a different "
             "thing from one that lives on their servers.";
    case 612: return cat({"Version ", k.text(0)});
    // Slot 0 carries its own unit and slot 1 the margin of error. Key 614 stands in while there is
    // no measurement to show.
    case 613: return cat({"Clock ", k.text(0), " off true (±", k.text(1), ")"});
    case 614: return "Clock — not yet checked";
    case 615: {
      // Slot 0 is the part after the point and may be absent, while slot 1 is the whole part, so
      // the slots are read in the reverse of the spoken order. "five" in slot 0 and "three" in
      // slot 1 give "three point five".
      if (auto point = k.optional_text(0)) return cat({k.text(1), " point ", *point});
      // With no fraction the whole part stands alone. It is copied into a string first, so the
      // result owns its characters and does not lean on the key's storage.
      return UiText(std::string(k.text(1)));
    }
    case 616: return "dozenal";
    case 617:
      return "nobody can establish whether the key exists,\n"
             "where it lives, or whether the whole thing is a bit\n"
             "you can't rubber-hose an answer\n"
             "when the honest answer is unresolvable\n"
             "the perfect custodian is one who can't be made\n"
             "to understand what they're custodian of\n"
             "~ anonymous";
    case 618: return "🕛 why dozenal";
    case 619: return "arabic numerals";
    // The figures in this essay are part of the literal and pass through no formatter, so 305 and
    // 1202 stay in base ten whatever base the user picks. That is needed here, as the argument is
    // about those very digits.
    case 620:
      return "The ten symbols are 0 to 9. Not 1 to 10: ten is not a digit, it is two of them, "
             "a one and a zero, and zero is the digit people forget to count. There are ten "
             "symbols, so ten is where you carry: nine, then one-zero.\n"
             "They are a place system: a digit’s value depends on where it sits, and each "
             "place is worth ten times the one to its right. 305 is three hundreds, no tens "
             "and five ones, and the zero is doing real work, holding the tens place open. Ten "
             "is the base, the count of symbols before you carry, and it is ten because that "
             "is how many fingers two hands have.\n"
             "They’re called arabic numerals, but they were invented in India. The digits took "
             "shape there over centuries, and the idea that finished the system, a symbol for "
             "nothing that holds a place, was written down as a number with rules by "
             "Brahmagupta in 628. Persian and Arab mathematicians carried it west, Fibonacci "
             "brought it to Europe in 1202, and it took another three hundred years to "
             "displace Roman numerals, which have no zero and no places at all. Zero is "
             "younger than the alphabet.\n"
             "Nothing about ten is fixed. Base two runs every computer, base sixteen is how "
             "programmers read it, and base sixty is why an hour has sixty minutes and a "
             "circle three hundred and sixty degrees. Every base writes itself as a one and a "
             "zero, which is why a base is named by its count of symbols and not by what it "
             "writes as 10.";
    // The shares work out because twelve divides evenly: a half is 6 twelfths, a third 4 and a
    // quarter 3, one digit each. The three choices it names have their labels in keys 625 to 627.
    case 621:
      return "Qorvat counts in dozenal, base twelve. Twelve splits into halves, thirds, "
             "quarters and sixths exactly, so the shares people actually use come out as one "
             "digit: a half is ·Lun, a third ·Tera, a quarter ·Ter. In arabic numerals a third "
             "repeats forever.\n"
             "The pills above switch every number in qorvat between arabic, hexadecimal and "
             "dozenal. Nothing breaks whichever you pick.";
    case 622: return "Language";
    case 623: return "Settings";
    // Has the same wording as key 555 but its own id, so editing one leaves the other as it was.
    case 624: return "‹ Back";
    case 625: return "Dozenal";
    case 626: return "Hexadecimal";
    case 627: return "Arabic";
    // Takes the same five counts in the same order as key 629, and only the wording tells which
    // file was mended. Picking the wrong one of the pair still gives a fluent sentence, with the
    // direction of the repair reversed.
    case 628:
      return cat({"primary file mended from the mirror · roots ", k.text(0), ", spines ", k.text(1),
                  ", index nodes ", k.text(2), ", value leaves ", k.text(3), ", furrows ",
                  k.text(4)});
    case 629:
      return cat({"mirror file mended from the primary · roots ", k.text(0), ", spines ", k.text(1),
                  ", index nodes ", k.text(2), ", value leaves ", k.text(3), ", furrows ",
                  k.text(4)});
    // A progress line with the blocks done first and the total second, as in "40 of 160 blocks
    // copied". Key 631 is its twin for the other direction.
    case 630:
      return cat({"rebuild of the primary file from the mirror · ", k.text(0), " of ", k.text(1),
                  " blocks copied"});
    case 631:
      return cat({"rebuild of the mirror file from the primary · ", k.text(0), " of ", k.text(1),
                  " blocks copied"});
    // The promise is narrower than in key 633: a rebuild waits for an open that can write the
    // primary, so an open that cannot will leave the mirror serving alone.
    case 632:
      return "the primary file failed — the mirror file serves alone; the next open that can "
             "write the primary rebuilds it";
    case 633:
      return "the mirror file was dropped — the primary serves alone; the next open rebuilds the "
             "mirror";
    case 634: return "a count that grows from open to open means that file keeps failing";
    case 635: return "Not sent — there is no live connection yet. Your text stays in the box.";
    // The escapes stand for characters typed directly elsewhere in the table: 26A0 is the warning
    // sign, 2019 the curly apostrophe, 2014 the long dash. An escape takes exactly four hex
    // digits, so the "t" after 2019 stays a letter.
    case 636: return cat({"\u26A0 can\u2019t answer yet \u2014 reconnecting with ", k.text(0)});
    // The "ms" and the slash are in the wording, so slots 0 to 2 come as bare numbers: 40, 3 and
    // 500 give "round trip 40 ms · lost 3/500". The buffer has no unit here and must bring its own
    // if it needs one.
    case 637:
      return cat({"round trip ", k.text(0), " ms \u00B7 lost ", k.text(1), "/", k.text(2), " \u00B7 buffer ", k.text(3)});
    // No unit is written after the three timings, so each argument has to carry its own. They run
    // from the median through the 99th percentile to the maximum, and a swap would not be noticed
    // by the compiler.
    case 638:
      return cat({"UI ticks \u2014 p50 ", k.text(0), " \u00B7 p99 ", k.text(1), " \u00B7 max ", k.text(2),
                  " \u00B7 slowest step ", k.text(3)});
  }
  // Reached only by an id that matches no case, since both braced cases, 553 and 615, also return
  // on each path. A new key therefore needs its own case here before its text can appear.
  return "";
}

}  // namespace qorvat::text::english
