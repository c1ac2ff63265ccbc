/*
 * Provides the Brazilian Portuguese texts for message states, ages and the long lessons on number
 * scales. The data takes part in two compile-time steps in portuguese.cpp: it is checked together
 * with the words, then merged with the other blocks into one table. Headings and their
 * explanations are separate entries, usually on neighbouring keys, such as 110 with 111 and 119
 * with 120, so a change of subject in one calls for a change in the other. The lessons quote
 * concrete digits and sizes, which ties them to how numbers are really displayed.
 */
#pragma once
// Portuguese (Brazilian) interface texts, keys 100 to 199.

#include "translations/frame.hpp"

namespace qorvat::text::translations::portuguese {

// The lessons contain arithmetic that must stay right when reworded. A byte is 8 bits, three
// doublings of one bit, hence Ter in 111 and 114; ten doublings give 1024, the "mil vezes" of 111.
// In 116 a person is Ter, 8 times 21 cm or about 1.7 m. The hexadecimal examples in 162 are plain
// counts: 60 seconds is 3C, 3600 is E10, and a megabyte of 8388608 bits is 800000. Entries such as
// 185, 186 and 188 to 190 begin with " · " because they continue a line; without that lead they
// would stick to the text before them.
inline constexpr Entry kEntries100[] = {
    {100,
     "mensagem NÃO salva — o armazenamento recusou a gravação; ela fica apagada até que um "
     "reenvio a salve"},
    {101, "o limite de anexo é {} MB"},
    {102, "há {}d"},
    {103, "há {}h"},
    {104, "há {}m"},
    {105, "há {}s"},
    {106, "há {}"},
    {107, "há quanto tempo"},
    {108,
     "Uma idade conta quantas vezes o segundo dobrou desde então. Cada linha está duas vezes "
     "mais longe no passado que a de cima, e todo o tempo cabe em dois dígitos. Um minuto, uma "
     "hora, um dia e um ano são marcos nessa escada, não unidades."},
    {110, "tamanho"},
    {111,
     "Um tamanho conta dobras de um único bit, então um byte é Ter e cada dez passos são mil "
     "vezes mais. Um só número, sem unidade."},
    {113, "um número para quanto"},
    {114,
     "Tudo o que se mede — um tamanho, uma idade, uma taxa, um comprimento, um número de "
     "pessoas — aparece como um número só: quantas vezes a sua unidade dobrou, escrito em "
     "dígitos duodecimais. Uma unidade se lê Zil, duas Zila, quatro Zilor, oito Ter.\n"
     "Dobrar e dividir ao meio é o único passo que as pessoas sentem, então contar dobras é a "
     "escala em que a gente já vive. Um logaritmo é só isso — contar dobras em vez de contar "
     "coisas.\n"
     "Duas formas, e só duas. Quanto é esta escala. Quanto DE UM TODO é um ponto e os dígitos "
     "depois dele: .Lun é uma metade. Números que nomeiam em vez de medir — uma versão, uma "
     "era, o dia do mês — não são nenhuma das duas e ficam como dígitos simples."},
    {115, "o que é um"},
    {116,
     "Cada escala conta dobras da sua própria unidade. Para tamanhos a unidade é um bit. Para o "
     "tempo é o segundo orven. Para a velocidade de um link é um hertz. Para comprimentos é o "
     "comprimento de onda da linha do hidrogênio, vinte e um centímetros.\n"
     "Cada unidade fica onde está, sem deslocamento. Abaixo de um, uma escala com sinal conta "
     "as metades com o sinal de menos: no comprimento uma pessoa é Ter e uma moeda -Tera. Uma "
     "idade ou um tamanho não tem nada abaixo de um, então não leva sinal."},
    {117, "notas, não uma pontuação"},
    {118,
     "Uma pontuação é um número só que sobe, e ganha quem tem mais. Isto não é isso, e não tem "
     "como virar isso sem ninguém perceber.\n"
     "O que você tem é um conjunto de notas. Cada uma trata de uma única afirmação, dada por uma "
     "única pessoa que aceitou dá-la, e fica presa às duas. Nada se gasta, nada se transfere, e "
     "ninguém é dono das suas notas além das pessoas que as deram."},
    {119, "o que é uma nota"},
    {120,
     "Uma nota é uma parte de um todo: um ponto e no máximo dois dígitos depois dele, quanto do "
     "que se disse foi a favor. Ela nunca passa de um, porque ninguém é aprovado por mais do que "
     "todos.\n"
     "Ela trata de uma coisa só, e esse é o ponto. A mesma engenheira pode ter nota alta numa "
     "questão de protocolo e baixa no suflê, e o cozinheiro o contrário, e todas essas notas "
     "estão certas. Uma nota que tentasse cobrir uma pessoa inteira não seria verdade sobre "
     "nada."},
    {121, "como uma nota se enche"},
    {122,
     "Uma nota sem mancha se aproxima de um sem nunca chegar: cada pessoa a mais que a apoia "
     "acrescenta um dígito de perto, e o último passo custa tantas pessoas quanto todos os "
     "anteriores.\n"
     "Lida de volta, a distância até um diz quantas dúzias de pessoas estão por trás da nota. "
     "Uma crítica afasta a nota de um; com uma multidão por trás é um arranhão, com quatro "
     "pessoas é metade do prestígio. As linhas abaixo são dois restaurantes, um com vinte mil "
     "pessoas por trás e outro com quatro."},
    {124, "por que não há total"},
    {125,
     "As notas não se somam, porque não medem a mesma coisa. Notas altas em protocolos e baixas "
     "na cozinha não dão a média de uma pessoa — a média mentiria sobre as duas metades.\n"
     "Então não há total, nem posição, nem ranking. Há um conjunto, e o conjunto é a reputação. "
     "Qualquer coisa que o reduzisse a um número só voltaria a ser uma pontuação, com o nome que "
     "tivesse."},
    {126, "o que está por trás"},
    {127,
     "O que está por trás de uma nota se conta em dobras de pessoas diferentes, ao longo de "
     "quanto tempo.\n"
     "Diferentes é a parte que o volume não compra. Uma pessoa é uma prova só, por mais "
     "mensagens que mande; a amplitude precisa de outras pessoas, e outras pessoas precisam "
     "concordar. A duração não dá para apressar. Você pode mandar mil mensagens num dia; não "
     "pode ter conhecido duas dúzias de pessoas por cinco anos num dia."},
    {128, "comprimento"},
    {129,
     "Um comprimento conta dobras do comprimento de onda da linha do hidrogênio, o quanto a luz "
     "anda numa oscilação orven. Acima dele são dobras; abaixo, metades, marcadas pelo sinal de "
     "menos."},
    {131, "Comprimentos são a contagem de milímetros em hexadecimal, linear."},
    {132, "agora"},
    {133, "vazio"},
    {159,
     "Nesta base, o tempo passado, os tamanhos e os comprimentos são um número só: quantas vezes "
     "a unidade dobrou, em dígitos duodecimais. O que vem a seguir é a lição inteira, dos doze "
     "dígitos às estrelas."},
    {160, "os dígitos"},
    {161, "hexadecimal"},
    {162,
     "Este é para programadores. Cada número é o que a máquina guarda: idades são a contagem "
     "simples de segundos, tamanhos a contagem simples de bits, ambos em base dezesseis sem "
     "escala — um minuto é 3C, uma hora E10, um megabyte 800000."},
    {163, "Idades são a contagem de segundos em hexadecimal, linear."},
    {165, "Tamanhos são a contagem de bits em hexadecimal, linear."},
    {167, "última onda — ligação {} · perda {} de {} · buffer {}"},
    {168, "nenhuma onda ainda nesta sessão"},
    {169, "Conversa"},
    {170, "‹ Contatos"},
    {171, "nome retomado por alguém novo — NÃO é essa pessoa"},
    {172, "identidade encerrada — conversa congelada"},
    {173, "CLUTCH: {}"},
    {175, "protegido"},
    {176, "☎ {} está mandando onda"},
    {177, "☎ em uma onda — {}"},
    {178, "☎ guardar esta gravação?"},
    {179, " ⚠ sem rota direta"},
    {180, "enviada · {} · {}"},
    {181, "recebida · {}"},
    {182, "entregue"},
    {183, "replicada"},
    {184, "enviando"},
    {185, " · recuperada"},
    {186, " · editada"},
    {187, "antes · {}: {}"},
    {188, " · blob entregue"},
    {189, " · enviando blob"},
    {190, " · não está neste dispositivo"},
    {192, " · {} do outro lado"},
    {193, " · {} da sua parte"},
    {194, "responder"},
    {195, "editar"},
    {196, "copiar"},
    {197, "Abrir este link?"},
    {198, "Abrir"},
    {199, "⚠ o endereço contém caracteres não ASCII"},
};

}  // namespace qorvat::text::translations::portuguese
