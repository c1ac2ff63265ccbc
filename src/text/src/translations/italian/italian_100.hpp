/*
 * Supplies fixed Italian wording as a compile-time table that pairs a numeric key with a text;
 * nothing in it runs. Long explanations sit beside short status labels, and the explanations lean
 * on one another: text 114 names the first scale steps (Zil one, Zila two, Zilor four, Ter eight),
 * and 120 and 122 reuse those names for votes. In 122 one supporter reads ↑Zila, three ↑Zilor and
 * seven ↑Ter, which fits a ratio of supporters plus one: 2, 4 and 8 to one. A change to a step
 * name has to be carried through each of these texts.
 */
#pragma once
// Italian interface texts, keys 100 to 199.

#include "translations/frame.hpp"

namespace qorvat::text::translations::italian {

// Keys rise but leave gaps (109, 112, 123, 130, 134 to 158 and a few later ones), so position is
// not key minus 100: key 110 sits at index 9. Adjacent literals are glued together with nothing
// between them, so each continued piece must end in its own space or \n or two words fuse. Texts
// such as 185 and 188 start with " · " because they read as tails of a longer line. The figures in
// 162 are exact: 60 seconds is 3C, 3600 is E10, and 1048576 bytes times 8 bits is 800000 in base
// sixteen.
inline constexpr Entry kEntries100[] = {
    {100,
     "messaggio NON salvato — l’archiviazione ha rifiutato la scrittura; resta attenuato finché "
     "un nuovo invio non lo salva"},
    {101, "il limite per gli allegati è {} MB"},
    {102, "{}g fa"},
    {103, "{}h fa"},
    {104, "{}m fa"},
    {105, "{}s fa"},
    {106, "{} fa"},
    {107, "quanto tempo fa"},
    {108,
     "Un’età conta i raddoppi di un’oscillazione della riga dell’idrogeno, il battito stesso "
     "dell’orologio. Ogni riga è due volte più lontana nel passato di quella sopra, e tutto il "
     "tempo sta in due cifre. Un secondo è una tappa su questa scala, non la sua unità."},
    {110, "dimensione"},
    {111,
     "Una dimensione conta i raddoppi di un solo bit, così un byte sta al posto tre e ogni dieci "
     "passi le volte sono mille. Un solo numero, senza unità."},
    {113, "un numero per quanto"},
    {114,
     "Tutto ciò che si misura — una dimensione, un’età, una velocità, una lunghezza, un numero "
     "di persone — si mostra come un solo numero: quante volte la sua unità è raddoppiata. "
     "Un’unità si legge Zil, due Zila, quattro Zilor, otto Ter. Nessuna parola di unità: le "
     "cifre dicono su quale scala stanno.\n"
     "Raddoppiare e dimezzare è l’unico passo che le persone sentono, quindi contare i raddoppi "
     "è la scala su cui si vive già. Un logaritmo è solo questo — contare raddoppi invece di "
     "contare cose.\n"
     "La lettura è il pavimento: Zil vuol dire almeno un’unità e meno di due; Ter almeno otto e "
     "meno di sedici. Il niente non ha raddoppi, e si legge a parole.\n"
     "Due forme, e solo due. Quanto è questa scala. Quanto DI UN TUTTO è un punto e le cifre che "
     "lo seguono: .Lun è una metà. I numeri che nominano invece di misurare — una versione, "
     "un’era, il giorno del mese — restano cifre semplici."},
    {115, "che cos’è uno"},
    {116,
     "Ogni scala conta i raddoppi di una sola cosa fisica, e tutte vengono da un solo atomo: "
     "l’idrogeno 1, un protone e un elettrone, la cosa più comune dell’universo. La sua riga "
     "iperfine è l’orologio di qorvat.\n"
     "Il tempo si misura in secondi orven, e ogni secondo è un conto di oscillazioni della riga. "
     "La lunghezza conta la sua lunghezza d’onda, la strada che la luce fa in un’oscillazione "
     "orven, circa due mani. La dimensione conta i bit, l’unica unità che non viene dall’atomo: "
     "l’informazione è una cosa a sé.\n"
     "Ogni unità sta sull’atomo stesso, senza spostamenti. Ogni scala con segno porta la sua "
     "freccia: ↑ per i raddoppi sopra l’unità, ↓ per le metà sotto. Un’età o una dimensione non "
     "ha niente sotto l’uno, e non porta freccia."},
    {117, "voti, non un punteggio"},
    {118,
     "Un punteggio è un solo numero che sale, e vince chi ne ha di più. Questo non lo è, e non "
     "può diventarlo di nascosto.\n"
     "Quello che hai è un insieme di voti. Ognuno riguarda una sola affermazione, dato da una "
     "sola persona che ha accettato di darlo, e resta legato a entrambe. Niente si spende, niente "
     "si trasferisce, e nessuno possiede i tuoi voti tranne chi li ha dati."},
    {119, "che cos’è un voto"},
    {120,
     "Un voto è un conto di raddoppi: quante volte le lodi superano le critiche, da parte di chi "
     "le ha date. ↑Zil è pari, o ancora niente. ↑Zila è due a uno, ↑Zilor quattro a uno, ↑Ter "
     "otto a uno. La freccia c’è sempre: ↓Zila sono critiche che superano le lodi due a uno. Il "
     "volume non compra un raddoppio; solo altre persone possono.\n"
     "Riguarda una cosa sola, ed è voluto. La stessa ingegnera può avere un voto alto su una "
     "questione di protocolli e basso sul soufflé, e il cuoco al contrario, e ognuno di quei voti "
     "è giusto. Un voto che volesse coprire una persona intera non sarebbe vero di niente."},
    {121, "come si riempie un voto"},
    {122,
     "Un voto senza macchia è la sua stessa prova: una persona che garantisce si legge ↑Zila, "
     "tre ↑Zilor, sette ↑Ter. Ogni raddoppio delle persone dietro aggiunge uno. La perfezione è "
     "oltre la cima della scala, e nessuno ci arriva: l’ultimo raddoppio costa tante persone "
     "quante tutti i precedenti.\n"
     "Una critica dimezza le probabilità, così la prima costa un raddoppio chiunque tu sia; le "
     "successive costano sempre meno. Per questo una critica è un graffio su un voto con una "
     "folla dietro, e metà del credito di uno con quattro persone dietro.\n"
     "È accanto a ogni voto quello che ha dietro: il conto di raddoppi di tutti quelli che si "
     "sono espressi, a favore o contro. Le righe sotto sono due ristoranti, uno con una folla di "
     "ventimila persone dietro e uno con quattro."},
    {124, "perché non c’è un totale"},
    {125,
     "I voti non si sommano, perché non misurano la stessa cosa. Voti alti per il lavoro sui "
     "protocolli e bassi in cucina non fanno la media di una persona — la media mentirebbe su "
     "entrambe le metà.\n"
     "Quindi niente totale, niente grado e niente classifica. C’è un insieme, e l’insieme è la "
     "reputazione. Qualsiasi cosa lo riducesse a un numero solo tornerebbe a essere un "
     "punteggio, comunque lo si chiami."},
    {126, "cosa c’è dietro"},
    {127,
     "Quello che c’è dietro un voto si conta in raddoppi di persone distinte, nell’arco di "
     "quanto tempo.\n"
     "Distinte è la parte che il volume non può comprare. Una persona è una prova sola, per "
     "quanti messaggi mandi; l’ampiezza richiede altre persone, e le altre persone devono essere "
     "d’accordo. La durata non si può affrettare. Puoi mandare mille messaggi in un giorno; non "
     "puoi aver conosciuto due dozzine di persone per cinque anni in un giorno."},
    {128, "lunghezza"},
    {129,
     "Una lunghezza conta i raddoppi dell’oscillazione orven: la strada che la luce fa in "
     "un’oscillazione della riga dell’idrogeno. La freccia dice da che parte: ↑ raddoppi sopra, "
     "↓ metà sotto."},
    {131, "Le lunghezze sono il conto dei millimetri in esadecimale, lineare."},
    {132, "adesso"},
    {133, "vuoto"},
    {159,
     "Ogni cosa misurata in questa base è un numero: quante volte la sua unità è raddoppiata, "
     "scritto in cifre duodecimali. Quello che segue è la lezione intera, dalle dodici cifre alle "
     "stelle."},
    {160, "le cifre"},
    {161, "esadecimale"},
    {162,
     "Questo è per chi programma. Ogni numero è ciò che la macchina tiene: le età sono il conto "
     "semplice dei secondi, le dimensioni il conto semplice dei bit, entrambi in base sedici senza "
     "scala — un minuto è 3C, un’ora E10, un megabyte 800000."},
    {163, "Le età sono il conto dei secondi in esadecimale, lineare."},
    {165, "Le dimensioni sono il conto dei bit in esadecimale, lineare."},
    {167, "ultima onda — collegamento {} · perdita {} su {} · buffer {}"},
    {168, "ancora nessuna onda in questa sessione"},
    {169, "Conversazione"},
    {170, "‹ Contatti"},
    {171, "nome ripreso da qualcun altro — NON è questa persona"},
    {172, "identità chiusa — conversazione congelata"},
    {173, "CLUTCH: {}"},
    {175, "al sicuro"},
    {176, "☎ {} ti manda un’onda"},
    {177, "☎ in un’onda — {}"},
    {178, "☎ conservare questa registrazione?"},
    {179, " ⚠ nessuna via diretta"},
    {180, "inviato · {} · {}"},
    {181, "ricevuto · {}"},
    {182, "consegnato"},
    {183, "replicato"},
    {184, "invio"},
    {185, " · recuperato"},
    {186, " · modificato"},
    {187, "prima · {}: {}"},
    {188, " · blob consegnato"},
    {189, " · blob in invio"},
    {190, " · blob non ancora qui"},
    {192, " · {} da loro"},
    {193, " · {} da te"},
    {194, "rispondi"},
    {195, "modifica"},
    {196, "copia"},
    {197, "Aprire questo link?"},
    {198, "Apri"},
    {199, "⚠ l’indirizzo contiene caratteri non ASCII"},
};

}  // namespace qorvat::text::translations::italian
