/*
 * Holds the German wording for devices leaving or joining a fleet, contact details, and founding,
 * binding and leaving atoms and molecules. The rows are constant data that german.cpp checks and
 * merges with the other hundreds. Some keys have a second wording in kWords.flag_set, so a button
 * such as 244, 270 or 289 is translated in two places that have to agree. Several longer texts
 * quote the label of a button or page, which ties them to other rows and to the page names in
 * kWords.
 */
#pragma once
// German interface texts, keys 200 to 299.

#include "translations/frame.hpp"

namespace qorvat::text::translations::german {

// A quoted label must match the row that shows it: 280 sends the reader to Neues Atom, which is
// 252, 272 and 276 to Binden, which is 284, and 207 and 208 to Freigeben, which is 350 and 368 in
// the next hundred. Rows 271 and 276 describe leaving in nearly the same words, so a change to one
// belongs in the other. Equal texts such as 260 and 266 keep separate keys and can be reworded
// apart. The {} marks have no number or name; in 281 and 285 only their order tells them apart.
// Quotation marks inside a text are typographic, as a plain double quote would end the literal.
inline constexpr Entry kEntries200[] = {
    {200, "Wörter zur Zustimmung: {}"},
    {201,
     "Warte auf die Zustimmung eines deiner anderen Geräte (Einstellungen → Flotte). Es fragt "
     "nach den Wörtern oben."},
    {202, "will gehen — an eine NEUE INHABERIN (Zustimmen gibt auch die Hardware frei)"},
    {203, "will gehen — du behältst die Hardware (die Marke bleibt deine)"},
    {204, "Tippe die Wörter ein, die das gehende Gerät zeigt:"},
    {205, "Diese Wörter passen nicht zum Bildschirm des gehenden Geräts."},
    {206, "{} ist losgelöst und die Hardware freigegeben — bereit für ihre neue Inhaberin."},
    {207,
     "{} ist losgelöst, aber die Freigabe wurde nicht veröffentlicht — nimm Freigeben in seiner "
     "stillgelegten Zeile für einen neuen Versuch."},
    {208,
     "Diese Hardware trägt noch die Marke ihrer bisherigen Inhaberin. Sie kann sie auf ihrer "
     "Flotten-Seite freigeben (Freigeben) oder sie als “neue Inhaberin” abmelden."},
    {209, "kopiert"},
    {210, "erneut senden"},
    {211, "holen"},
    {212, "speichern"},
    {213, "exportieren"},
    {214, "exportiere die Welle…"},
    {215, "verwerfen"},
    {216, "zum Schlag"},
    {217, "{}{} · {}{}"},
    {219, "▶︎ abspielen"},
    {220, "löschen"},
    {221, "lösche…"},
    {222, "stopp"},
    {223, "dein eigenes Gespräch mit Notizen an dich selbst"},
    {224, "Name: noch nicht geteilt"},
    {225, "Name: “{}” (ihr veröffentlichter Name)"},
    {226, "Avatar: noch nicht geteilt"},
    {227, "Avatar: mit dir geteilt"},
    {228, "keine Zeremonie, keine Kette — Zeilen reisen mit deinem Flottenschlüssel"},
    {229, "⚠ dieser Name wurde von jemand anderem übernommen — zeige eine fremde Person"},
    {230, "Identität von ihrer Inhaberin beendet"},
    {231, "Identität noch nicht gefaltet (erster Kontakt setzt sich noch)"},
    {232, "Was sie mit dir teilen"},
    {233, "Verlauf: vollständig auf diesem Gerät"},
    {234, "Verlauf: gleicht noch ab"},
    {235, "Verlauf: ruht (kein Durchgang in dieser Sitzung)"},
    {236, "keine Kette — per Definition zugestellt"},
    {237, "Kette geflochten — Ende zu Ende gesichert"},
    {238, "immer erreichbar (das bist du)"},
    {239, "{} {} · {} gesendet · {} empfangen"},
    {240, "diese Zeilen sollten auf jedem deiner Geräte übereinstimmen"},
    {243, "ein Gerät der Flotte geht auf eigenen Wunsch — siehe Einstellungen → Flotte"},
    {244, "Rauswerfen"},
    {245, "In ein Molekül binden"},
    {246, "Freunde"},
    {247, "Atome"},
    {248, "Moleküle"},
    {249, "Atom"},
    {250, "Erschaffe ein Molekül!"},
    {251, "Wähle, wen du bindest. Sobald sie binden, ist dieses Atom ein Molekül."},
    {252, "Neues Atom"},
    {253, "Titel des Atoms"},
    {254, "Gefunden"},
    {255, "Neue sehen alles"},
    {256, "Neue sehen ab ihrer Bindung"},
    {257, "binde…"},
    {258, "hole auf…"},
    {259, "du bist gegangen"},
    {260, "Ausstehend…"},
    {261, "Molekül-Nachrichten kommen mit dem nächsten Build"},
    {263, "Mitglieder"},
    {264, "gebunden"},
    {265, "gegangen"},
    {266, "Ausstehend…"},
    {267, "du"},
    {268, "Ära {}"},
    {269, "Stumm"},
    {270, "Verlassen"},
    {271,
     "Wenn du gehst, wird dein signierter Austritt veröffentlicht; die anderen erzeugen einen "
     "neuen Schlüssel, den du nicht hast. Deine Kopie des Verlaufs bleibt hier lesbar."},
    {272,
     "Wen du wählst, bekommt eine Bindung über euer Gespräch angeboten; gebunden wird durch "
     "Tippen auf Binden."},
    {273, "Alle, die du kennst, sind hier schon gebunden."},
    {274, "Du hast dieses Molekül verlassen."},
    {275, "Atome und Moleküle"},
    {276,
     "Du kannst immer nur ein Atom erschaffen: ein Gespräch, in dem nur du bist, mit oder ohne "
     "Namen. Deine Notizen sind eins. Die meisten deiner Atome bleiben vielleicht so.\n"
     "Bindest du eine zweite Person ein, wird daraus ein Molekül. Es ist dasselbe mit einer "
     "anderen Zahl, so wie Wasserstoff zu H₂ wird. Niemandem gehört es: Wer es gegründet hat, "
     "ist nur sein erstes Atom.\n"
     "Man bindet sich über jemanden ein, der schon drin ist. Ein Mitglied bietet dir eine "
     "Bindung über euer bestehendes Gespräch an, und du bindest dich durch Tippen auf Binden. "
     "Niemand kann dich irgendwo einbinden.\n"
     "Wer eingebunden ist, kann jeden hereinholen, den er kennt. Niemand kann jemanden entfernen "
     "außer sich selbst. Ist jemand unerwünscht, gründen die anderen ein neues Atom und binden "
     "sich dort ein.\n"
     "Der Titel ist ein Etikett, das alle teilen und jeder ändern kann. Die echte Identität ist "
     "eine Zufallszahl, die bei der Gründung entsteht; ein Titel kann darum nie besetzt, "
     "verkauft oder gestohlen werden.\n"
     "Jede Nachricht wird einmal verschlüsselt und an jedes Mitglied geschickt. Wenn du gehst, "
     "wird dein signierter Austritt veröffentlicht; die anderen erzeugen einen neuen Schlüssel, "
     "den du nicht hast, und deine Kopie des Verlaufs bleibt für dich lesbar. Ein Molekül "
     "besteht, solange jemand darin steht.\n"
     "Der Verlauf von vor deiner Bindung wird nicht geteilt, außer das Atom wurde so gegründet."},
    {277, "Atome, die du gründest"},
    {278, "Was Neue sehen können, festgelegt bei der Gründung eines Atoms."},
    {279, "Deine Atome und Moleküle"},
    {280, "Noch keine Atome. Tippe auf dem Kontaktbildschirm auf Neues Atom."},
    {281, "{} bietet dir eine Bindung in {} an · {}"},
    {282, "in {} gebunden"},
    {283, "Bindungsangebot abgelaufen"},
    {284, "Binden"},
    {285, "du hast {} eine Bindung in {} angeboten · wartet"},
    {286, "du hast {} eine Bindung in {} angeboten · gebunden"},
    {287, "entfernt sie von jedem Gerät DEINER Flotte"},
    {288, "sie erfahren es nicht — ihre Daten bleiben ihre (Ächtung, keine Löschung)"},
    {289, "Wellen löschen"},
    {290, "Verlauf löschen"},
    {291,
     "blendet es auf jedem deiner Geräte aus und verwirft die Aufnahmen — ihre Kopie bleibt ihre"},
    {292, "Gerät hinzufügen"},
    {293, "Bestätige erst, wenn das neue Gerät zeigt, dass es drin ist"},
    {294, "oder tippe auf das Gerät in der Nähe, das beitreten will:"},
    {295, "Ja, es ist grün — abschließen"},
    {296, "zum Abbrechen auf die Kugel tippen"},
    {297, "{}   · in der Nähe"},
    {298, "Tippe die Wörter ein, die das neue Gerät zeigt"},
    {299, "'{}' ist keines der Wörter"},
};

}  // namespace qorvat::text::translations::german
