/*
 * Supplies a compile-time table that pairs numeric keys with French wording for ages, sizes,
 * lengths, ratings and the state of messages and waves. There are no functions here: the Entry
 * type comes from the frame header, and code that includes this header reads the table as constant
 * data. The long texts teach one number scale and build on each other, so the digit words Zil,
 * Zila, Zilor, Ter and Tera must keep the same values from text to text. Short labels and long
 * explanations sit side by side, and the key alone tells them apart.
 */
#pragma once
// French interface texts, keys 100 to 199.

#include "translations/frame.hpp"

namespace qorvat::text::translations::french {

// Keys rise but leave gaps, so a row's position is not its key: 110 sits at index 9 because 109
// has no row. Bare {} marks carry no index; in 167 the order link, loss, total, buffer is all that
// tells four values apart. Adjacent literals join without a space, so a split sentence needs its
// space inside the quotes. Figures in the prose are real conversions: in 162 a minute is 60, hex
// 3C, an hour 3600, hex E10, and a megabyte 8388608 bits, hex 800000. In 122, three vouchers plus
// one make four, two doublings, hence Zilor.
inline constexpr Entry kEntries100[] = {
    {100,
     "message NON enregistré — le stockage a refusé l’écriture ; il reste estompé jusqu’à ce "
     "qu’un nouvel envoi l’enregistre"},
    {101, "la limite des pièces jointes est de {} MB"},
    {102, "il y a {}j"},
    {103, "il y a {}h"},
    {104, "il y a {}m"},
    {105, "il y a {}s"},
    {106, "il y a {}"},
    {107, "il y a combien de temps"},
    {108,
     "Un âge compte les doublements d’une oscillation de la raie de l’hydrogène, le tic-tac "
     "même de l’horloge. Chaque ligne remonte deux fois plus loin que celle du dessus, et tout le "
     "temps tient en deux chiffres. La seconde n’est qu’un repère sur cette échelle, pas son "
     "unité ; le chiffre de tête dit le régime — Zilor, moins d’une minute ; Ter, jusqu’à deux "
     "jours environ ; Tera, des jours aux décennies."},
    {110, "taille"},
    {111,
     "Une taille compte les doublements d’un seul bit : un octet vaut Ter, et dix pas de plus "
     "multiplient par mille. Un seul nombre, sans unité."},
    {113, "un seul nombre pour combien"},
    {114,
     "Tout ce qui se mesure — une taille, un âge, un débit, une longueur, un nombre de "
     "personnes — s’affiche en un seul nombre : combien de fois son unité a doublé. Une unité se "
     "lit Zil, deux Zila, quatre Zilor, huit Ter, une douzaine de doublements Zila Zil. Aucun mot "
     "d’unité : les chiffres disent sur quelle échelle ils sont, et l’échelle dit ce que vaut un.\n"
     "Doubler et diviser par deux, c’est le seul pas que l’on ressent ; compter les doublements, "
     "c’est donc l’échelle sur laquelle on vit déjà. Du murmure au réacteur, du pixel à "
     "l’affiche, de la seconde à l’âge de l’univers : deux chiffres à chaque fois. Un logarithme "
     "n’est que cela — compter des doublements au lieu de compter des choses.\n"
     "La lecture est un plancher, comme une personne d’un mètre soixante-dix-neuf ne dit pas un "
     "mètre quatre-vingts. Zil veut dire au moins une unité et moins de deux ; Ter au moins huit "
     "et moins de seize. Le rien n’a pas de nombre de doublements : un âge nul se lit maintenant "
     "et une taille nulle se lit vide, en toutes lettres.\n"
     "Deux formes, pas une de plus. Combien, c’est cette échelle. Quelle part D’UN TOUT, c’est "
     "une virgule et les chiffres qui la suivent : ·Lun est une moitié, et c’est le point surélevé "
     "qui te le dit. Les nombres qui nomment au lieu de mesurer — une version, une ère, le jour du "
     "mois — ne sont ni l’un ni l’autre et restent de simples chiffres."},
    {115, "ce que vaut un"},
    {116,
     "Chaque échelle compte les doublements d’une grandeur physique, et toutes viennent d’un "
     "seul atome : l’hydrogène 1, un proton et un électron, la chose la plus commune de "
     "l’univers. Sa raie hyperfine est l’horloge de qorvat.\n"
     "Le temps compte ses oscillations, et une seconde en contient plus d’un milliard — un "
     "compte, qui se lit donc en doublements comme tout le reste ici. La longueur compte sa "
     "longueur d’onde, la distance que la lumière parcourt en une oscillation, environ deux "
     "mains. L’aller-retour d’un lien est un temps comme un autre. La taille compte des bits, la "
     "seule unité qui ne doit rien à l’atome : l’information est une chose à part.\n"
     "Chaque unité se tient sur l’atome lui-même, sans aucun décalage. Chaque échelle signée "
     "porte sa flèche : ↑ pour les doublements au-dessus de l’unité, ↓ pour les moitiés en "
     "dessous ; sur l’échelle des longueurs, une personne vaut ↑Ter et une pièce ↓Tera. Un âge "
     "ou une taille n’a rien sous un, et ne porte donc pas de flèche."},
    {117, "des notes, pas un score"},
    {118,
     "Un score est un seul nombre qui monte, et celui qui en a le plus gagne. Ceci n’en est pas "
     "un, et ne peut pas le devenir en douce.\n"
     "Ce que tu détiens, c’est un ensemble de notes. Chacune porte sur une seule affirmation, "
     "donnée par une seule personne qui a accepté de la donner, et reste attachée à vous deux. "
     "Rien ne se dépense, rien ne se transfère, et personne ne possède tes notes sauf ceux qui "
     "les ont données."},
    {119, "ce qu’est une note"},
    {120,
     "Une note est un nombre de doublements : combien de fois les éloges l’emportent sur les "
     "reproches, venant de ceux qui les ont faits. ↑Zil, c’est l’égalité, ou rien encore. ↑Zila, "
     "c’est deux contre un, ↑Zilor quatre contre un, ↑Ter huit contre un. La flèche est toujours "
     "là : ↓Zila, ce sont des reproches qui l’emportent deux contre un. Le volume n’achète aucun "
     "doublement ; seules d’autres personnes le peuvent.\n"
     "Une note porte sur une seule chose, et c’est voulu. La même ingénieure peut être bien notée "
     "sur une question de protocole et mal sur le soufflé, le cuisinier à l’inverse, et chacune "
     "de ces notes est juste. Une note qui voudrait couvrir une personne entière ne serait vraie "
     "de rien."},
    {121, "comment une note se remplit"},
    {122,
     "Une note sans tache est sa propre preuve : une personne qui se porte garante se lit ↑Zila, "
     "trois ↑Zilor, sept ↑Ter, une grosse ↑Luna·Zilor. Chaque doublement des personnes derrière "
     "elle ajoute un. L’écart à la perfection est ce même nombre, flèche vers le bas — "
     "l’inverse —, si bien que la perfection est hors de l’échelle, comme la lumière sur "
     "l’échelle des vitesses, et que personne ne l’atteint. Une note ne s’achève jamais, et le "
     "dernier doublement coûte autant de personnes que tous les précédents.\n"
     "Un reproche divise la cote par deux : le premier coûte un doublement, qui que tu sois. Le "
     "deuxième coûte ·Luna, le troisième ·Ter, puis ·Zilor, ·Zila, puis plus rien de visible : la "
     "même règle que l’addition des tailles, à rebours. Voilà pourquoi un reproche n’est qu’une "
     "égratignure sur une note soutenue par une foule, et la moitié du crédit d’une note "
     "soutenue par quatre personnes.\n"
     "À côté de chaque note figure ce qui la soutient : le nombre de doublements de tous ceux "
     "qui se sont exprimés, pour ou contre. Les deux ne coïncident que si le dossier est sans "
     "tache ; ↑Zila·Ter à côté de Zilor·Luna dit un reproche sur quatre avis, sans un mot. Les "
     "lignes ci-dessous sont deux restaurants, l’un soutenu par une foule de vingt mille "
     "personnes, l’autre par quatre."},
    {124, "pourquoi il n’y a pas de total"},
    {125,
     "Les notes ne s’additionnent pas, car elles ne mesurent pas la même chose. De bonnes notes "
     "en protocoles et de mauvaises en cuisine ne font pas une personne en moyenne — la moyenne "
     "mentirait sur les deux moitiés.\n"
     "Il n’y a donc ni total, ni rang, ni classement. Il y a un ensemble, et cet ensemble est la "
     "réputation. Tout ce qui le réduirait à un seul nombre redeviendrait un score, quel que soit "
     "son nom."},
    {126, "ce qui la soutient"},
    {127,
     "Ce qui soutient une note se compte en doublements de personnes distinctes, sur une "
     "certaine durée.\n"
     "Distinctes, c’est ce que le volume ne peut pas acheter. Une personne est une seule preuve, "
     "quel que soit le nombre de ses messages ; l’ampleur demande d’autres personnes, et ces "
     "personnes doivent être d’accord. La durée ne se presse pas du tout. Tu peux envoyer mille "
     "messages en un jour ; tu ne peux pas avoir connu deux douzaines de personnes pendant cinq "
     "ans en un jour."},
    {128, "longueur"},
    {129,
     "Une longueur compte les doublements de la longueur d’onde de la raie de l’hydrogène, la "
     "distance que parcourt la lumière en une oscillation Orven. Au-dessus, ce sont des "
     "doublements ; en dessous, des moitiés, et le signe moins les marque."},
    {131, "Les longueurs sont le nombre de millimètres en hexadécimal, linéaire."},
    {132, "maintenant"},
    {133, "vide"},
    {159,
     "Sur cette base, toute chose mesurée est un seul nombre : combien de fois son unité a "
     "doublé, écrit en chiffres duodécimaux. Ce qui suit est toute la leçon, des douze chiffres "
     "jusqu’aux étoiles."},
    {160, "les chiffres"},
    {161, "hexadécimal"},
    {162,
     "Celui-ci est pour les programmeurs. Chaque nombre est ce que la machine contient : les "
     "âges sont le simple compte des secondes, les tailles le simple compte des bits, les deux en "
     "base seize sans mise à l’échelle — une minute vaut 3C, une heure E10, un mégaoctet 800000."},
    {163, "Les âges sont le nombre de secondes en hexadécimal, linéaire."},
    {165, "Les tailles sont le nombre de bits en hexadécimal, linéaire."},
    {167, "dernière onde — lien {} · perte {} sur {} · tampon {}"},
    {168, "pas encore d’onde pendant cette session"},
    {169, "Conversation"},
    {170, "‹ Contacts"},
    {171, "nom repris par quelqu’un de nouveau — ce n’est PAS cette personne"},
    {172, "identité close — conversation figée"},
    {173, "CLUTCH: {}"},
    {175, "sécurisé"},
    {176, "☎ {} envoie une onde"},
    {177, "☎ dans une onde — {}"},
    {178, "☎ garder cet enregistrement ?"},
    {179, " ⚠ aucun chemin direct"},
    {180, "envoyé · {} · {}"},
    {181, "reçu · {}"},
    {182, "remis"},
    {183, "répliqué"},
    {184, "envoi"},
    {185, " · récupéré"},
    {186, " · modifié"},
    {187, "avant · {}: {}"},
    {188, " · blob remis"},
    {189, " · blob en cours d’envoi"},
    {190, " · absent de cet appareil"},
    {192, " · {} de sa part"},
    {193, " · {} de ta part"},
    {194, "répondre"},
    {195, "modifier"},
    {196, "copier"},
    {197, "Ouvrir ce lien ?"},
    {198, "Ouvrir"},
    {199, "⚠ l’adresse contient des caractères non ASCII"},
};

}  // namespace qorvat::text::translations::french
