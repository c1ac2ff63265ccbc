/*
 * Covers the German texts for adding, releasing and revoking devices, connection states, running
 * unattended, and the actions that lock or erase a device. The array joins the other hundreds in
 * german.cpp, where it is checked at compile time before being merged. Its wording depends on
 * kWords in two ways: flag_set holds the ask-again form of buttons such as 350, 354 and 367, and
 * kByCount holds the singular of 301. Descriptions and warnings here tell the user what can be
 * undone, so their meaning matters more than their style.
 */
#pragma once
// German interface texts, keys 300 to 399.

#include "translations/frame.hpp"

namespace qorvat::text::translations::german {

// Row 301 is the plural form: 2 gives "2 Geräte wollen beitreten", while the singular "1 Gerät
// will beitreten" comes from kByCount, so both are edited together. In 348 the last {} follows the
// full stop directly, so whatever fills it must bring its own space, as revoke_warning does. The
// legend in 330 repeats the names in 326 to 329, and 365 and 391 quote the buttons Alles löschen
// and Freigeben. Row 387 speaks of four actions and 388 of one, so those counts depend on what the
// page offers. English rows such as 319 to 321 are listed in kKeptInEnglish; translating one means
// removing its key there.
inline constexpr Entry kEntries300[] = {
    {300, "Warte auf das neue Gerät… es sollte seine Wörter zeigen"},
    {301, "{} Geräte wollen beitreten — tippe die Wörter von dem in deiner Hand"},
    {302, "'{}' passt zu keinem Gerät, das beitreten will"},
    {303, "gleiche mit {} ab…"},
    {304, "gleiche ab… ({} Geräte)"},
    {305, "Wörter passen — füge hinzu…"},
    {306, "Schließe ab…"},
    {307, "Bereite vor…"},
    {308,
     "Dieses Gerät hat den Flottenschlüssel noch nicht — mach das von einem deiner anderen "
     "Geräte aus."},
    {309, "Der Schlüssel dieses Geräts ist noch nicht bereit — versuch es gleich nochmal."},
    {310, "{} gebunden — ist es grün geworden?"},
    {311, "Füge {} hinzu…"},
    {312, "Gerät hinzugefügt √"},
    {313, "Fehler: {}"},
    {314, "Füge dieses Gerät von einem aus hinzu, das schon deins ist:"},
    {315, "Beitritt fehlgeschlagen: {}"},
    {316, "Anfrage fehlgeschlagen: {}"},
    {317, "Deine Geräte"},
    {318, "Tippe auf einen Namen, um seinen Schlüssel zu kopieren."},
    {319, "Signatures: fleet floor {} — {} of {} devices declared the full basket"},
    {320, "signs with {}"},
    {321, "locked out on the chain"},
    {322, "dieses Gerät"},
    {323, "stillgelegt — weiterhin deins"},
    {324, "widerrufen"},
    {325, "online"},
    {326, "LAN"},
    {327, "WAN"},
    {328, "Direkt"},
    {329, "Relay"},
    {330, "grün LAN · blau Direkt · bernstein WAN · grau Relay"},
    {331, "offline"},
    {332, "online · {}"},
    {333, "{} · sichere Verbindung steht aus"},
    {334, "ein Gerät"},
    {335, "{} in der Nähe gefunden"},
    {336, "{} bittet darum, deine Flotte zu verlassen — stimm zu unter Einstellungen → Flotte."},
    {337, "{} hat die Flotte verlassen."},
    {338, "Der Austritt ließ sich nicht veröffentlichen — prüf die Verbindung und versuch es nochmal."},
    {339,
     "Das ist das letzte Gerät deiner Identität — es kann nicht gehen. Füge zuerst ein anderes "
     "Gerät hinzu und lege dann dieses still."},
    {340, "Keine bezeugte Identität zum Entfernen."},
    {341,
     "Austritt beantragt — stimm ihm auf einem deiner anderen Geräte zu (Einstellungen → "
     "Flotte)."},
    {342, "Die Austrittsanfrage ließ sich nicht erstellen — versuch es nochmal."},
    {343, "{} freigegeben — es kann jetzt einer neuen Identität beitreten."},
    {344, "Freigabe nicht möglich — prüf die Verbindung und versuch es nochmal."},
    {345, "{} wieder zugelassen — es kann bei seiner nächsten Bezeugung zurück in die Flotte."},
    {346, "{} widerrufen — es kann in dieser Flotte nicht mehr handeln."},
    {347, "Tippe dein Handle, um {} wieder zuzulassen."},
    {348, "Tippe dein Handle, um den Widerruf von {} zu bestätigen.{}"},
    {349, "{} kopiert"},
    {350, "Freigeben"},
    {351, "Brücke"},
    {352, "Austritt zulassen"},
    {353, "Wieder zulassen"},
    {354, "Widerrufen"},
    {355,
     "Dein Nachrichtenverlauf lebt nur auf diesem Gerät — füge ein Gerät hinzu, um ihn zu "
     "verteilen."},
    {356,
     "Nur ein Gerät kann bitten zu gehen — und seine Hardware bleibt deine, bis du sie "
     "freigibst."},
    {357, "Gerät hinzufügen"},
    {358, "Umbenennen"},
    {359, "Sperren"},
    {360, "Notaus"},
    {361,
     "Lässt deine Identität fallen und beendet qorvat sofort, ein Tippen, keine Rückfrage. "
     "Nichts wird gelöscht: Starte qorvat wieder und tippe dein Handle, um zurückzukommen."},
    {362, "Widerrufen"},
    {363,
     "Hindert dieses Gerät daran, als du zu handeln: Deine Flotte weist es ab, der "
     "Flottenschlüssel rotiert von ihm weg, und es verstummt — selbst Löschen und erneutes "
     "Bezeugen holen es nicht zurück. Nichts hier wird gelöscht, und es bleibt in der Kette "
     "deiner Flotte. Lass es von einem deiner anderen Geräte wieder zu. Nimm das für die "
     "Schublade oder wenn die Hardware nicht mehr in deinen Händen ist."},
    {364,
     "Braucht ein weiteres deiner Geräte. Ein Widerruf wird von einem ANDEREN Gerät "
     "zurückgenommen — ein widerrufenes Gerät kann sich nie selbst wieder zulassen — und in "
     "einer Flotte aus einem Gerät würde er deine Identität beenden. Füge ein Gerät hinzu, dann "
     "wird das hier lebendig."},
    {365,
     "Braucht ein weiteres deiner Geräte. Deine Flotte zu verlassen braucht die Zustimmung "
     "eines zweiten Geräts, und deine Identität muss irgendwo leben — darum kann sich das "
     "letzte Gerät nicht selbst abmelden. Nimm Alles löschen, um dieses Gerät zu leeren, oder "
     "füge zuerst ein Gerät hinzu, um dieses weiterzugeben."},
    {366,
     "Füge zuerst ein anderes Gerät hinzu — nur ein anderes deiner Geräte kann dieses wieder "
     "zulassen."},
    {367, "Alles löschen"},
    {368, "Freigeben"},
    {369, "Sicherheit: stark   ·   Wiederherstellung: nicht eingerichtet"},
    {370, "Beim Start laden"},
    {371,
     "Startet qorvat bei der Anmeldung im Hintergrund und lässt es laufen, wenn das Fenster "
     "schließt (sichtbar in der Startliste deines Systems). Zusammen mit der Auto-Bezeugung "
     "unten ist ein Neustart wieder erreichbar, ohne dass du etwas tippst."},
    {372, "Unverwüstliche Brücke (Lebenslinie ohne Fenster)"},
    {373,
     "Hält auf diesem Rechner jederzeit ein qorvat ohne Fenster am Laufen: Deine Nachrichten "
     "landen und verteilen sich weiter hier, der Verlauf bleibt für deine Flotte und deine "
     "Freunde abrufbar, und die Brücke bleibt erreichbar — eine stehende Sicherung deiner "
     "Identität, falls ein anderes Gerät verloren geht. Stirbt die App oder die ganze "
     "Desktop-Sitzung, ist es in Sekunden zurück, neu bezeugt, ohne dass du etwas tippst (wie "
     "im unbeaufsichtigten Modus). Ein Fenster, das du öffnest, übernimmt immer nahtlos."},
    {374, "Der Lebenslinien-Dienst ließ sich nicht ändern: {}"},
    {375, "⚠ Auto-Bezeugung beim Neustart (unbeaufsichtigt)"},
    {376, "Auto-Bezeugung beim Neustart (unbeaufsichtigt)"},
    {377,
     "Tippe dein Handle erneut, um SCHARF ZU SCHALTEN. Danach wird dieser Rechner bei jedem "
     "Neustart zu dir, ohne dass du etwas tippst."},
    {378, "Tippe dein Handle erneut, um zu entschärfen:"},
    {379, "Das Handle passt nicht — versuch es nochmal."},
    {380,
     "Danach nimmt ein Neustart deine Identität wieder auf, ohne dass du etwas tippst — wer "
     "diesen Rechner startet, ist du. Gedacht für Rechner, die du selbst in der Hand hast."},
    {381, "Unbeaufsichtigte Auto-Bezeugung SCHARF — dieser Rechner startet als du"},
    {382, "Unbeaufsichtigte Auto-Bezeugung entschärft"},
    {383, "Das Anmeldeobjekt ließ sich nicht ändern: {}"},
    {384, "Treuhänder"},
    {385, "Treuhänderin für andere sein"},
    {386,
     "Ein Kästchen, mit Absicht: Treuhänder erfahren nie, wessen Wiederherstellung sie halten, "
     "und Inhaber erfahren nie, welche Freunde ihre halten. Niemand kann zu einem Namen gedrängt "
     "werden, den er nie bekommen hat, und wer sich absprechen will, muss erst erraten, mit "
     "wem."},
    {387, "Vier Aktionen, geordnet danach, wie viel sie zerstören. Die Farbe ist die Warnung."},
    {388,
     "Auf diesem Gerät ist nichts attestiert, also gibt es eine Aktion: löschen. Die Farbe ist "
     "die Warnung."},
    {389,
     "Löscht alles, was qorvat auf diesem Gerät aufbewahrt: den versiegelten Tresor, die "
     "Bindung der Identität und das Protokoll. Nichts hier lässt sich ohne sein Handle lesen; "
     "das ist also der Ausweg für ein Gerät, das jemand anderem gehörte, oder für ein Handle, "
     "das niemand mehr tippen wird. Hier unumkehrbar; der Verlauf der Identität lebt auf ihren "
     "anderen Geräten weiter, und diese Hardware bleibt in jener Flotte gelistet, bis eines "
     "dieser Geräte sie entfernt. Danach tippe ein Handle, um neu anzufangen."},
    {390,
     "Sperrt dieses Gerät, bis du dein Handle erneut tippst. Vollständig umkehrbar — nichts wird "
     "gelöscht, für deine Flotte ändert sich nichts."},
    {391,
     "Vernichtet den Tresor und hebt die Bezeugung dieses Geräts auf — hier unumkehrbar; deine "
     "Identität und dein Verlauf leben auf deinen anderen Geräten weiter. Es BLEIBT in deiner "
     "Flotte und bleibt deins: Tippe dein Handle, um es leer neu zu beginnen. Um die Hardware "
     "stattdessen weiterzugeben, nimm Freigeben."},
    {392,
     "Meldet ab, löscht und entfernt dieses Gerät aus deiner Flotte und gibt die Hardware frei "
     "für die Nächste, die sie bekommt — sie kann sie zu ihrer machen. Ein anderes deiner Geräte "
     "stimmt zu, und diese Zustimmung schließt die Übergabe ab. Der richtige Weg, ein Gerät zu "
     "verkaufen oder zu verschenken."},
    {393, "Design"},
    {394, "Dunkler Rahmen"},
    {395, "Heller Rahmen"},
    {396, "Farben der Beteiligten (Platzhalter → wahrnehmungstreu L≈50%)"},
    {397, "Zoom / Textgröße"},
    {398, "Farbkalibrierung (Android-Panel)"},
    {399, "Mitteilungen"},
};

}  // namespace qorvat::text::translations::german
