/*
 * Holds the Italian wording for profile fields, recordings, the bridge shell, the about pages and
 * storage repair notices, and builds one of its texts from shared pieces at compile time. The
 * maker's word comes from the English parts header and feeds both the joined sentence and entry
 * 603, so a change there reaches both without an edit here. That header is included by a path
 * relative to this directory, two levels up, so moving this file breaks the include. The joined
 * sentence has to be declared before the table, because entry 604 reads it while the table is
 * being initialised.
 */
#pragma once
// Italian interface texts, keys 500 to 627.

#include "../../ui_text_english_parts.hpp"
#include "translations/frame.hpp"

namespace qorvat::text::translations::italian {

// Joined once at compile time and kept as a named object at namespace scope, so its storage lasts
// for the whole program and the text taken from it by entry 604 has something lasting to refer to;
// a temporary built inside the table would not give that. The Italian pieces carry the spaces on
// both sides of the maker's word: “su ” ends in one and “ a” begins with one. The sentence stops
// right at “a”, with no space after it. Only the outer pieces are to be translated, since the
// middle one is shared with the English texts.
inline constexpr auto kLearnMore = english::join("scopri di più su ", english::kMakerWord, " a");

// Keys run from 505 to 638 with 584 to 594 absent, so 595 directly follows 583, at index 79. Line
// breaks are part of the wording: 599 and 600 open with \n so that the notice starts below earlier
// output, while 578 and 595 put it ahead of the output. In 620 the octal escapes \020 and \033 are
// the codes 16 and 27, a span of exactly twelve, one per duodecimal digit; they must survive
// editing as escapes, since the characters themselves are unprintable. Texts 628 and 629 list the
// same five counts in the same order, so reorder neither alone.
inline constexpr Entry kEntries500[] = {
    {505, "Nota facoltativa"},
    {506, "Aggiungi un campo personale"},
    {507, "Identità"},
    {508, "Il tuo handle È la tua identità — non devi impostare niente di tutto questo."},
    {509, "Cambia avatar…"},
    {510, "Trascina e rilascia un’immagine sulla finestra di Qorvat"},
    {511, "Profilo salvato √"},
    {512, "Nessuna modifica"},
    {513, "Quel campo esiste già"},
    {514, "Campo “{}” aggiunto"},
    {515, "Nome"},
    {516, "Recapiti"},
    {517, "Luogo"},
    {518, "Personale"},
    {519, "Lavoro"},
    {520, "Riservato"},
    {521,
     "spunta = condiviso con tutti gli amici\n"
     "eccezioni per amico sulla sua pagina"},
    {522, "Personalizzato"},
    {523, "Nome preferito"},
    {524, "Nome"},
    {525, "Secondo nome"},
    {526, "Cognome"},
    {527, "Soprannome"},
    {528, "Prefisso"},
    {529, "Suffisso"},
    {530, "Cognome da nubile"},
    {531, "Pronuncia"},
    {532, "Email"},
    {533, "Telefono"},
    {534, "Sito web"},
    {535, "Altra messaggistica"},
    {536, "Indirizzo"},
    {537, "Lat / lon"},
    {538, "Fuso orario"},
    {539, "Data di nascita"},
    {540, "Pronomi"},
    {541, "Genere"},
    {542, "Lingue"},
    {543, "Breve biografia"},
    {544, "Organizzazione"},
    {545, "Qualifica"},
    {546, "Documento d’identità / SSN"},
    {547, "Passaporto"},
    {548, "Patente di guida"},
    {549, "Codice fiscale"},
    {550, "Contatto d’emergenza"},
    {551, "▶︎ registrazione · {}{}"},
    {552, "■ in riproduzione · {}%"},
    {553, "{}{} · {}{}"},
    {554, "Apri"},
    {555, "‹ Indietro"},
    {556, "decodifica…"},
    {557, "{} · {} · perdita {} su {} · buffer {}"},
    {558, "troppo grande per leggerlo qui — salvato invece"},
    {559, "rilascia un file sulla conversazione per inviarlo"},
    {560, "ispezione fallita: {}"},
    {561, "riscrittura nella cassaforte…"},
    {562, "reinviato sulla catena"},
    {563, "rispinto tramite la flotta (nessuna catena su questo dispositivo)"},
    {564, "recupero dai tuoi dispositivi…"},
    {565, "impossibile riprodurre ora (c’è un’onda attiva?)"},
    {566, "conservo la registrazione…"},
    {567, "{} / {}"},
    {568, "Tutto"},
    {569, "onde"},
    {570, "testo"},
    {571, "salvato → {}"},
    {572, "salvataggio fallito — vedi il registro"},
    {573,
     "impossibile completare\n"
     "risponde con un’altra identità; rimuovilo e aggiungilo di nuovo"},
    {574, "un altro dispositivo"},
    {575, "al sicuro su {}\nsincronizzazione su questo dispositivo…"},
    {576, "messa in sicurezza su {}…"},
    {577,
     "al sicuro su un altro dei tuoi dispositivi\n"
     "sincronizzazione su questo…"},
    {578, "… ({} byte precedenti sull’host)\n{}"},
    {579, "(la shell del ponte non è partita: {})"},
    {580, "(nessun output, exit {})"},
    {581, "{}\n[exit {}]"},
    {582, "(la shell è morta: {} — sessione nuova al prossimo comando)"},
    {583, "(il file rilasciato non è potuto atterrare in {})"},
    {595, "…(output precedente scartato)\n{}"},
    {596, "Quel dispositivo non è ancora legato come fratello."},
    {597, "shell terminata"},
    {598,
     "…(stop ricevuto — qui non gira niente; se c’era un comando in corso, questo host si è "
     "riavviato e il suo flusso è andato perso)"},
    {599,
     "\n"
     "…(nessuna risposta a Stop — prompt liberato; il comando potrebbe girare ancora sull’host)"},
    {600,
     "\n"
     "…(flusso perso — l’host è andato offline a metà comando; potrebbe girare ancora lì. "
     "Riapri il ponte per una sessione nuova.)"},
    {601, "…(comando non consegnabile — l’host non l’ha mai confermato; prompt liberato)"},
    {602, "killswitch pronto"},
    {603, english::kMakerWord},
    {604, english::joined(kLearnMore)},
    {605,
     "Qorvat non ha account né password. Il tuo handle è la chiave: lo scrivi per dimostrare chi "
     "sei, e non viene mai salvato né mandato da nessuna parte.\n"
     "Non ci sono server di messaggi. I messaggi viaggiano tra i dispositivi di una "
     "conversazione e non atterrano da nessun’altra parte, così non esiste una terza copia di "
     "niente.\n"
     "È questo che rende vera la cancellazione. Quando due persone sono d’accordo nel cancellare "
     "una conversazione, sparisce come sparisce una conversazione a voce. Cancellare da soli si "
     "vede dall’altra parte, così l’accordo e il tradimento non si somigliano mai."},
    {606, "consenso"},
    {607,
     "Tutto in Qorvat è consensuale. Un’amicizia comincia con due firme e finisce con due. Un "
     "dispositivo entra nella tua flotta solo quando entrambe le parti approvano.\n"
     "Non ci sono espulsioni, rimozioni né amministratori. Niente succede alla tua identità "
     "senza che la tua chiave lo firmi."},
    {608, "TOKEN"},
    {609,
     "TOKEN è il recupero tramite persone di cui ti fidi. Perdi tutti i dispositivi e i custodi "
     "che hai scelto possono riportarti indietro.\n"
     "Nessun custode sa mai di chi è il recupero che tiene, e nessun proprietario sa quali amici "
     "tengono il suo. Un nome che nessuno ha non si può pretendere da nessuno, e custodi che non "
     "riescono a trovarsi fanno molta più fatica ad accordarsi."},
    {610, "onda + raggio"},
    {611,
     "Un’onda è voce. Un raggio è luce — video, in arrivo. Qorvat non ha chiamate. Una chiamata "
     "affida la tua voce a un terzo che la trasporta, e tutti fingono che nessuno l’abbia tenuta "
     "— ma oggi i dati sono il supporto di archiviazione, quindi ogni chiamata digitale È "
     "registrata, solo non da te. Un’onda non ha operatore, account né azienda in mezzo: la tua "
     "voce viaggia tra i tuoi dispositivi e non atterra da nessun’altra parte.\n"
     "Ogni onda e ogni raggio è registrato onestamente: quando finisce, la registrazione è TUA da "
     "tenere, cancellare o inoltrare, come qualsiasi messaggio o email — ti sei fidato della "
     "persona a cui hai mandato l’onda. Una registrazione che non ha mai toccato un Google o un "
     "Meta è una cosa diversa da una che vive sui loro server."},
    {612, "Versione {}"},
    {613, "Orologio {} fuori dal vero (±{})"},
    {614, "Orologio — non ancora controllato"},
    {615, "{} punto {}"},
    {616, "duodecimale"},
    {617,
     "nessuno può stabilire se la chiave esiste,\n"
     "dove vive, o se è tutto uno scherzo\n"
     "non si estorce una risposta\n"
     "quando la risposta onesta non ha soluzione\n"
     "il custode perfetto è chi non si può portare\n"
     "a capire di che cosa è custode\n"
     "~ anonimo"},
    {618, "perché duodecimale"},
    {619, "Cos'è la base dieci"},
    {620,
     "I dieci simboli vanno da 0 a 9. Non da 1 a 10: il dieci non è una cifra, sono due, un uno "
     "e uno zero, e lo zero è la cifra che ci si dimentica di contare. Ci sono dieci simboli, "
     "quindi al dieci si riporta: nove, poi uno-zero.\n"
     "È un sistema posizionale: il valore di una cifra dipende da dove sta, e ogni posizione vale "
     "dieci volte quella alla sua destra. 305 sono tre centinaia, nessuna decina e cinque unità, "
     "e lo zero fa un lavoro vero, tiene aperto il posto delle decine. Dieci è la base perché due "
     "mani hanno dieci dita.\n"
     "Si chiamano cifre arabe, ma sono nate in India. L'idea che ha completato il sistema, un "
     "simbolo per il niente che tiene un posto, l'ha scritta Brahmagupta nel 628 come un numero "
     "con le sue regole; Fibonacci l'ha portata in Europa nel 1202. Lo zero è più giovane "
     "dell'alfabeto.\n"
     "Nel dieci non c'è niente di fisso. La base due fa girare ogni computer, la base sedici è "
     "come lo leggono i programmatori, e la base sessanta è il motivo per cui un'ora ha sessanta "
     "minuti. In duodecimale qorvat scrive le sue dodici cifre da \020 a \033."},
    {621,
     "Qorvat conta in duodecimale, in base dodici. Il dodici si divide esattamente in metà, "
     "terzi, quarti e sesti, così le parti che si usano davvero vengono con una cifra sola: una "
     "metà è ·Lun, un terzo ·Tera, un quarto ·Ter. Nelle cifre arabe un terzo si ripete per "
     "sempre.\n"
     "Le pillole qui sopra passano ogni numero di qorvat tra arabo, esadecimale e duodecimale. "
     "Non si rompe niente, qualunque cosa tu scelga."},
    {622, "Lingua"},
    {623, "Impostazioni"},
    {624, "‹ Indietro"},
    {625, "Duodecimale"},
    {626, "Esadecimale"},
    {627, "Arabo"},
    {628, "file principale riparato dallo specchio · radici {}, spine {}, nodi dell’indice {}, foglie di valore {}, solchi {}"},
    {629, "file specchio riparato dal principale · radici {}, spine {}, nodi dell’indice {}, foglie di valore {}, solchi {}"},
    {630, "ricostruzione del file principale dallo specchio · {} di {} blocchi copiati"},
    {631, "ricostruzione del file specchio dal principale · {} di {} blocchi copiati"},
    {632, "il file principale ha ceduto — il file specchio serve da solo; la prossima apertura che può scrivere il principale lo ricostruisce"},
    {633, "il file specchio è stato scartato — il principale serve da solo; la prossima apertura ricostruisce lo specchio"},
    {634, "un conteggio che cresce da un’apertura all’altra vuol dire che quel file continua a guastarsi"},
    {635, "Non inviato — nessuna connessione attiva per ora. Il tuo testo resta nella casella."},
    {636, "⚠ non puoi ancora rispondere — riconnessione con {}"},
    {637, "andata e ritorno {} ms · persi {}/{} · buffer {}"},
    {638, "tick dell’interfaccia — p50 {} · p99 {} · max {} · passo più lento {}"},
};

}  // namespace qorvat::text::translations::italian
