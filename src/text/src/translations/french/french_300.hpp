/*
 * Gives the French wording for adding, releasing, revoking and reinstating devices, for unattended
 * start and for the security and appearance settings. The table is plain constant data, and the
 * order in which these texts appear is decided by the code that reads it. Much of the prose
 * explains consequences before an action is taken: what is deleted, whether it can be undone and
 * which device has to approve. Those statements form one set of promises spread over several rows,
 * so a change in how locking, wiping, releasing or revoking behaves has to be carried through the
 * related rows together.
 */
#pragma once
// French interface texts, keys 300 to 399.

#include "translations/frame.hpp"

namespace qorvat::text::translations::french {

// Rows run from 300 to 399 without a gap, so here index plus 300 equals the key; the neighbouring
// tables do not have that property, so code should not rely on it. The legend in 330 repeats the
// labels of 326 to 329 and must change with them. Texts 365 and 391 quote the labels 367 and 368,
// and 387 counts four actions, so adding or removing one makes it untrue. Text 371 points to the
// auto-attestation below it, which fixes the screen order. In 348 the second mark touches the full
// stop, so its value must bring its own leading space.
inline constexpr Entry kEntries300[] = {
    {300, "En attente du nouvel appareil… il devrait afficher ses mots"},
    {301, "{} appareils demandent à rejoindre — écris les mots de celui que tu as en main"},
    {302, "'{}' ne correspond à aucun appareil qui demande à rejoindre"},
    {303, "correspondance avec {}…"},
    {304, "correspondance… ({} appareils)"},
    {305, "Les mots correspondent — ajout…"},
    {306, "Finalisation…"},
    {307, "Préparation…"},
    {308,
     "Cet appareil ne détient pas encore la clé de la flotte — fais-le depuis un autre de tes "
     "appareils."},
    {309, "La clé de cet appareil n’est pas encore prête — réessaie dans un instant."},
    {310, "{} est lié — est-il passé au vert ?"},
    {311, "Ajout {}…"},
    {312, "Appareil ajouté √"},
    {313, "Erreur : {}"},
    {314, "Ajoute cet appareil depuis un appareil qui est déjà à toi :"},
    {315, "Impossible de rejoindre : {}"},
    {316, "échec de la demande : {}"},
    {317, "Tes appareils"},
    {318, "Touche un nom pour copier sa clé."},
    {319, "Signatures: fleet floor {} — {} of {} devices declared the full basket"},
    {320, "signs with {}"},
    {321, "locked out on the chain"},
    {322, "cet appareil"},
    {323, "retiré — toujours à toi"},
    {324, "révoqué"},
    {325, "en ligne"},
    {326, "LAN"},
    {327, "WAN"},
    {328, "Direct"},
    {329, "Relais"},
    {330, "vert LAN · bleu Direct · ambre WAN · gris Relais"},
    {331, "hors ligne"},
    {332, "en ligne · {}"},
    {333, "{} · lien sécurisé en attente"},
    {334, "un appareil"},
    {335, "{} trouvé à proximité"},
    {336, "{} demande à quitter ta flotte — approuve-le dans Réglages → Flotte."},
    {337, "{} a quitté la flotte."},
    {338, "Impossible de publier le départ — vérifie la connexion et réessaie."},
    {339,
     "C’est le dernier appareil de ton identité — il ne peut pas partir. Ajoute d’abord un autre "
     "appareil, puis retire celui-ci."},
    {340, "Aucune identité attestée à retirer."},
    {341, "Départ demandé — approuve-le depuis un autre de tes appareils (Réglages → Flotte)."},
    {342, "Impossible de préparer la demande de départ — réessaie."},
    {343, "{} est libéré — il peut rejoindre une nouvelle identité maintenant."},
    {344, "Impossible de libérer — vérifie la connexion et réessaie."},
    {345, "{} est réintégré — il pourra revenir dans la flotte à sa prochaine attestation."},
    {346, "{} est révoqué — il ne peut plus agir dans cette flotte."},
    {347, "Écris ton handle pour confirmer la réintégration {}."},
    {348, "Écris ton handle pour confirmer la révocation {}.{}"},
    {349, "Copié : {}"},
    {350, "Libérer"},
    {351, "Pont"},
    {352, "Approuver le départ"},
    {353, "Réintégrer"},
    {354, "Révoquer"},
    {355,
     "L’historique de tes messages ne vit que sur cet appareil — ajoute un appareil pour le "
     "répliquer."},
    {356,
     "Seul un appareil peut demander à partir — et son matériel reste à toi jusqu’à ce que tu le "
     "libères."},
    {357, "Ajouter un appareil"},
    {358, "Renommer"},
    {359, "Verrouiller"},
    {360, "Tuer"},
    {361,
     "Abandonne ton identité et ferme qorvat à l’instant, d’une touche, sans confirmation. Rien "
     "n’est supprimé : relance qorvat et écris ton handle pour revenir."},
    {362, "Révoquer"},
    {363,
     "Empêche cet appareil d’agir en ton nom : ta flotte le refuse, la clé de la flotte change "
     "sans lui, et il s’éteint — même un effacement et une nouvelle attestation ne le "
     "ramèneront pas. Rien n’est supprimé ici, et il reste dans la chaîne de ta flotte. "
     "Réintègre-le depuis un autre de tes appareils. À utiliser pour le tiroir, ou quand le "
     "matériel n’est plus entre tes mains."},
    {364,
     "Il faut un autre de tes appareils. Une révocation s’annule depuis un AUTRE appareil — un "
     "appareil révoqué ne peut jamais se réintégrer lui-même — donc, dans une flotte d’un seul "
     "appareil, elle mettrait fin à ton identité. Ajoute un appareil et ceci s’active."},
    {365,
     "Il faut un autre de tes appareils. Quitter ta flotte demande qu’un deuxième appareil "
     "l’approuve, et ton identité doit bien vivre quelque part — le dernier appareil ne peut donc "
     "pas se déconnecter lui-même. Utilise Tout effacer pour vider cet appareil, ou ajoute "
     "d’abord un appareil pour transmettre celui-ci."},
    {366,
     "Ajoute d’abord un autre appareil — seul un autre de tes appareils peut réintégrer "
     "celui-ci."},
    {367, "Tout effacer"},
    {368, "Libérer"},
    {369, "Sécurité : forte   ·   Récupération : non configurée"},
    {370, "Lancer au démarrage"},
    {371,
     "Lance qorvat en arrière-plan à l’ouverture de session et le garde actif quand la fenêtre "
     "se ferme (visible dans la liste de démarrage de ton système). Associé à "
     "l’auto-attestation ci-dessous, un redémarrage te rend joignable sans rien écrire."},
    {372, "Pont à toute épreuve (ligne de vie sans fenêtre)"},
    {373,
     "Garde un qorvat sans fenêtre actif en permanence sur cette machine : tes messages "
     "continuent d’arriver et de se répliquer ici, l’historique reste servi à ta flotte et à tes "
     "amis, et le pont reste joignable — une sauvegarde permanente de ton identité si un autre "
     "appareil est perdu. Si l’application ou toute la session de bureau meurt, il revient en "
     "quelques secondes, réattesté sans rien écrire (comme le mode sans surveillance). Une "
     "fenêtre que tu ouvres prend toujours le relais sans accroc."},
    {374, "Impossible de changer le service de ligne de vie : {}"},
    {375, "⚠ Auto-attestation au redémarrage (sans surveillance)"},
    {376, "Auto-attestation au redémarrage (sans surveillance)"},
    {377,
     "Écris à nouveau ton handle pour ARMER. Ensuite, cette machine devient toi à chaque "
     "redémarrage sans rien écrire."},
    {378, "Écris à nouveau ton handle pour désarmer :"},
    {379, "Le handle ne correspond pas — réessaie."},
    {380,
     "Ensuite, un redémarrage reprend ton identité sans rien écrire — quiconque démarre cette "
     "machine est toi. Prévu pour les machines que tu contrôles physiquement."},
    {381, "Auto-attestation sans surveillance ARMÉE — cette machine redémarre en étant toi"},
    {382, "Auto-attestation sans surveillance désarmée"},
    {383, "Impossible de changer l’élément d’ouverture de session : {}"},
    {384, "Dépositaires"},
    {385, "Être dépositaire pour d’autres"},
    {386,
     "Une seule case, exprès : les dépositaires n’apprennent jamais de qui ils gardent la "
     "récupération, et les propriétaires n’apprennent jamais quels amis gardent la leur. "
     "Personne ne peut être contraint de livrer un nom qu’on ne lui a jamais donné, et pour "
     "s’entendre il faut d’abord deviner avec qui."},
    {387, "Quatre actions, rangées selon ce qu’elles détruisent. La couleur est l’avertissement."},
    {388,
     "Rien n'est attesté sur cet appareil, il n'y a donc qu'une action : tout effacer. La couleur "
     "est l'avertissement."},
    {389,
     "Supprime tout ce que qorvat garde sur cet appareil : le coffre scellé, le lien d'identité "
     "et le journal. Rien ici ne peut être lu sans son handle ; c'est donc la sortie pour un "
     "appareil qui était à quelqu'un d'autre, ou pour un handle que personne n'écrira plus. "
     "Irréversible ici ; l'historique de l'identité continue de vivre sur ses autres appareils, "
     "et ce matériel reste listé dans cette flotte jusqu'à ce que l'un de ces appareils le "
     "retire. Ensuite, écris un handle pour repartir de zéro."},
    {390,
     "Verrouille cet appareil jusqu’à ce que tu écrives à nouveau ton handle. Entièrement "
     "réversible — rien n’est supprimé, rien ne change pour ta flotte."},
    {391,
     "Détruit le coffre et désatteste cet appareil — irréversible ici ; ton identité et ton "
     "historique continuent de vivre sur tes autres appareils. Il RESTE dans ta flotte et reste "
     "à toi : écris ton handle pour le relancer à vide. Pour transmettre le matériel à la place, "
     "utilise Libérer."},
    {392,
     "Déconnecte, efface et retire cet appareil de ta flotte, ce qui libère le matériel pour "
     "celui qui l’aura ensuite — il pourra le faire sien. Un autre de tes appareils approuve, et "
     "cette approbation achève la transmission. La bonne façon de vendre ou de donner un "
     "appareil."},
    {393, "Thème"},
    {394, "Habillage sombre"},
    {395, "Habillage clair"},
    {396, "Couleurs des participants (provisoires → perceptuelles, L≈50%)"},
    {397, "Zoom / taille du texte"},
    {398, "Calibrage des couleurs (panneau Android)"},
    {399, "Notifications"},
};

}  // namespace qorvat::text::translations::french
