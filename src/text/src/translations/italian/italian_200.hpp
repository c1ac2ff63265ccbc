/*
 * Holds the Italian wording for device approval and release, conversation details, atoms and
 * molecules, and adding a device, as constant pairs of key and text. Several sentences quote the
 * label of a control, which ties entries together: 272 and 276 tell the reader to tap “Lega”, the
 * wording of 284, and 280 points to “Nuovo atomo”, the wording of 252. Nothing in the code
 * enforces that link, so a renamed label leaves the instructions naming a control the reader can't
 * find. Texts 207 and 208 quote “Libera” in the same way, and that label is worded in the table
 * for keys 300 to 399.
 */
#pragma once
// Italian interface texts, keys 200 to 299.

#include "translations/frame.hpp"

namespace qorvat::text::translations::italian {

// The key identifies a text, not its wording: 260 and 266 both read “In attesa…” yet stay separate
// entries, so one can be reworded without touching the other. Keys 218, 241, 242 and 262 have no
// entry, which puts key 243 at index 40, not 43. The {} marks carry no number or name, so their
// count and order are the only link to the values: 239 has four, the last two being sent and then
// received. Swapping those two words would still compile but would label the counts the wrong way
// round. In 217 the paired {}{} have no space between them.
inline constexpr Entry kEntries200[] = {
    {200, "Parole di approvazione: {}"},
    {201,
     "In attesa dell’approvazione di un altro dei tuoi dispositivi (Impostazioni → Flotta). Ti "
     "chiederà le parole qui sopra."},
    {202, "vuole andarsene — passa a un NUOVO PROPRIETARIO (approvare libera anche l’hardware)"},
    {203, "vuole andarsene — tieni tu l’hardware (il marchio resta tuo)"},
    {204, "Scrivi le parole mostrate sul dispositivo che se ne va:"},
    {205, "Queste parole non corrispondono allo schermo del dispositivo che se ne va."},
    {206, "{} è svincolato e l’hardware è libero — pronto per il suo nuovo proprietario."},
    {207,
     "{} è svincolato, ma la liberazione non si è pubblicata — usa Libera sulla sua riga di "
     "dispositivo ritirato per riprovare."},
    {208,
     "Questo hardware porta ancora il marchio del proprietario precedente. Può liberarlo dalla "
     "sua pagina Flotta (Libera), o disconnettendolo come “nuovo proprietario”."},
    {209, "copiato"},
    {210, "reinvia"},
    {211, "recupera"},
    {212, "salva"},
    {213, "esporta"},
    {214, "esportazione dell'onda…"},
    {215, "scarta"},
    {216, "in piccionaia"},
    {217, "{}{} · {}{}"},
    {219, "▶︎ riproduci"},
    {220, "elimina"},
    {221, "eliminazione…"},
    {222, "ferma"},
    {223, "la tua conversazione di note per te"},
    {224, "nome: non ancora condiviso"},
    {225, "nome: “{}” (il nome che pubblica)"},
    {226, "avatar: non ancora condiviso"},
    {227, "avatar: condiviso con te"},
    {228, "nessuna cerimonia, nessuna catena — le righe viaggiano con la chiave della tua flotta"},
    {229, "⚠ questo nome è stato ripreso da qualcun altro — mostra uno sconosciuto"},
    {230, "identità chiusa dal suo proprietario"},
    {231, "identità non ancora piegata (il primo contatto si sta ancora assestando)"},
    {232, "Cosa condivide con te"},
    {233, "cronologia: completa su questo dispositivo"},
    {234, "cronologia: ancora in sincronizzazione"},
    {235, "cronologia: ferma (nessun passaggio in questa sessione)"},
    {236, "nessuna catena — consegnato per definizione"},
    {237, "catena intrecciata — al sicuro da un capo all’altro"},
    {238, "sempre raggiungibile (sei tu)"},
    {239, "{} {} · {} inviati · {} ricevuti"},
    {240, "queste righe dovrebbero coincidere su ognuno dei tuoi dispositivi"},
    {243, "un dispositivo della flotta se ne va su sua richiesta — vedi Impostazioni → Flotta"},
    {244, "Caccia"},
    {245, "Lega in una molecola"},
    {246, "Amici"},
    {247, "Atomi"},
    {248, "Molecole"},
    {249, "atomo"},
    {250, "Crea una molecola!"},
    {251, "Scegli chi legare. Appena si lega, quest’atomo è una molecola."},
    {252, "Nuovo atomo"},
    {253, "Titolo dell'atomo"},
    {254, "Trovato"},
    {255, "I nuovi vedono tutto"},
    {256, "I nuovi vedono da quando si legano"},
    {257, "legame in corso…"},
    {258, "aggiornamento…"},
    {259, "te ne sei andato"},
    {260, "In attesa…"},
    {261, "I messaggi di molecola arrivano nella prossima build"},
    {263, "Membri"},
    {264, "legato"},
    {265, "uscito"},
    {266, "In attesa…"},
    {267, "tu"},
    {268, "era {}"},
    {269, "Silenzia"},
    {270, "Esci"},
    {271,
     "Uscire pubblica la tua uscita firmata; gli altri creano una chiave nuova che non avrai. La "
     "tua copia della cronologia resta leggibile qui."},
    {272,
     "Chi scegli riceve una proposta di legame nella vostra conversazione; si lega toccando "
     "Lega."},
    {273, "Tutti quelli che conosci sono già legati qui."},
    {274, "Hai lasciato questa molecola."},
    {275, "Atomi e molecole"},
    {276,
     "Puoi sempre creare solo un atomo: una conversazione con dentro te soltanto, con un nome o "
     "senza. Le tue note sono uno. La maggior parte dei tuoi può restare così.\n"
     "Legare una seconda persona lo rende una molecola. È la stessa cosa con un altro conto, "
     "come l'idrogeno diventa H₂. Nessuno la possiede: chi l'ha fondata è solo il suo primo "
     "atomo.\n"
     "Ci si lega tramite qualcuno che c'è già. Un membro ti propone un legame nella "
     "conversazione che avete già, e ti leghi toccando Lega. Nessuno può legarti a niente.\n"
     "Chi è legato può portare dentro chiunque conosca. Nessuno può togliere qualcuno se non se "
     "stesso. Se qualcuno non è gradito, gli altri fondano un atomo nuovo e si legano a quello.\n"
     "Il titolo è un'etichetta che tutti condividono e chiunque può cambiare. La vera identità è "
     "un numero casuale creato alla fondazione, così un titolo non può mai essere occupato, "
     "venduto o rubato.\n"
     "Ogni messaggio è cifrato una volta e mandato a ogni membro. Uscire pubblica la tua uscita "
     "firmata; gli altri creano una chiave nuova che non avrai, e la tua copia della cronologia "
     "resta leggibile per te. Una molecola esiste finché qualcuno ci sta dentro.\n"
     "La cronologia di prima del tuo legame non è condivisa, a meno che l'atomo non sia stato "
     "fondato così."},
    {277, "Atomi che fondi"},
    {278, "Cosa possono vedere i nuovi, fissato quando un atomo viene fondato."},
    {279, "I tuoi atomi e molecole"},
    {280, "Ancora nessun atomo. Tocca Nuovo atomo nella schermata dei contatti."},
    {281, "{} ti propone un legame in {} · {}"},
    {282, "legato in {}"},
    {283, "proposta di legame scaduta"},
    {284, "Lega"},
    {285, "hai proposto a {} un legame in {} · in attesa"},
    {286, "hai proposto a {} un legame in {} · legato"},
    {287, "lo rimuove da ogni dispositivo della TUA flotta"},
    {288, "non viene avvisato — i suoi dati restano suoi (ostracismo, non cancellazione)"},
    {289, "Cancella onde"},
    {290, "Cancella cronologia"},
    {291,
     "la nasconde su ogni tuo dispositivo e scarta le registrazioni — la sua copia resta sua"},
    {292, "Aggiungi un dispositivo"},
    {293, "Conferma solo quando il nuovo dispositivo mostra di essere dentro"},
    {294, "o tocca il dispositivo qui vicino che chiede di entrare:"},
    {295, "Sì, è verde — finisci"},
    {296, "tocca la sfera per annullare"},
    {297, "{}   · qui vicino"},
    {298, "Scrivi le parole mostrate sul nuovo dispositivo"},
    {299, "'{}' non è una delle parole"},
};

}  // namespace qorvat::text::translations::italian
