/*
 * Supplies German rows for message states, ages and sizes, the long lessons on measuring by
 * doublings, and the labels of a conversation. Each row pairs a key with its text, and german.cpp
 * passes the whole array first to the compile-time check and then to the merge into the dense
 * table. Many lessons come as a short heading followed by its body under the next key, as with 113
 * and 114 or 119 and 120, so the two should be edited together. Nothing here runs or changes; the
 * rows are constants.
 */
#pragma once
// German interface texts, keys 100 to 199.

#include "translations/frame.hpp"

namespace qorvat::text::translations::german {

// The lessons contain numbers that must survive rewording. In 111 a byte is Ter because 8 bits are
// 3 doublings of one. In 162 a minute is 3C, 3 × 16 + 12 = 60 seconds, an hour is E10, 14 × 256 +
// 16 = 3600, and a megabyte is 800000, 8 × 1048576 bits. In 122 one, three and seven vouching
// people read as 1, 2 and 3 doublings, since n people give log2(n + 1). Adjacent literals join
// with nothing between them, so each piece keeps its closing space; rows such as 185 open with one
// because they continue a line.
inline constexpr Entry kEntries100[] = {
    {100,
     "Nachricht NICHT gespeichert — der Speicher hat das Schreiben verweigert; sie bleibt "
     "gedimmt, bis ein erneutes Senden sie ablegt"},
    {101, "Anhänge sind auf {} MB begrenzt"},
    {102, "vor {}d"},
    {103, "vor {}h"},
    {104, "vor {}m"},
    {105, "vor {}s"},
    {106, "vor {}"},
    {107, "wie lange her"},
    {108,
     "Ein Alter zählt Verdopplungen einer Schwingung der Wasserstofflinie, des eigenen Takts der "
     "Uhr. Jede Zeile liegt doppelt so weit zurück wie die darüber, und die ganze Zeit passt in "
     "zwei Ziffern. Eine Sekunde ist ein Wegpunkt auf dieser Leiter, nicht ihre Einheit; die "
     "vordere Ziffer nennt den Bereich — Zilor ist unter einer Minute, Ter bis zu ein paar "
     "Tagen, Tera Tage bis Jahrzehnte."},
    {110, "Größe"},
    {111,
     "Eine Größe zählt Verdopplungen eines einzelnen Bits: Ein Byte ist Ter, und alle zehn "
     "Schritte kommt das Tausendfache. Eine einzige Zahl, ohne Einheit."},
    {113, "eine Zahl für wie viel"},
    {114,
     "Alles Gemessene — eine Größe, ein Alter, eine Rate, eine Länge, eine Zahl von Menschen — "
     "erscheint als eine Zahl: wie oft sich seine Einheit verdoppelt hat. Eine Einheit liest "
     "sich Zil, zwei Zila, vier Zilor, acht Ter, ein Dutzend Verdopplungen Zila Zil. Kein "
     "Einheitenwort, denn die Ziffern sagen, auf welcher Skala sie stehen, und die Skala sagt, "
     "was eins ist.\n"
     "Halbieren und Verdoppeln ist der einzige Schritt, den Menschen spüren; eine Zahl von "
     "Verdopplungen ist also die Skala, auf der man ohnehin lebt. Vom Flüstern zum Triebwerk, "
     "vom Pixel zum Plakat, von der Sekunde zum Alter des Universums: je zwei Ziffern. Ein "
     "Logarithmus ist nur das — Verdopplungen zählen statt Dinge.\n"
     "Die Anzeige ist die Untergrenze, so wie jemand mit einem Meter neunundsiebzig nicht einen "
     "Meter achtzig sagt. Zil heißt mindestens eine Einheit und weniger als zwei; Ter mindestens "
     "acht und weniger als sechzehn. Nichts hat keine Verdopplungszahl: Ein Alter von nichts "
     "liest sich jetzt, eine Größe von nichts leer, in Worten.\n"
     "Zwei Formen, nur zwei. Wie viel ist diese Skala. Wie viel VON EINEM GANZEN ist ein Komma "
     "mit den Ziffern danach: ·Lun ist eine Hälfte, und der erhöhte Punkt sagt es dir. Zahlen, "
     "die benennen statt messen — eine Version, eine Ära, der Tag im Monat — sind keins von "
     "beiden und bleiben schlichte Ziffern."},
    {115, "was eins ist"},
    {116,
     "Jede Skala zählt Verdopplungen einer physikalischen Größe, und alle kommen von einem "
     "einzigen Atom: Wasserstoff-1, ein Proton und ein Elektron, das Häufigste im Universum. "
     "Seine Hyperfeinlinie ist qorvats Uhr.\n"
     "Die Zeit zählt ihre Schwingungen, und eine Sekunde hat davon mehr als eine Milliarde — "
     "eine Anzahl, die sich darum wie alles hier als Verdopplungszahl liest. Die Länge zählt "
     "ihre Wellenlänge, die Strecke, die Licht in einer Schwingung zurücklegt, etwa zwei Hände. "
     "Die Rundreise einer Verbindung ist eine Zeit wie jede andere. Die Größe zählt Bits, die "
     "einzige Einheit, die nicht vom Atom stammt: Information ist eine Sache für sich.\n"
     "Jede Einheit sitzt auf dem Atom selbst, nirgends verschoben. Jede Skala mit Vorzeichen "
     "trägt ihren Pfeil: ↑ für Verdopplungen über der Einheit, ↓ für Halbierungen darunter; auf "
     "der Längenskala ist ein Mensch ↑Ter und eine Münze ↓Tera. Ein Alter oder eine Größe hat "
     "nichts unter eins und trägt darum keinen Pfeil."},
    {117, "Noten, keine Punktzahl"},
    {118,
     "Eine Punktzahl ist eine einzige Zahl, die steigt, und wer die meisten hat, gewinnt. Das "
     "hier ist das nicht, und es kann auch nicht still dazu werden.\n"
     "Was du hältst, ist eine Menge von Noten. Jede gilt einer einzigen Aussage, gegeben von "
     "einer einzigen Person, die zugestimmt hat, sie zu geben, und sie bleibt an beiden hängen. "
     "Nichts wird ausgegeben, nichts übertragen, und niemandem gehören deine Noten außer denen, "
     "die sie gegeben haben."},
    {119, "was eine Note ist"},
    {120,
     "Eine Note ist eine Verdopplungszahl: wie oft das Lob den Tadel überwiegt, von den "
     "Menschen, die ihn gaben. ↑Zil ist ausgeglichen oder noch nichts. ↑Zila ist zwei zu eins, "
     "↑Zilor vier zu eins, ↑Ter acht zu eins. Der Pfeil steht immer da: ↓Zila heißt, der Tadel "
     "überwiegt das Lob zwei zu eins. Menge kauft keine Verdopplung; das können nur mehr "
     "Menschen.\n"
     "Sie gilt einer Sache, und das ist gewollt. Dieselbe Ingenieurin kann bei einer "
     "Protokollfrage hoch und beim Soufflé niedrig stehen, der Koch umgekehrt, und jede dieser "
     "Noten stimmt. Eine Note, die einen ganzen Menschen abdecken wollte, wäre über nichts wahr."},
    {121, "wie sich eine Note füllt"},
    {122,
     "Eine makellose Note ist ihr eigener Beleg: eine Person, die bürgt, liest sich ↑Zila, drei "
     "↑Zilor, sieben ↑Ter, ein Gros ↑Luna·Zilor. Jede Verdopplung der Menschen dahinter zählt "
     "eins dazu. Der Abstand zur Perfektion ist dieselbe Zahl mit dem Pfeil nach unten — der "
     "Kehrwert —, und so liegt die Perfektion über dem Ende der Skala, wie das Licht auf der "
     "Geschwindigkeitsskala, und niemand kommt hin. Eine Note wird nie fertig, und die letzte "
     "Verdopplung kostet so viele Menschen wie alle davor.\n"
     "Ein Tadel halbiert die Chancen; der erste kostet eine Verdopplung, wer du auch bist. Der "
     "zweite kostet ·Luna, der dritte ·Ter, dann ·Zilor, ·Zila, dann nichts Sichtbares mehr: "
     "dieselbe Regel wie beim Addieren von Größen, rückwärts. Darum ist ein Tadel ein Kratzer "
     "auf einer Note mit einer Menge dahinter und die Hälfte des Ansehens einer Note mit vier "
     "Menschen dahinter.\n"
     "Neben jeder Note steht, was hinter ihr steht: die Verdopplungszahl aller, die sich "
     "geäußert haben, dafür oder dagegen. Beide stimmen nur überein, wenn die Bilanz makellos "
     "ist; ↑Zila·Ter neben Zilor·Luna sagt ohne ein Wort einen Tadel bei vier Bewertungen. Die "
     "Zeilen unten sind zwei Restaurants, eines mit zwanzigtausend Menschen dahinter, eines mit "
     "vier."},
    {124, "warum es keine Summe gibt"},
    {125,
     "Die Noten ergeben keine Summe, denn sie messen nicht dasselbe. Gute Noten für "
     "Protokollarbeit und schlechte fürs Kochen mitteln sich nicht zu einem Menschen — der "
     "Durchschnitt wäre über beide Hälften gelogen.\n"
     "Darum gibt es keine Summe, keinen Rang und keine Bestenliste. Es gibt eine Menge, und die "
     "Menge ist der Ruf. Alles, was sie zu einer Zahl zusammenpresste, wäre wieder eine "
     "Punktzahl, wie immer man es nennt."},
    {126, "was dahinter steht"},
    {127,
     "Was hinter einer Note steht, wird in Verdopplungen verschiedener Menschen gezählt, über "
     "welche Dauer.\n"
     "Verschieden ist der Teil, den Menge nicht kaufen kann. Ein Mensch ist ein Beleg, wie viele "
     "Nachrichten er auch schickt; Breite braucht andere Menschen, und andere Menschen müssen "
     "zustimmen. Dauer lässt sich gar nicht beschleunigen. Du kannst an einem Tag tausend "
     "Nachrichten schicken; du kannst nicht an einem Tag zwei Dutzend Menschen seit fünf Jahren "
     "kennen."},
    {128, "Länge"},
    {129,
     "Eine Länge zählt Verdopplungen der Wellenlänge der Wasserstofflinie, der Strecke, die "
     "Licht in einer Orven-Schwingung zurücklegt. Darüber sind es Verdopplungen, darunter "
     "Halbierungen, und ein Minuszeichen markiert sie."},
    {131, "Längen sind die Zahl der Millimeter in Hex, linear."},
    {132, "jetzt"},
    {133, "leer"},
    {159,
     "Alles Gemessene auf dieser Basis ist eine Zahl: wie oft sich seine Einheit verdoppelt hat, "
     "in duodezimalen Ziffern geschrieben. Was folgt, ist die ganze Lektion, von den zwölf "
     "Ziffern bis zu den Sternen."},
    {160, "Ziffern"},
    {161, "hexadezimal"},
    {162,
     "Das hier ist für Programmiererinnen. Jede Zahl ist, was die Maschine hält: Alter sind die "
     "schlichte Zahl der Sekunden, Größen die schlichte Zahl der Bits, beide zur Basis sechzehn "
     "ohne Skalierung — eine Minute ist 3C, eine Stunde E10, ein Megabyte 800000."},
    {163, "Alter sind die Zahl der Sekunden in Hex, linear."},
    {165, "Größen sind die Zahl der Bits in Hex, linear."},
    {167, "letzte Welle — Verbindung {} · Verlust {} von {} · Puffer {}"},
    {168, "in dieser Sitzung noch keine Welle"},
    {169, "Gespräch"},
    {170, "‹ Kontakte"},
    {171, "Name von jemand Neuem übernommen — das sind NICHT sie"},
    {172, "Identität beendet — Gespräch eingefroren"},
    {173, "CLUTCH: {}"},
    {175, "gesichert"},
    {176, "☎ {} sendet eine Welle"},
    {177, "☎ in einer Welle — {}"},
    {178, "☎ diese Aufnahme behalten?"},
    {179, " ⚠ kein direkter Weg"},
    {180, "gesendet · {} · {}"},
    {181, "empfangen · {}"},
    {182, "zugestellt"},
    {183, "verteilt"},
    {184, "sendet"},
    {185, " · wiederhergestellt"},
    {186, " · bearbeitet"},
    {187, "vorher · {}: {}"},
    {188, " · Blob zugestellt"},
    {189, " · Blob wird gesendet"},
    {190, " · Blob noch nicht hier"},
    {192, " · sie {}"},
    {193, " · du {}"},
    {194, "antworten"},
    {195, "bearbeiten"},
    {196, "kopieren"},
    {197, "Diesen Link öffnen?"},
    {198, "Öffnen"},
    {199, "⚠ Adresse enthält Nicht-ASCII-Zeichen"},
};

}  // namespace qorvat::text::translations::german
