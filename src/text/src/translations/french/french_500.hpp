/*
 * Collects the French wording for profile fields, playback and recovery, the remote shell, the
 * longer essays on consent, custody and number bases, and the repair of the two storage files.
 * Unlike a table made purely of literals, this one takes a word from the English parts header and
 * builds one sentence around it, so that word is spelled in a single place for both languages. The
 * sentence is joined first and the table then refers to it, all at compile time. The rest is
 * literal text, some of it meant to be added to running output and some to stand alone as a label
 * or page.
 */
#pragma once
// French interface texts, keys 500 to 627.

#include "../../ui_text_english_parts.hpp"
#include "translations/frame.hpp"

namespace qorvat::text::translations::french {

// Joined once as a named object so that the table can refer to it. It has to stand before the
// table, because a constant initializer can use only what is already declared and known. Namespace
// scope gives it static storage, so a reference into its characters stays valid for the whole run;
// a temporary inside the row would not offer that. The pieces carry their own spacing: a space
// ends the first and a comma opens the last. The result stops after "va sur" with no trailing
// space, so whatever is shown next must supply the destination and the gap.
inline constexpr auto kLearnMore = english::join("pour en savoir plus sur ", english::kMakerWord, ", va sur");

// Rows run from 505 to 638 and skip 584 to 594, so position does not give the key. Texts 599 and
// 600 open with a line break, which puts the notice on its own line after earlier output. In 620,
// \020 and \033 are octal for 16 and 27, twelve codes counting both ends, one for each duodecimal
// digit; they lie in the control range, so filtering control characters would lose them. In 621 a
// half is 6/12, a third 4/12 and a quarter 3/12. Texts 628 to 631 are mirrored pairs: swapping
// main and mirror reverses which file was repaired.
inline constexpr Entry kEntries500[] = {
    {505, "Note facultative"},
    {506, "Ajouter un champ personnalisé"},
    {507, "Identité"},
    {508, "Ton handle EST ton identité — tu n’as rien de tout cela à régler."},
    {509, "Changer d’avatar…"},
    {510, "Glisse-dépose une image sur la fenêtre de Qorvat"},
    {511, "Profil enregistré √"},
    {512, "Aucun changement"},
    {513, "Ce champ existe déjà"},
    {514, "“{}” ajouté"},
    {515, "Nom"},
    {516, "Contact"},
    {517, "Lieu"},
    {518, "Personnel"},
    {519, "Travail"},
    {520, "Sensible"},
    {521,
     "coché = partagé avec tous tes amis\n"
     "à régler par ami sur sa page"},
    {522, "Personnalisé"},
    {523, "Nom d’usage"},
    {524, "Prénom"},
    {525, "Deuxième prénom"},
    {526, "Nom de famille"},
    {527, "Surnom"},
    {528, "Préfixe"},
    {529, "Suffixe"},
    {530, "Nom de naissance"},
    {531, "Prononciation"},
    {532, "E-mail"},
    {533, "Téléphone"},
    {534, "Site web"},
    {535, "Autre messagerie"},
    {536, "Adresse"},
    {537, "Lat / lon"},
    {538, "Fuseau horaire"},
    {539, "Date de naissance"},
    {540, "Pronoms"},
    {541, "Genre"},
    {542, "Langues"},
    {543, "Courte bio"},
    {544, "Organisation"},
    {545, "Fonction"},
    {546, "Numéro national / sécurité sociale"},
    {547, "Passeport"},
    {548, "Permis de conduire"},
    {549, "Numéro fiscal"},
    {550, "Contact d’urgence"},
    {551, "▶︎ enregistrement · {}{}"},
    {552, "■ lecture · {}%"},
    {553, "{}{} · {}{}"},
    {554, "Ouvrir"},
    {555, "‹ Retour"},
    {556, "décodage…"},
    {557, "{} · {} · perte {} sur {} · tampon {}"},
    {558, "trop gros pour être lu ici — enregistré à la place"},
    {559, "dépose un fichier sur la conversation pour l’envoyer"},
    {560, "échec de l’inspection : {}"},
    {561, "réécriture dans le coffre…"},
    {562, "renvoyé sur la chaîne"},
    {563, "renvoyé par la flotte (pas de chaîne sur cet appareil)"},
    {564, "récupération depuis tes appareils…"},
    {565, "lecture impossible pour l’instant (une onde est en cours ?)"},
    {566, "conservation de l’enregistrement…"},
    {567, "{} / {}"},
    {568, "Tout"},
    {569, "ondes"},
    {570, "texte"},
    {571, "enregistré → {}"},
    {572, "échec de l’enregistrement — vois le journal"},
    {573,
     "impossible de terminer\n"
     "il répond sous une autre identité ; retire-le puis ajoute-le à nouveau"},
    {574, "un autre appareil"},
    {575, "sécurisé sur {}\nsynchronisation vers cet appareil…"},
    {576, "sécurisation sur {}…"},
    {577,
     "sécurisé sur un autre de tes appareils\n"
     "synchronisation vers celui-ci…"},
    {578, "… ({} octets antérieurs sur l’hôte)\n{}"},
    {579, "(le shell du pont n’a pas pu démarrer : {})"},
    {580, "(aucune sortie, exit {})"},
    {581, "{}\n[exit {}]"},
    {582, "(le shell est mort : {} — nouvelle session à la prochaine commande)"},
    {583, "(le fichier déposé n'a pas pu atterrir dans {})"},
    {595, "…(sortie antérieure abandonnée)\n{}"},
    {596, "Cet appareil n’est pas encore lié comme appareil frère."},
    {597, "le shell s’est arrêté"},
    {598,
     "…(stop reçu — rien ne tourne ici ; si une commande était en cours, cet hôte a redémarré et "
     "son flux a été perdu)"},
    {599,
     "\n"
     "…(pas de réponse à Stop — invite libérée ; la commande tourne peut-être encore sur "
     "l’hôte)"},
    {600,
     "\n"
     "…(flux perdu — l’hôte s’est déconnecté en pleine commande ; elle tourne peut-être encore "
     "là-bas. Rouvre le pont pour une nouvelle session.)"},
    {601, "…(commande non remise — l’hôte ne l’a jamais confirmée ; invite libérée)"},
    {602, "killswitch prêt"},
    {603, english::kMakerWord},
    {604, english::joined(kLearnMore)},
    {605,
     "Qorvat n’a ni comptes ni mots de passe. Ton handle est la clé : tu l’écris pour prouver "
     "qui tu es, et il n’est jamais stocké ni envoyé nulle part.\n"
     "Il n’y a pas de serveurs de messages. Les messages voyagent entre les appareils d’une "
     "conversation et n’atterrissent nulle part ailleurs ; il n’existe donc aucune troisième "
     "copie de quoi que ce soit.\n"
     "C’est ce qui rend l’effacement réel. Quand deux personnes s’accordent pour effacer une "
     "conversation, elle disparaît comme disparaît une conversation de vive voix. Effacer seul "
     "se voit de l’autre côté ; l’accord et la trahison ne se ressemblent donc jamais."},
    {606, "consentement"},
    {607,
     "Tout, dans Qorvat, est consenti. Une amitié commence par deux signatures et finit par "
     "deux. Un appareil ne rejoint ta flotte que si les deux côtés l’approuvent.\n"
     "Il n’y a ni expulsion, ni retrait, ni administrateur. Rien n’arrive à ton identité sans "
     "que ta propre clé le signe."},
    {608, "TOKEN"},
    {609,
     "TOKEN, c’est la récupération par des personnes de confiance. Perds tous tes appareils, et "
     "les dépositaires que tu as choisis peuvent te ramener.\n"
     "Aucun dépositaire n’apprend jamais de qui il garde la récupération, et aucun propriétaire "
     "n’apprend quels amis gardent la sienne. On ne peut exiger de personne un nom qu’il n’a "
     "pas, et des dépositaires qui ne peuvent pas se trouver ont bien plus de mal à s’entendre."},
    {610, "onde + faisceau"},
    {611,
     "Une onde, c’est la voix. Un faisceau, c’est la lumière — la vidéo, en chemin. Qorvat n’a "
     "pas d’appels. Un appel confie ta voix à un tiers qui la transporte, et tout le monde "
     "convient de faire comme si personne ne la gardait — mais les données sont aujourd’hui le "
     "support de stockage, donc chaque appel numérique EST enregistré, simplement pas par toi. "
     "Une onde n’a ni opérateur, ni compte, ni entreprise au milieu : ta voix voyage entre tes "
     "appareils et n’atterrit nulle part ailleurs.\n"
     "Chaque onde et chaque faisceau est enregistré honnêtement : à la fin, l’enregistrement est "
     "À TOI, pour le garder, l’effacer ou le transférer, comme n’importe quel message ou e-mail "
     "— tu as fait confiance à la personne à qui tu as envoyé l’onde. Un enregistrement qui n’a "
     "jamais touché un Google ou un Meta n’est pas la même chose qu’un enregistrement qui vit "
     "sur leurs serveurs."},
    {612, "Version {}"},
    {613, "Horloge décalée de {} (±{})"},
    {614, "Horloge — pas encore vérifiée"},
    {615, "{} point {}"},
    {616, "duodécimal"},
    {617,
     "personne ne peut établir si la clé existe,\n"
     "où elle vit, ni si tout cela n’est qu’une blague\n"
     "on n’arrache pas une réponse par la force\n"
     "quand la réponse honnête est insoluble\n"
     "le dépositaire parfait est celui qu’on ne peut amener\n"
     "à comprendre de quoi il est dépositaire\n"
     "~ anonyme"},
    {618, "pourquoi le duodécimal"},
    {619, "Ce qu'est la base dix"},
    {620,
     "Les dix symboles vont de 0 à 9. Pas de 1 à 10 : dix n'est pas un chiffre, c'en est deux, "
     "un un et un zéro, et le zéro est le chiffre qu'on oublie de compter. Il y a dix symboles, "
     "donc c'est à dix qu'on retient : neuf, puis un-zéro.\n"
     "C'est un système de position : la valeur d'un chiffre dépend de sa place, et chaque place "
     "vaut dix fois celle de sa droite. 305, ce sont trois centaines, aucune dizaine et cinq "
     "unités, et le zéro fait un vrai travail : il tient la place des dizaines ouverte. Dix est "
     "la base, le nombre de symboles avant de retenir, et c'est dix parce que deux mains ont "
     "dix doigts.\n"
     "On les appelle chiffres arabes, mais ils ont été inventés en Inde. Les chiffres y ont pris "
     "forme au fil des siècles, et l'idée qui a achevé le système, un symbole pour rien qui "
     "tient une place, a été posée comme un nombre avec ses règles par Brahmagupta en 628. Des "
     "mathématiciens persans et arabes l'ont portée vers l'ouest, Fibonacci l'a apportée en "
     "Europe en 1202, et il a fallu trois cents ans de plus pour chasser les chiffres romains, "
     "qui n'ont ni zéro ni positions. Le zéro est plus jeune que l'alphabet.\n"
     "Rien n'oblige à dix. La base deux fait tourner chaque ordinateur, la base seize est celle "
     "où les programmeurs le lisent, et la base soixante est la raison pour laquelle une heure a "
     "soixante minutes et un cercle trois cent soixante degrés. Chaque base s'écrit elle-même "
     "comme un un et un zéro ; c'est pourquoi on nomme une base par son nombre de symboles et "
     "non par ce qu'elle écrit 10. En duodécimal, qorvat écrit ses douze chiffres de \020 à "
     "\033."},
    {621,
     "Qorvat compte en duodécimal, en base douze. Douze se partage exactement en moitiés, tiers, "
     "quarts et sixièmes, si bien que les parts dont on se sert vraiment tiennent en un seul "
     "chiffre : une moitié s’écrit ·Lun, un tiers ·Tera, un quart ·Ter. En chiffres arabes, un "
     "tiers se répète sans fin.\n"
     "Les pastilles ci-dessus font passer chaque nombre de qorvat entre arabe, hexadécimal et "
     "duodécimal. Rien ne casse, quel que soit ton choix."},
    {622, "Langue"},
    {623, "Réglages"},
    {624, "‹ Retour"},
    {625, "Duodécimal"},
    {626, "Hexadécimal"},
    {627, "Arabe"},
    {628, "fichier principal réparé depuis le miroir · racines {}, épines {}, nœuds d’index {}, feuilles de valeur {}, sillons {}"},
    {629, "fichier miroir réparé depuis le principal · racines {}, épines {}, nœuds d’index {}, feuilles de valeur {}, sillons {}"},
    {630, "reconstruction du fichier principal depuis le miroir · {} sur {} blocs copiés"},
    {631, "reconstruction du fichier miroir depuis le principal · {} sur {} blocs copiés"},
    {632, "le fichier principal a échoué — le fichier miroir sert seul, et la prochaine ouverture qui peut écrire le principal le reconstruit"},
    {633, "le fichier miroir a été écarté — le principal sert seul, et la prochaine ouverture reconstruit le miroir"},
    {634, "un compte qui grandit d’une ouverture à l’autre signifie que ce fichier continue de défaillir"},
    {635, "Non envoyé — aucune connexion active pour l’instant. Ton texte reste dans la zone de saisie."},
    {636, "⚠ impossible de répondre pour l’instant — reconnexion avec {}"},
    {637, "aller-retour {} ms · perdus {}/{} · tampon {}"},
    {638, "ticks de l’interface — p50 {} · p99 {} · max {} · étape la plus lente {}"},
};

}  // namespace qorvat::text::translations::french
