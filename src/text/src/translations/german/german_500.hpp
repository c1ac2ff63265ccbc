/*
 * Supplies the German texts for keys in the 500s and above as one compile-time array of key and
 * string rows. Most rows are plain literals, but the maker's word comes from the shared English
 * parts, so one row shows it directly and another shows a phrase assembled around it. That phrase
 * has to be declared before the array, whose initializer reads it during constant evaluation. Both
 * objects are inline constexpr, so several source files can include the header and share one
 * definition of each. Values are filled in wherever a text has {}, so the number of these marks
 * belongs to the key's contract.
 */
#pragma once
// German interface texts, keys 500 to 627.

#include "../../ui_text_english_parts.hpp"
#include "translations/frame.hpp"

namespace qorvat::text::translations::german {

// Builds the phrase for row 604 at compile time from three pieces around the maker's word. The
// word brings no spaces of its own here: the one before it is the last character of "mehr über "
// and the one after it is the first character of " unter", so trimming either literal would run
// two words together. Row 603 uses the same constant, which keeps the two rows in step when the
// word changes. The result is kept as a named constant because row 604 passes it to
// english::joined, and a namespace-scope constant lasts for the whole program.
inline constexpr auto kLearnMore = english::join("mehr über ", english::kMakerWord, " unter");

// Rows stand in ascending key order and may skip keys, as between 583 and 595. Keep the {} marks
// of a text when rewording it: 557 takes five values, the loss before its total. In 551 and 553
// two marks touch, so any gap must come from the values. Long texts are adjacent literals that
// join with nothing between them, so a piece ending mid-sentence needs its trailing space. Rows
// 599 and 600 open with a line break to start below earlier output. In 620 the octal escapes \020
// to \033 are codes 16 to 27, which gives the twelve symbols the sentence promises.
inline constexpr Entry kEntries500[] = {
    {505, "Optionale Notiz"},
    {506, "Eigenes Feld hinzufügen"},
    {507, "Identität"},
    {508, "Dein Handle IST deine Identität — nichts davon musst du einstellen."},
    {509, "Avatar ändern…"},
    {510, "Zieh ein Bild auf das Qorvat-Fenster"},
    {511, "Profil gespeichert √"},
    {512, "Keine Änderungen"},
    {513, "Dieses Feld gibt es schon"},
    {514, "“{}” hinzugefügt"},
    {515, "Name"},
    {516, "Erreichbarkeit"},
    {517, "Ort"},
    {518, "Persönlich"},
    {519, "Arbeit"},
    {520, "Vertraulich"},
    {521,
     "Haken = mit allen Freundinnen geteilt\n"
     "pro Person auf ihrer Seite änderbar"},
    {522, "Eigenes"},
    {523, "Bevorzugter Name"},
    {524, "Vorname"},
    {525, "Zweiter Vorname"},
    {526, "Nachname"},
    {527, "Spitzname"},
    {528, "Präfix"},
    {529, "Suffix"},
    {530, "Geburtsname"},
    {531, "Aussprache"},
    {532, "E-Mail"},
    {533, "Telefon"},
    {534, "Webseite"},
    {535, "Andere Messenger"},
    {536, "Adresse"},
    {537, "Breite / Länge"},
    {538, "Zeitzone"},
    {539, "Geburtsdatum"},
    {540, "Pronomen"},
    {541, "Geschlecht"},
    {542, "Sprachen"},
    {543, "Kurzbiografie"},
    {544, "Organisation"},
    {545, "Berufsbezeichnung"},
    {546, "Personalausweis / Sozialversicherungsnummer"},
    {547, "Reisepass"},
    {548, "Führerschein"},
    {549, "Steuernummer"},
    {550, "Notfallkontakt"},
    {551, "▶︎ Aufnahme · {}{}"},
    {552, "■ läuft · {}%"},
    {553, "{}{} · {}{}"},
    {554, "Öffnen"},
    {555, "‹ Zurück"},
    {556, "entschlüssle…"},
    {557, "{} · {} · Verlust {} von {} · Puffer {}"},
    {558, "zu groß, um es hier zu lesen — stattdessen gespeichert"},
    {559, "zieh eine Datei auf das Gespräch, um sie zu senden"},
    {560, "Einsicht fehlgeschlagen: {}"},
    {561, "schreibe neu in den Tresor…"},
    {562, "erneut über die Kette gesendet"},
    {563, "erneut über die Flotte geschoben (keine Kette auf diesem Gerät)"},
    {564, "hole von deinen Geräten…"},
    {565, "kann jetzt nicht abspielen (läuft eine Welle?)"},
    {566, "behalte die Aufnahme…"},
    {567, "{} / {}"},
    {568, "Alle"},
    {569, "Wellen"},
    {570, "Text"},
    {571, "gespeichert → {}"},
    {572, "Speichern fehlgeschlagen — siehe Protokoll"},
    {573,
     "kann nicht abschließen\n"
     "sie antworten als andere Identität; entfernen und neu hinzufügen"},
    {574, "ein anderes Gerät"},
    {575, "auf {} gesichert\ngleicht auf dieses Gerät ab…"},
    {576, "sichere auf {}…"},
    {577,
     "auf einem deiner anderen Geräte gesichert\n"
     "gleicht auf dieses ab…"},
    {578, "… ({} frühere Bytes auf dem Host)\n{}"},
    {579, "(die Shell der Brücke startete nicht: {})"},
    {580, "(keine Ausgabe, exit {})"},
    {581, "{}\n[exit {}]"},
    {582, "(die Shell ist gestorben: {} — neue Sitzung beim nächsten Befehl)"},
    {583, "(die abgelegte Datei konnte nicht in {} landen)"},
    {595, "…(frühere Ausgabe verworfen)\n{}"},
    {596, "Dieses Gerät ist noch nicht als Geschwistergerät eingebunden."},
    {597, "Shell beendet"},
    {598,
     "…(Stopp empfangen — hier läuft nichts; falls ein Befehl unterwegs war, hat dieser Host neu "
     "gestartet und sein Datenstrom ist verloren)"},
    {599,
     "\n"
     "…(keine Antwort auf Stopp — Eingabe freigegeben; der Befehl läuft auf dem Host vielleicht "
     "noch)"},
    {600,
     "\n"
     "…(Datenstrom verloren — der Host ging mitten im Befehl offline; er läuft dort vielleicht "
     "noch. Öffne die Brücke neu für eine frische Sitzung.)"},
    {601, "…(Befehl nicht zustellbar — der Host hat ihn nie bestätigt; Eingabe freigegeben)"},
    {602, "Killswitch bereit"},
    {603, english::kMakerWord},
    {604, english::joined(kLearnMore)},
    {605,
     "Qorvat hat keine Konten und keine Passwörter. Dein Handle ist der Schlüssel: Du tippst es, "
     "um zu zeigen, wer du bist, und es wird nie gespeichert oder irgendwohin geschickt.\n"
     "Es gibt keine Nachrichtenserver. Nachrichten reisen zwischen den Geräten eines Gesprächs "
     "und landen nirgends sonst; eine dritte Kopie von irgendetwas gibt es also nicht.\n"
     "Darum ist Löschen echt. Wenn sich zwei einig sind, ein Gespräch zu löschen, ist es weg, "
     "so wie ein gesprochenes Gespräch weg ist. Allein zu löschen sieht die andere Person; "
     "Einigkeit und Verrat sehen darum nie gleich aus."},
    {606, "Zustimmung"},
    {607,
     "Alles in Qorvat geschieht mit Zustimmung. Eine Freundschaft beginnt mit zwei Signaturen "
     "und endet mit zweien. Ein Gerät tritt deiner Flotte nur bei, wenn beide Seiten zustimmen.\n"
     "Es gibt keinen Ausschluss, keine Sperre und keine Verwaltung. Nichts geschieht mit deiner "
     "Identität, ohne dass dein eigener Schlüssel es signiert."},
    {608, "TOKEN"},
    {609,
     "TOKEN ist Wiederherstellung über Menschen, denen du vertraust. Verlierst du alle Geräte, "
     "können dich die Treuhänder, die du gewählt hast, zurückholen.\n"
     "Kein Treuhänder erfährt je, wessen Wiederherstellung er hält, und keine Inhaberin "
     "erfährt, welche Freunde ihre halten. Einen Namen, den niemand hat, kann man von niemandem "
     "verlangen, und Treuhänder, die einander nicht finden, tun sich weit schwerer, sich "
     "zusammenzutun."},
    {610, "Welle + Strahl"},
    {611,
     "Eine Welle ist Stimme. Ein Strahl ist Licht — Video, es kommt noch. Qorvat hat keine "
     "Anrufe. Ein Anruf gibt deine Stimme einem Dritten zum Tragen, und alle tun so, als hätte "
     "niemand sie behalten — aber Daten sind heute das Speichermedium, also WIRD jeder digitale "
     "Anruf aufgezeichnet, nur nicht von dir. Eine Welle hat keinen Anbieter, kein Konto, keine "
     "Firma in der Mitte: Deine Stimme reist zwischen deinen Geräten und landet nirgends "
     "sonst.\n"
     "Jede Welle und jeder Strahl wird ehrlich aufgezeichnet: Wenn sie endet, gehört die "
     "Aufnahme DIR, zum Behalten, Löschen oder Weiterleiten wie jede Nachricht oder E-Mail — du "
     "hast der Person vertraut, der du die Welle geschickt hast. Eine Aufnahme, die nie ein "
     "Google oder ein Meta berührt hat, ist etwas anderes als eine, die auf deren Servern lebt."},
    {612, "Version {}"},
    {613, "Uhr {} neben der wahren Zeit (±{})"},
    {614, "Uhr — noch nicht geprüft"},
    {615, "{} Punkt {}"},
    {616, "duodezimal"},
    {617,
     "niemand kann feststellen, ob der Schlüssel existiert,\n"
     "wo er lebt oder ob das Ganze nur ein Scherz ist\n"
     "keine Gewalt presst eine Antwort heraus\n"
     "wenn die ehrliche Antwort unauflösbar ist\n"
     "die perfekte Treuhänderin ist die, der man nie\n"
     "begreiflich machen kann, was sie treuhänderisch hält\n"
     "~ anonym"},
    {618, "warum duodezimal"},
    {619, "Was Basis zehn ist"},
    {620,
     "Die zehn Symbole sind 0 bis 9. Nicht 1 bis 10: Zehn ist keine Ziffer, sondern zwei, eine "
     "Eins und eine Null, und die Null ist die Ziffer, die man beim Zählen vergisst. Es gibt zehn "
     "Symbole, also übertragen wir bei zehn: neun, dann eins-null.\n"
     "Es ist ein Stellenwertsystem: Der Wert einer Ziffer hängt davon ab, wo sie steht, und jede "
     "Stelle ist zehnmal so viel wert wie die rechts von ihr. 305 sind drei Hunderter, keine "
     "Zehner und fünf Einer, und die Null leistet echte Arbeit, sie hält die Zehnerstelle "
     "offen. Zehn ist die Basis, die Zahl der Symbole vor dem Übertrag, und es ist zehn, weil "
     "zwei Hände so viele Finger haben.\n"
     "Man nennt sie arabische Ziffern, erfunden wurden sie aber in Indien. Die Ziffern nahmen "
     "dort über Jahrhunderte Gestalt an, und die Idee, die das System vollendete, ein Symbol für "
     "nichts, das eine Stelle hält, schrieb Brahmagupta 628 als Zahl mit Regeln nieder. "
     "Persische und arabische Mathematiker trugen sie nach Westen, Fibonacci brachte sie 1202 "
     "nach Europa, und es dauerte weitere dreihundert Jahre, die römischen Zahlen zu verdrängen, "
     "die weder Null noch Stellen kennen. Die Null ist jünger als das Alphabet.\n"
     "An der Zehn ist nichts fest. Basis zwei treibt jeden Computer an, Basis sechzehn ist, wie "
     "Programmiererinnen ihn lesen, und Basis sechzig ist der Grund, warum eine Stunde sechzig "
     "Minuten hat und ein Kreis dreihundertsechzig Grad. Jede Basis schreibt sich selbst als "
     "eine Eins und eine Null; darum benennt man eine Basis nach der Zahl ihrer Symbole und "
     "nicht danach, was sie als 10 schreibt. Qorvats duodezimale Basis hat zwölf Symbole, \020 "
     "bis \033."},
    {621,
     "Qorvat zählt duodezimal, zur Basis zwölf. Zwölf teilt sich glatt in Hälften, Drittel, "
     "Viertel und Sechstel, und so kommen die Anteile, die man wirklich braucht, als eine Ziffer "
     "heraus: eine Hälfte ist ·Lun, ein Drittel ·Tera, ein Viertel ·Ter. In arabischen Ziffern "
     "wiederholt sich ein Drittel endlos.\n"
     "Die Schalter oben stellen jede Zahl in qorvat zwischen arabisch, hexadezimal und "
     "duodezimal um. Nichts geht kaputt, was du auch wählst."},
    {622, "Sprache"},
    {623, "Einstellungen"},
    {624, "‹ Zurück"},
    {625, "Duodezimal"},
    {626, "Hexadezimal"},
    {627, "Arabisch"},
    {628, "Hauptdatei aus dem Spiegel repariert · Wurzeln {}, Rückgrate {}, Indexknoten {}, Wertblätter {}, Furchen {}"},
    {629, "Spiegeldatei aus der Hauptdatei repariert · Wurzeln {}, Rückgrate {}, Indexknoten {}, Wertblätter {}, Furchen {}"},
    {630, "Neuaufbau der Hauptdatei aus dem Spiegel · {} von {} Blöcken kopiert"},
    {631, "Neuaufbau der Spiegeldatei aus der Hauptdatei · {} von {} Blöcken kopiert"},
    {632, "die Hauptdatei ist ausgefallen — die Spiegeldatei dient allein; das nächste Öffnen, das die Hauptdatei schreiben kann, baut sie neu auf"},
    {633, "die Spiegeldatei wurde abgelegt — die Hauptdatei dient allein; das nächste Öffnen baut den Spiegel neu auf"},
    {634, "eine Zahl, die von Öffnen zu Öffnen wächst, heißt, dass diese Datei immer wieder versagt"},
    {635, "Nicht gesendet — noch keine aktive Verbindung. Dein Text bleibt im Eingabefeld."},
    {636, "⚠ kann noch nicht annehmen — verbinde neu mit {}"},
    {637, "Umlauf {} ms · verloren {}/{} · Puffer {}"},
    {638, "UI-Ticks — p50 {} · p99 {} · max {} · langsamster Schritt {}"},
};

}  // namespace qorvat::text::translations::german
