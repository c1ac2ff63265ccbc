/*
 * Holds the Italian wording for joining, leaving, revoking and releasing devices, and for the
 * settings around them, as constant data without logic. Many texts explain the consequences of an
 * action, so their wording must stay in step with what that action does: 363 says that revoking
 * deletes nothing, while 391 says that wiping can't be undone on this device. Some sentences also
 * send the reader to another control by its label, as 365 does with “Cancella tutto” (367) and 391
 * with “Libera” (368). Texts 387 and 388 state how many actions are offered, four and one, and go
 * stale if that set changes.
 */
#pragma once
// Italian interface texts, keys 300 to 399.

#include "translations/frame.hpp"

namespace qorvat::text::translations::italian {

// Here the keys run from 300 to 399 without a gap, so index and key minus 300 agree; tables with
// gaps, such as the one for keys 200 to 299, don't share this, so it is no basis for a general
// lookup. In 348 the second {} follows the full stop directly: an empty value leaves a complete
// sentence, while added text has to bring its own leading space. “Libera” (350, 368) and “Revoca”
// (354, 362) each appear under two keys, so rewording one leaves the other as it was. Texts 375
// and 376 differ only in the leading ⚠, so edits to one usually belong in both.
inline constexpr Entry kEntries300[] = {
    {300, "Aspetto il nuovo dispositivo… dovrebbe star mostrando le sue parole"},
    {301, "{} dispositivi chiedono di entrare — scrivi le parole di quello che hai in mano"},
    {302, "'{}' non corrisponde a nessun dispositivo che chieda di entrare"},
    {303, "confronto con {}…"},
    {304, "confronto… ({} dispositivi)"},
    {305, "Le parole corrispondono — aggiunta…"},
    {306, "Completamento…"},
    {307, "Preparazione…"},
    {308,
     "Questo dispositivo non ha ancora la chiave della flotta — fallo da un altro dei tuoi "
     "dispositivi."},
    {309, "La chiave di questo dispositivo non è ancora pronta — riprova tra un momento."},
    {310, "{} è legato — è diventato verde?"},
    {311, "Aggiunta di {}…"},
    {312, "Dispositivo aggiunto √"},
    {313, "Errore: {}"},
    {314, "Aggiungi questo dispositivo da uno che è già tuo:"},
    {315, "Ingresso fallito: {}"},
    {316, "richiesta fallita: {}"},
    {317, "I tuoi dispositivi"},
    {318, "Tocca un nome per copiarne la chiave."},
    {319, "Signatures: fleet floor {} — {} of {} devices declared the full basket"},
    {320, "signs with {}"},
    {321, "locked out on the chain"},
    {322, "questo dispositivo"},
    {323, "ritirato — sempre tuo"},
    {324, "revocato"},
    {325, "in linea"},
    {326, "LAN"},
    {327, "WAN"},
    {328, "Diretto"},
    {329, "Inoltro"},
    {330, "verde LAN · blu Diretto · ambra WAN · grigio Inoltro"},
    {331, "non in linea"},
    {332, "in linea · {}"},
    {333, "{} · collegamento sicuro in attesa"},
    {334, "un dispositivo"},
    {335, "{} è qui vicino"},
    {336, "{} chiede di lasciare la tua flotta — approvalo in Impostazioni → Flotta."},
    {337, "{} ha lasciato la flotta."},
    {338, "Non è stato possibile pubblicare l’uscita — controlla la connessione e riprova."},
    {339,
     "Questo è l’ultimo dispositivo della tua identità — non può andarsene. Aggiungi prima un "
     "altro dispositivo, poi ritira questo."},
    {340, "Nessuna identità attestata da rimuovere."},
    {341, "Uscita richiesta — approvala da un altro dei tuoi dispositivi (Impostazioni → Flotta)."},
    {342, "Non è stato possibile preparare la richiesta di uscita — riprova."},
    {343, "{} è libero — ora può entrare in una nuova identità."},
    {344, "Non è stato possibile liberarlo — controlla la connessione e riprova."},
    {345, "{} ripristinato — può rientrare nella flotta alla prossima attestazione."},
    {346, "{} revocato — non può più agire in questa flotta."},
    {347, "Scrivi il tuo handle per confermare il ripristino di {}."},
    {348, "Scrivi il tuo handle per confermare la revoca di {}.{}"},
    {349, "{} copiato"},
    {350, "Libera"},
    {351, "Ponte"},
    {352, "Approva l’uscita"},
    {353, "Ripristina"},
    {354, "Revoca"},
    {355,
     "La cronologia dei tuoi messaggi vive solo su questo dispositivo — aggiungi un dispositivo "
     "per replicarla."},
    {356,
     "Solo un dispositivo può chiedere di andarsene — e il suo hardware resta tuo finché non lo "
     "liberi."},
    {357, "Aggiungi dispositivo"},
    {358, "Rinomina"},
    {359, "Blocca"},
    {360, "Uccidi"},
    {361,
     "Lascia cadere la tua identità e chiude qorvat all’istante, un tocco, nessuna conferma. "
     "Niente viene cancellato: riapri qorvat e scrivi il tuo handle per tornare."},
    {362, "Revoca"},
    {363,
     "Impedisce a questo dispositivo di agire come te: la tua flotta lo rifiuta, la chiave della "
     "flotta ruota via da lui, e si spegne — nemmeno cancellarlo e attestarlo di nuovo lo riporta "
     "indietro. Qui non si cancella niente, e resta nella catena della tua flotta. Ripristinalo "
     "da un altro dei tuoi dispositivi. Usalo per il cassetto, o quando l’hardware non è più "
     "nelle tue mani."},
    {364,
     "Serve un altro dei tuoi dispositivi. La revoca si annulla da un ALTRO dispositivo — un "
     "dispositivo revocato non può mai ripristinarsi da solo — quindi in una flotta di uno "
     "chiuderebbe la tua identità. Aggiungi un dispositivo e questo prende vita."},
    {365,
     "Serve un altro dei tuoi dispositivi. Lasciare la flotta richiede l’approvazione di un "
     "secondo dispositivo, e la tua identità deve vivere da qualche parte — così l’ultimo "
     "dispositivo non può disconnettersi da solo. Usa Cancella tutto per svuotare questo "
     "dispositivo, o aggiungi prima un dispositivo per passarlo ad altri."},
    {366,
     "Aggiungi prima un altro dispositivo — solo un altro dei tuoi dispositivi può ripristinare "
     "questo."},
    {367, "Cancella tutto"},
    {368, "Libera"},
    {369, "Sicurezza: forte   ·   Recupero: non configurato"},
    {370, "Carica all’avvio"},
    {371,
     "Avvia qorvat in background all’accesso e lo tiene attivo quando la finestra si chiude "
     "(visibile nell’elenco di avvio del tuo sistema). Insieme all’auto-attestazione qui sotto, "
     "un riavvio torna raggiungibile senza scrivere niente."},
    {372, "Ponte a prova di proiettile (linea di vita senza finestra)"},
    {373,
     "Tiene un qorvat senza finestra sempre attivo su questa macchina: i tuoi messaggi "
     "continuano ad arrivare e a replicarsi qui, la cronologia resta servita alla tua flotta e "
     "ai tuoi amici, e il ponte resta raggiungibile — una copia di riserva permanente della tua "
     "identità se un altro dispositivo va perso. Se l’app o l’intera sessione del desktop muore, "
     "torna in pochi secondi, riattestato senza scrivere niente (come la modalità automatica). "
     "Una finestra che apri prende sempre il suo posto senza scosse."},
    {374, "Non è stato possibile cambiare il servizio linea di vita: {}"},
    {375, "⚠ Auto-attestazione al riavvio (automatica)"},
    {376, "Auto-attestazione al riavvio (automatica)"},
    {377,
     "Riscrivi il tuo handle per ARMARE. Da lì in poi, questa macchina diventa te a ogni riavvio "
     "senza scrivere niente."},
    {378, "Riscrivi il tuo handle per disarmare:"},
    {379, "L’handle non corrisponde — riprova."},
    {380,
     "Da lì in poi, un riavvio riprende la tua identità senza scrivere niente — chiunque avvii "
     "questa macchina è te. Pensato per macchine che controlli fisicamente."},
    {381, "Auto-attestazione automatica ARMATA — questa macchina si riavvia come te"},
    {382, "Auto-attestazione automatica disarmata"},
    {383, "Non è stato possibile cambiare l’elemento di avvio: {}"},
    {384, "Custodi"},
    {385, "Fai da custode per altri"},
    {386,
     "Una casella sola, apposta: i custodi non sanno mai di chi è il recupero che tengono, e i "
     "proprietari non sanno mai quali amici tengono il loro. Nessuno può essere costretto a dare "
     "un nome che non ha mai avuto, e per accordarsi bisogna prima indovinare con chi."},
    {387, "Quattro azioni, in ordine di quanto distruggono. Il colore è l’avvertimento."},
    {388,
     "Niente è attestato su questo dispositivo, quindi c'è un'azione sola: cancella tutto. Il "
     "colore è l'avvertimento."},
    {389,
     "Cancella tutto ciò che qorvat tiene su questo dispositivo: il caveau sigillato, il legame "
     "dell'identità e il registro. Niente qui si può leggere senza il suo handle, quindi questa è "
     "l'uscita per un dispositivo che era di qualcun altro, o per un handle che nessuno scriverà "
     "più. Irreversibile qui; la cronologia dell'identità continua a vivere sui suoi altri "
     "dispositivi, e questo hardware resta elencato in quella flotta finché uno di quei "
     "dispositivi non lo rimuove. Dopo, scrivi un handle per ricominciare da capo."},
    {390,
     "Blocca questo dispositivo finché non riscrivi il tuo handle. Del tutto reversibile — non "
     "si cancella niente, per la tua flotta non cambia niente."},
    {391,
     "Distrugge la cassaforte e toglie l’attestazione a questo dispositivo — irreversibile qui; "
     "la tua identità e la tua cronologia continuano a vivere sui tuoi altri dispositivi. RESTA "
     "nella tua flotta e resta tuo: scrivi il tuo handle per farlo ripartire vuoto. Per passare "
     "l’hardware ad altri, usa Libera."},
    {392,
     "Disconnette, cancella e rimuove questo dispositivo dalla tua flotta, liberando l’hardware "
     "per chi lo avrà dopo — potrà farlo suo. Un altro dei tuoi dispositivi approva, e "
     "quell’approvazione chiude il passaggio. Il modo giusto di vendere o regalare un "
     "dispositivo."},
    {393, "Tema"},
    {394, "Cornice scura"},
    {395, "Cornice chiara"},
    {396, "Colori dei partecipanti (provvisorio → L≈50% percettivo)"},
    {397, "Zoom / dimensione del testo"},
    {398, "Calibrazione del colore (pannello Android)"},
    {399, "Notifiche"},
};

}  // namespace qorvat::text::translations::italian
