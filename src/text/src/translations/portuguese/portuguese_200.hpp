/*
 * Covers the Portuguese wording for leaving the fleet, for the contact page and for atoms and
 * molecules, the group conversations. Several texts describe a procedure spread over two devices,
 * so one side's wording refers to what the other side shows: 204 asks for the words that 200
 * displays, and 205 reports that they differ. Short labels here can have a second wording, kept in
 * flag_set of portuguese.cpp and found under the same key. Changing a label therefore means
 * looking there too, or the first tap and the second would speak of different things.
 */
#pragma once
// Portuguese (Brazilian) interface texts, keys 200 to 299.

#include "translations/frame.hpp"

namespace qorvat::text::translations::portuguese {

// Some sentences quote the label of a control, and the two must match or the user looks for a
// button that does not exist: 280 names "Novo átomo" from 252, 272 and 276 name "Ligar" from 284,
// and 201 sends the reader to "Frota", a page title in kWords. Keys 244, 269, 270, 289 and 290
// have a flagged wording as well. Keys 260 and 266 share one text but are changed separately. In
// 285 and 286 the first {} is the person and the second the thing offered; swapping them would
// reverse the sentence. Keys 271 and 276 both describe leaving, so they must agree.
inline constexpr Entry kEntries200[] = {
    {200, "Palavras de aprovação: {}"},
    {201,
     "Esperando a aprovação de outro dos seus dispositivos (Ajustes → Frota). Ele vai pedir as "
     "palavras acima."},
    {202, "quer sair — vai para um NOVO DONO (aprovar também libera o hardware)"},
    {203, "quer sair — você fica com o hardware (a marca continua sua)"},
    {204, "Digite as palavras mostradas no dispositivo que está saindo:"},
    {205, "Essas palavras não batem com a tela do dispositivo que está saindo."},
    {206, "{} está desvinculado e o hardware liberado — pronto para o novo dono."},
    {207,
     "{} está desvinculado, mas a liberação não foi publicada — use Liberar na linha aposentada "
     "dele para tentar de novo."},
    {208,
     "Este hardware ainda tem a marca do dono anterior. Ele pode liberá-lo na página Frota dele "
     "(Liberar), ou desconectando-o como “novo dono”."},
    {209, "copiado"},
    {210, "reenviar"},
    {211, "buscar"},
    {212, "salvar"},
    {213, "exportar"},
    {214, "exportando a onda…"},
    {215, "descartar"},
    {216, "ao pombal"},
    {217, "{}{} · {}{}"},
    {219, "▶︎ reproduzir"},
    {220, "excluir"},
    {221, "excluindo…"},
    {222, "parar"},
    {223, "sua própria conversa de notas para você"},
    {224, "nome: ainda não compartilhado"},
    {225, "nome: “{}” (o nome publicado dessa pessoa)"},
    {226, "avatar: ainda não compartilhado"},
    {227, "avatar: compartilhado com você"},
    {228, "sem cerimônia, sem cadeia — as linhas vão pela chave da sua frota"},
    {229, "⚠ este nome foi retomado por outra pessoa — mostrando um desconhecido"},
    {230, "identidade encerrada pelo dono"},
    {231, "identidade ainda não dobrada (o primeiro contato ainda está se assentando)"},
    {232, "O que essa pessoa compartilha com você"},
    {233, "histórico: completo neste dispositivo"},
    {234, "histórico: ainda sincronizando"},
    {235, "histórico: parado (nenhuma varredura nesta sessão)"},
    {236, "sem cadeia — entregue por definição"},
    {237, "cadeia tecida — protegida de ponta a ponta"},
    {238, "sempre alcançável (este é você)"},
    {239, "{} {} · {} {} · {} {}"},
    {240, "estas linhas devem bater em cada um dos seus dispositivos"},
    {243, "um dispositivo da frota sai por pedido próprio — veja Ajustes → Frota"},
    {244, "Expulsar"},
    {245, "Ligar numa molécula"},
    {246, "Amigos"},
    {247, "Átomos"},
    {248, "Moléculas"},
    {249, "átomo"},
    {250, "Crie uma molécula!"},
    {251, "Escolha quem ligar. Assim que a pessoa se ligar, este átomo vira uma molécula."},
    {252, "Novo átomo"},
    {253, "Título do átomo"},
    {254, "Achei"},
    {255, "Quem chega vê tudo"},
    {256, "Quem chega vê a partir de quando se liga"},
    {257, "ligando…"},
    {258, "atualizando…"},
    {259, "você saiu"},
    {260, "Pendente…"},
    {261, "Mensagens de molécula chegam na próxima versão"},
    {263, "Membros"},
    {264, "ligado"},
    {265, "saiu"},
    {266, "Pendente…"},
    {267, "você"},
    {268, "era {}"},
    {269, "Silenciar"},
    {270, "Sair"},
    {271,
     "Sair publica a sua saída assinada; os outros criam uma chave nova que você não terá. A sua "
     "cópia do histórico continua legível aqui."},
    {272,
     "Quem você escolher recebe uma oferta de ligação pela conversa que vocês já têm; a pessoa "
     "se liga tocando em Ligar."},
    {273, "Todo mundo que você conhece já está ligado aqui."},
    {274, "Você saiu desta molécula."},
    {275, "Átomos e moléculas"},
    {276,
     "Você só pode criar um átomo: uma conversa só com você dentro, com ou sem nome. As suas "
     "notas são um. A maioria dos seus pode ficar assim.\n"
     "Ligar uma segunda pessoa faz dele uma molécula. É a mesma coisa com outra contagem, como o "
     "hidrogênio vira H₂. Ninguém é dono dela: quem a fundou é só o seu primeiro átomo.\n"
     "A gente se liga por meio de alguém que já está lá. Um membro oferece uma ligação pela "
     "conversa que vocês já têm, e você se liga tocando em Ligar. Ninguém pode ligar você a "
     "nada.\n"
     "Quem está ligado pode trazer qualquer pessoa que conheça. Ninguém pode tirar ninguém além "
     "de si mesmo. Se alguém não é bem-vindo, os outros fundam um átomo novo e se ligam a ele.\n"
     "O título é um rótulo que todos compartilham e qualquer um pode mudar. A identidade real é "
     "um número aleatório criado na fundação, então um título nunca pode ser ocupado, vendido ou "
     "roubado.\n"
     "Cada mensagem é cifrada uma vez e enviada a cada membro. Sair publica a sua saída "
     "assinada; os outros criam uma chave nova que você não terá, e a sua cópia do histórico "
     "continua legível para você. Uma molécula existe enquanto alguém estiver nela.\n"
     "O histórico de antes da sua ligação não é compartilhado, a não ser que o átomo tenha sido "
     "fundado assim."},
    {277, "Átomos que você funda"},
    {278, "O que quem chega pode ver, fixado quando um átomo é fundado."},
    {279, "Seus átomos e moléculas"},
    {280, "Nenhum átomo ainda. Toque em Novo átomo na tela de contatos."},
    {281, "{} oferece uma ligação a {} · {}"},
    {282, "ligado a {}"},
    {283, "oferta de ligação expirada"},
    {284, "Ligar"},
    {285, "você ofereceu a {} uma ligação a {} · aguardando"},
    {286, "você ofereceu a {} uma ligação a {} · ligado"},
    {287, "remove essa pessoa de cada dispositivo da SUA frota"},
    {288, "ela não é avisada — os registros dela continuam dela (ostracismo, não apagamento)"},
    {289, "Limpar ondas"},
    {290, "Limpar histórico"},
    {291,
     "esconde a conversa em cada dispositivo seu e descarta as gravações — a cópia dela continua "
     "dela"},
    {292, "Adicionar um dispositivo"},
    {293, "Confirme só quando o novo dispositivo mostrar que entrou"},
    {294, "ou toque no dispositivo por perto que pede para entrar:"},
    {295, "Sim, está verde — terminar"},
    {296, "toque no orbe para cancelar"},
    {297, "{}   · por perto"},
    {298, "Digite as palavras mostradas no novo dispositivo"},
    {299, "'{}' não é uma das palavras"},
};

}  // namespace qorvat::text::translations::portuguese
