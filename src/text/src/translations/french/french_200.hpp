/*
 * Holds the French wording for approving and removing devices, for the actions and details of a
 * conversation, and for founding, joining and leaving atoms and molecules. It is constant data
 * with no logic, built from the shared Entry type and placed in the same namespace as the other
 * French tables, which is why the array name carries its hundred. Several texts guide the reader
 * through a sequence, such as showing words on one device, typing them on another and reporting a
 * mismatch. Others quote a button by its label, so a wording change in one row can leave another
 * row pointing at a name that is no longer on screen.
 */
#pragma once
// French interface texts, keys 200 to 299.

#include "translations/frame.hpp"

namespace qorvat::text::translations::french {

// Look rows up by key, since 218, 241, 242 and 262 have no row and later positions shift: 219 is
// at index 18. Equal text does not mean a spare row: 260 and 266 read the same under two keys.
// Labels are quoted elsewhere, so renaming 284 also means editing 272 and 276, and renaming 252
// means editing 280. Text 201 speaks of the words above, so it has to be shown below 200. In 285
// and 286 the person comes first and the conversation second; swapping the marks would still
// compile and give a wrong sentence.
inline constexpr Entry kEntries200[] = {
    {200, "Mots d’approbation : {}"},
    {201,
     "En attente de l’approbation d’un autre de tes appareils (Réglages → Flotte). Il demandera "
     "les mots ci-dessus."},
    {202, "veut partir — vers un NOUVEAU PROPRIÉTAIRE (approuver libère aussi le matériel)"},
    {203, "veut partir — tu gardes le matériel (la marque reste à toi)"},
    {204, "Écris les mots affichés sur l’appareil qui part :"},
    {205, "Ces mots ne correspondent pas à l’écran de l’appareil qui part."},
    {206, "{} est délié et le matériel est libéré — prêt pour son nouveau propriétaire."},
    {207,
     "{} est délié, mais la libération n’a pas été publiée — utilise Libérer sur sa ligne "
     "retirée pour réessayer."},
    {208,
     "Ce matériel porte encore la marque de son ancien propriétaire. Il peut le libérer depuis sa "
     "page Flotte (Libérer), ou en le déconnectant comme “nouveau propriétaire”."},
    {209, "copié"},
    {210, "renvoyer"},
    {211, "récupérer"},
    {212, "enregistrer"},
    {213, "exporter"},
    {214, "export de la vague…"},
    {215, "jeter"},
    {216, "au pigeonnier"},
    {217, "{}{} · {}{}"},
    {219, "▶︎ lire"},
    {220, "supprimer"},
    {221, "suppression…"},
    {222, "arrêter"},
    {223, "ta propre conversation de notes pour toi"},
    {224, "nom : pas encore partagé"},
    {225, "nom : “{}” (son nom publié)"},
    {226, "avatar : pas encore partagé"},
    {227, "avatar : partagé avec toi"},
    {228, "pas de cérémonie, pas de chaîne — les lignes passent par la clé de ta flotte"},
    {229, "⚠ ce nom a été repris par quelqu’un d’autre — affichage d’un inconnu"},
    {230, "identité close par son propriétaire"},
    {231, "identité pas encore pliée (premier contact encore en cours)"},
    {232, "Ce qu’il partage avec toi"},
    {233, "historique : complet sur cet appareil"},
    {234, "historique : synchronisation en cours"},
    {235, "historique : au repos (aucun balayage pendant cette session)"},
    {236, "pas de chaîne — remis par définition"},
    {237, "chaîne tissée — sécurisée de bout en bout"},
    {238, "toujours joignable (c’est toi)"},
    {239, "{} {} · {} envoyés · {} reçus"},
    {240, "ces lignes devraient être identiques sur chacun de tes appareils"},
    {243, "un appareil de la flotte part à sa propre demande — vois Réglages → Flotte"},
    {244, "Écarter"},
    {245, "Lier dans une molécule"},
    {246, "Amis"},
    {247, "Atomes"},
    {248, "Molécules"},
    {249, "atome"},
    {250, "Crée une molécule !"},
    {251, "Choisis qui lier. Dès qu'ils se lient, cet atome est une molécule."},
    {252, "Nouvel atome"},
    {253, "Titre de l'atome"},
    {254, "Trouvé"},
    {255, "Les nouveaux voient tout"},
    {256, "Les nouveaux voient à partir de leur liaison"},
    {257, "liaison…"},
    {258, "rattrapage…"},
    {259, "tu es parti"},
    {260, "En attente…"},
    {261, "Les messages de molécule arrivent dans la prochaine version"},
    {263, "Membres"},
    {264, "lié"},
    {265, "parti"},
    {266, "En attente…"},
    {267, "toi"},
    {268, "ère {}"},
    {269, "Couper le son"},
    {270, "Partir"},
    {271,
     "Partir publie ton départ signé ; les autres créent une nouvelle clé que tu n'auras pas. Ta "
     "copie de l'historique reste lisible ici."},
    {272,
     "La personne que tu choisis reçoit une proposition de liaison dans ta conversation avec "
     "elle ; elle se lie en touchant Lier."},
    {273, "Toutes les personnes que tu connais sont déjà liées ici."},
    {274, "Tu as quitté cette molécule."},
    {275, "Atomes et molécules"},
    {276,
     "Tu ne peux jamais créer qu'un atome : une conversation où tu es seul, avec ou sans nom. "
     "Tes notes en sont un. La plupart des tiens peuvent le rester.\n"
     "Lier une deuxième personne en fait une molécule. C'est la même chose avec un autre compte, "
     "comme l'hydrogène devient H₂. Personne ne la possède : qui l'a fondée n'est que son premier "
     "atome.\n"
     "On se lie par quelqu'un qui s'y trouve déjà. Un membre te propose une liaison dans la "
     "conversation que tu as déjà avec lui, et tu te lies en touchant Lier. Personne ne peut te "
     "lier à quoi que ce soit.\n"
     "Chaque personne liée peut faire entrer qui elle connaît. Personne ne peut retirer quelqu'un "
     "d'autre que soi-même. Si quelqu'un est indésirable, les autres fondent un nouvel atome et "
     "s'y lient à la place.\n"
     "Le titre est une étiquette que tout le monde partage et que chacun peut changer. La vraie "
     "identité est un nombre aléatoire créé à la fondation, si bien qu'un titre ne peut jamais "
     "être squatté, vendu ni volé.\n"
     "Chaque message est chiffré une fois et envoyé à chaque membre. Partir publie ton départ "
     "signé ; les autres créent une nouvelle clé que tu n'auras pas, et ta copie de l'historique "
     "reste lisible pour toi. Une molécule existe tant que quelqu'un s'y tient.\n"
     "L'historique d'avant ta liaison n'est pas partagé, sauf si l'atome a été fondé ainsi."},
    {277, "Atomes que tu as fondés"},
    {278, "Ce que les nouveaux peuvent voir, fixé à la fondation d'un atome."},
    {279, "Tes atomes et molécules"},
    {280, "Pas encore d'atome. Touche Nouvel atome sur l'écran des contacts."},
    {281, "{} te propose une liaison dans {} · {}"},
    {282, "lié dans {}"},
    {283, "proposition de liaison expirée"},
    {284, "Lier"},
    {285, "tu as proposé à {} une liaison dans {} · en attente"},
    {286, "tu as proposé à {} une liaison dans {} · lié"},
    {287, "le retire de chaque appareil de TA flotte"},
    {288, "il n’est pas prévenu — ses données restent à lui (ostracisme, pas effacement)"},
    {289, "Effacer les ondes"},
    {290, "Effacer l’historique"},
    {291,
     "la masque sur chacun de tes appareils et jette les enregistrements — sa copie reste à lui"},
    {292, "Ajouter un appareil"},
    {293, "Ne confirme qu’une fois que le nouvel appareil indique qu’il est entré"},
    {294, "ou touche l’appareil à proximité qui demande à rejoindre :"},
    {295, "Oui, c’est vert — terminer"},
    {296, "touche l’orbe pour annuler"},
    {297, "{}   · à proximité"},
    {298, "Écris les mots affichés sur le nouvel appareil"},
    {299, "'{}' n’est pas un des mots"},
};

}  // namespace qorvat::text::translations::french
