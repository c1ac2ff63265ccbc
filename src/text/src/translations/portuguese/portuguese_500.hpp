/*
 * Holds the last hundred of the Brazilian Portuguese table as a constant array of key and text
 * pairs. The key in each pair ties a text to its place in the interface, so a table built from the
 * array depends on these numbers and not on the position of a row. Most rows are plain literals;
 * two draw on the English parts header, so that the maker's word is spelled in one place for both
 * languages. Everything is constexpr at namespace scope, so nothing has to be set up at run time
 * before the texts are read.
 */
#pragma once
// Portuguese (Brazilian) interface texts, keys 500 to 627.

#include "../../ui_text_english_parts.hpp"
#include "translations/frame.hpp"

namespace qorvat::text::translations::portuguese {

// A named constant rather than an expression inside the table: entry 604 hands it to
// english::joined, and at namespace scope the object lives as long as the program, as the array
// does. It must stay above kEntries500, which uses it in its initialiser. The pieces carry their
// own spaces, one at the end of the first and one at the start of the last; without them the
// maker's word would run into its neighbours. For a word W the text reads "saiba mais sobre W em".
// Entry 603 shows the same constant alone, so the two rows agree.
inline constexpr auto kLearnMore = english::join("saiba mais sobre ", english::kMakerWord, " em");

// Keys rise from 505 to 638 with a gap from 584 to 594. Neighbouring literals are glued with
// nothing between them, so a piece that breaks mid-sentence keeps its trailing space: in 598,
// "este host " must not lose it before "reiniciou". Texts 599 and 600 open with a newline so that,
// put after earlier output, they start a line of their own. The {} marks carry no numbers, so
// reordering a sentence also changes which value lands where. In 620 the octal escapes \020 and
// \033 are the codes 16 and 27, the ends of a run of twelve, one per duodecimal digit.
inline constexpr Entry kEntries500[] = {
    {505, "Nota opcional"},
    {506, "Adicionar um campo próprio"},
    {507, "Identidade"},
    {508, "O seu handle É a sua identidade — você não precisa configurar nada disto."},
    {509, "Trocar avatar…"},
    {510, "Arraste e solte uma imagem sobre a janela do Qorvat"},
    {511, "Perfil salvo √"},
    {512, "Sem alterações"},
    {513, "Esse campo já existe"},
    {514, "Adicionado “{}”"},
    {515, "Nome"},
    {516, "Contato"},
    {517, "Lugar"},
    {518, "Pessoal"},
    {519, "Trabalho"},
    {520, "Sensível"},
    {521,
     "marcado = compartilhado com todos os amigos\n"
     "ajuste por amigo na página dele"},
    {522, "Personalizado"},
    {523, "Nome preferido"},
    {524, "Primeiro nome"},
    {525, "Nome do meio"},
    {526, "Sobrenome"},
    {527, "Apelido"},
    {528, "Prefixo"},
    {529, "Sufixo"},
    {530, "Nome de solteira"},
    {531, "Pronúncia"},
    {532, "E-mail"},
    {533, "Telefone"},
    {534, "Site"},
    {535, "Outro mensageiro"},
    {536, "Endereço"},
    {537, "Lat / lon"},
    {538, "Fuso horário"},
    {539, "Data de nascimento"},
    {540, "Pronomes"},
    {541, "Gênero"},
    {542, "Idiomas"},
    {543, "Bio curta"},
    {544, "Organização"},
    {545, "Cargo"},
    {546, "Documento de identidade / CPF"},
    {547, "Passaporte"},
    {548, "Carteira de motorista"},
    {549, "Número fiscal"},
    {550, "Contato de emergência"},
    {551, "▶︎ gravação · {}{}"},
    {552, "■ reproduzindo · {}%"},
    {553, "{}{} · {}{}"},
    {554, "Abrir"},
    {555, "‹ Voltar"},
    {556, "decodificando…"},
    {557, "{} · {} · perda {} de {} · buffer {}"},
    {558, "grande demais para ler aqui — salvo no lugar"},
    {559, "solte um arquivo na conversa para enviá-lo"},
    {560, "a inspeção falhou: {}"},
    {561, "regravando no cofre…"},
    {562, "reenviada pela cadeia"},
    {563, "reenviada pela frota (sem cadeia neste dispositivo)"},
    {564, "buscando nos seus dispositivos…"},
    {565, "não dá para reproduzir agora (há uma onda ativa?)"},
    {566, "guardando a gravação…"},
    {567, "{} / {}"},
    {568, "Tudo"},
    {569, "ondas"},
    {570, "texto"},
    {571, "salvo → {}"},
    {572, "falha ao salvar — veja o registro"},
    {573,
     "não dá para concluir\n"
     "essa pessoa responde como outra identidade; remova e adicione de novo"},
    {574, "outro dispositivo"},
    {575, "protegido em {}\nsincronizando para este dispositivo…"},
    {576, "protegendo em {}…"},
    {577,
     "protegido em outro dos seus dispositivos\n"
     "sincronizando para este…"},
    {578, "… ({} bytes anteriores no host)\n{}"},
    {579, "(o shell da ponte não iniciou: {})"},
    {580, "(sem saída, exit {})"},
    {581, "{}\n[exit {}]"},
    {582, "(o shell morreu: {} — sessão nova no próximo comando)"},
    {583, "(o arquivo solto não pôde pousar em {})"},
    {595, "…(saída anterior descartada)\n{}"},
    {596, "Esse dispositivo ainda não está vinculado como irmão."},
    {597, "o shell encerrou"},
    {598,
     "…(stop recebido — nada está rodando aqui; se havia um comando em andamento, este host "
     "reiniciou e o fluxo dele se perdeu)"},
    {599,
     "\n"
     "…(sem resposta ao Stop — prompt liberado; o comando pode ainda estar rodando no host)"},
    {600,
     "\n"
     "…(fluxo perdido — o host caiu no meio do comando; ele pode ainda estar rodando lá. Abra a "
     "ponte de novo para uma sessão nova.)"},
    {601, "…(comando não entregue — o host nunca o confirmou; prompt liberado)"},
    {602, "killswitch pronto"},
    {603, english::kMakerWord},
    {604, english::joined(kLearnMore)},
    {605,
     "O Qorvat não tem contas nem senhas. O seu handle é a chave: você o digita para provar quem "
     "é, e ele nunca é guardado nem enviado a lugar nenhum.\n"
     "Não há servidores de mensagens. As mensagens viajam entre os dispositivos de uma conversa "
     "e não pousam em nenhum outro lugar, então não existe uma terceira cópia de nada.\n"
     "Isso torna apagar algo real. Quando duas pessoas concordam em apagar uma conversa, ela "
     "some como some uma conversa falada. Apagar sozinho fica visível para a outra pessoa, então "
     "acordo e traição sempre parecem diferentes."},
    {606, "consentimento"},
    {607,
     "Tudo no Qorvat é consentido. Uma amizade começa com duas assinaturas e termina com duas. "
     "Um dispositivo entra na sua frota só quando os dois lados aprovam.\n"
     "Não há expulsão, nem remoção, nem administrador. Nada acontece à sua identidade sem que a "
     "sua própria chave assine."},
    {608, "TOKEN"},
    {609,
     "TOKEN é a recuperação por meio de pessoas em quem você confia. Perca todos os "
     "dispositivos e os custódios que você escolheu podem trazer você de volta.\n"
     "Nenhum custódio sabe de quem é a recuperação que guarda, e nenhum dono sabe quais amigos "
     "guardam a sua. Um nome que ninguém tem não pode ser exigido de ninguém, e custódios que "
     "não se acham têm muito mais dificuldade de se juntar."},
    {610, "onda + feixe"},
    {611,
     "Uma onda é voz. Um feixe é luz — vídeo, a caminho. O Qorvat não tem chamadas. Uma chamada "
     "entrega a sua voz a um terceiro para levar, e todo mundo combina de fingir que ninguém a "
     "guardou — mas os dados hoje são o meio de armazenamento, então toda chamada digital É "
     "gravada, só que não por você. Uma onda não tem operadora, nem conta, nem empresa no meio: "
     "a sua voz viaja entre os seus dispositivos e não pousa em nenhum outro lugar.\n"
     "Cada onda e cada feixe é gravado com honestidade: quando termina, a gravação é SUA para "
     "guardar, apagar ou encaminhar, como qualquer mensagem ou e-mail — você confiou na pessoa "
     "para quem mandou a onda. Uma gravação que nunca tocou num Google ou num Meta é outra coisa "
     "que uma que vive nos servidores deles."},
    {612, "Versão {}"},
    {613, "Relógio {} fora do certo (±{})"},
    {614, "Relógio — ainda não verificado"},
    {615, "{} ponto {}"},
    {616, "duodecimal"},
    {617,
     "ninguém consegue saber se a chave existe,\n"
     "onde ela vive, ou se tudo não passa de piada\n"
     "não se arranca uma resposta à força\n"
     "quando a resposta honesta não tem solução\n"
     "o custódio perfeito é aquele que não pode ser levado\n"
     "a entender do que é custódio\n"
     "~ anonymous"},
    {618, "por que duodecimal"},
    {619, "O que é a base dez"},
    {620,
     "Os números arábicos que você acabou de escolher são um sistema posicional: o valor de um "
     "dígito depende de onde ele está, e cada posição vale dez vezes a da direita. 305 são três "
     "centenas, nenhuma dezena e cinco unidades, e o zero faz um trabalho de verdade, segurando "
     "a posição das dezenas. Dez é a base porque duas mãos têm dez dedos.\n"
     "O qorvat escolheu doze porque doze se divide por dois, três, quatro e seis, e as frações "
     "do dia a dia saem exatas. E conta em dobras porque é assim que uma régua de cálculo "
     "multiplica: somando comprimentos. Em duodecimal, os doze dígitos vão de \020 a \033.\n"
     "Com os números arábicos ligados, tudo isso fica de lado: cada número aparece nos dígitos "
     "de sempre, de 0 a 9."},
    {621,
     "O Qorvat conta em duodecimal, base doze, em que uma metade, um terço e um quarto saem com "
     "um dígito só.\n"
     "O seletor acima muda a interface inteira entre duodecimal e decimal. Nada quebra, qualquer "
     "que seja a escolha."},
    {622, "Idioma"},
    {623, "Ajustes"},
    {624, "‹ Voltar"},
    {625, "Duodecimal"},
    {626, "Hexadecimal"},
    {627, "Arábico"},
    {628, "arquivo principal reparado a partir do espelho · raízes {}, espinhas {}, nós de índice {}, folhas de valor {}, sulcos {}"},
    {629, "arquivo espelho reparado a partir do principal · raízes {}, espinhas {}, nós de índice {}, folhas de valor {}, sulcos {}"},
    {630, "reconstrução do arquivo principal a partir do espelho · {} de {} blocos copiados"},
    {631, "reconstrução do arquivo espelho a partir do principal · {} de {} blocos copiados"},
    {632, "o arquivo principal falhou — o arquivo espelho serve sozinho; a próxima abertura que puder gravar o principal o reconstrói"},
    {633, "o arquivo espelho foi descartado — o principal serve sozinho; a próxima abertura reconstrói o espelho"},
    {634, "uma contagem que cresce de uma abertura para outra significa que esse arquivo continua falhando"},
    {635, "Não enviado — ainda não há ligação ativa. O teu texto fica na caixa."},
    {636, "⚠ ainda não dá para atender — reconectando com {}"},
    {637, "ida e volta {} ms · perdidos {}/{} · buffer {}"},
    {638, "ticks da interface — p50 {} · p99 {} · máx {} · passo mais lento {}"},
};

}  // namespace qorvat::text::translations::portuguese
