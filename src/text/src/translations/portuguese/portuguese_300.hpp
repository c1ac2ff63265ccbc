/*
 * Carries the Portuguese wording for adding, retiring, revoking and wiping devices, for automatic
 * start and for custodians. The texts explain consequences, such as what is erased, what can be
 * undone and which other device must approve, so a loose rewording can mislead someone just before
 * an irreversible step. They also lean on one another: long explanations name the buttons by their
 * labels, and the confirmation wording for those buttons lives in flag_set of portuguese.cpp. A
 * few entries are deliberately in English and are listed in kKeptInEnglish there; translating one
 * means taking its key off that list.
 */
#pragma once
// Portuguese (Brazilian) interface texts, keys 300 to 399.

#include "translations/frame.hpp"

namespace qorvat::text::translations::portuguese {

// All keys from 300 to 399 are present. In 348 the second {} directly follows the full stop, which
// suits a warning that brings its own leading space, as revoke_warning does; with an empty value
// the sentence still ends properly. Keys 350 and 368 both read "Liberar", and 354 and 362 both
// "Revogar", so a new wording has to go into both of a pair and into their flagged forms. Key 361
// promises one tap without confirmation, which agrees with 360 having no flagged wording. The
// legend in 330 repeats the names from 326 to 329, and 365 and 391 quote "Apagar tudo" and
// "Liberar".
inline constexpr Entry kEntries300[] = {
    {300, "Esperando o novo dispositivo… ele deve estar mostrando as palavras dele"},
    {301, "{} dispositivos pedem para entrar — digite as palavras do que está na sua mão"},
    {302, "'{}' não bate com nenhum dispositivo pedindo para entrar"},
    {303, "conferindo {}…"},
    {304, "conferindo… ({} dispositivos)"},
    {305, "As palavras batem — adicionando…"},
    {306, "Finalizando…"},
    {307, "Preparando…"},
    {308,
     "Este dispositivo ainda não tem a chave da frota — faça isto a partir de outro dos seus "
     "dispositivos."},
    {309, "A chave deste dispositivo ainda não está pronta — tente de novo daqui a pouco."},
    {310, "{} vinculado — ele ficou verde?"},
    {311, "Adicionando {}…"},
    {312, "Dispositivo adicionado √"},
    {313, "Erro: {}"},
    {314, "Adicione este dispositivo a partir de um que já seja seu:"},
    {315, "Falha ao entrar: {}"},
    {316, "a solicitação falhou: {}"},
    {317, "Seus dispositivos"},
    {318, "Toque num nome para copiar a chave dele."},
    {319, "Signatures: fleet floor {} — {} of {} devices declared the full basket"},
    {320, "signs with {}"},
    {321, "locked out on the chain"},
    {322, "este dispositivo"},
    {323, "aposentado — continua seu"},
    {324, "revogado"},
    {325, "conectado"},
    {326, "LAN"},
    {327, "WAN"},
    {328, "Direto"},
    {329, "Relé"},
    {330, "verde LAN · azul Direto · âmbar WAN · cinza Relé"},
    {331, "desconectado"},
    {332, "conectado · {}"},
    {333, "{} · ligação segura pendente"},
    {334, "um dispositivo"},
    {335, "{} encontrado por perto"},
    {336, "{} pede para sair da sua frota — aprove em Ajustes → Frota."},
    {337, "{} saiu da frota."},
    {338, "Não deu para publicar a saída — verifique a conexão e tente de novo."},
    {339,
     "Este é o último dispositivo da sua identidade — ele não pode sair. Adicione outro "
     "dispositivo primeiro e depois aposente este."},
    {340, "Nenhuma identidade atestada para remover."},
    {341, "Saída pedida — aprove a partir de outro dos seus dispositivos (Ajustes → Frota)."},
    {342, "Não deu para montar o pedido de saída — tente de novo."},
    {343, "{} liberado — agora pode entrar numa identidade nova."},
    {344, "Não deu para liberar — verifique a conexão e tente de novo."},
    {345, "{} reintegrado — pode voltar à frota no próximo atestado."},
    {346, "{} revogado — não pode mais agir nesta frota."},
    {347, "Digite seu handle para confirmar a reintegração de {}."},
    {348, "Digite seu handle para confirmar a revogação de {}.{}"},
    {349, "{} copiado"},
    {350, "Liberar"},
    {351, "Ponte"},
    {352, "Aprovar saída"},
    {353, "Reintegrar"},
    {354, "Revogar"},
    {355,
     "O seu histórico de mensagens só existe neste dispositivo — adicione um dispositivo para "
     "replicá-lo."},
    {356,
     "Só um dispositivo pode pedir para sair — e o hardware dele continua seu até você "
     "liberá-lo."},
    {357, "Adicionar dispositivo"},
    {358, "Renomear"},
    {359, "Bloquear"},
    {360, "Matar"},
    {361,
     "Larga a sua identidade e fecha o qorvat na hora, um toque, sem confirmação. Nada é "
     "apagado: abra o qorvat de novo e digite seu handle para voltar."},
    {362, "Revogar"},
    {363,
     "Impede este dispositivo de agir como você: a sua frota o recusa, a chave da frota gira "
     "para longe dele, e ele se apaga — nem apagar tudo e atestar de novo o traz de volta. Nada "
     "aqui é apagado, e ele continua na cadeia da sua frota. Reintegre-o a partir de outro dos "
     "seus dispositivos. Use isto para a gaveta, ou quando o hardware não está mais nas suas "
     "mãos."},
    {364,
     "Precisa de outro dos seus dispositivos. Uma revogação é desfeita a partir de um OUTRO "
     "dispositivo — um dispositivo revogado nunca pode se reintegrar — então numa frota de um só "
     "ela encerraria a sua identidade. Adicione um dispositivo e isto ganha vida."},
    {365,
     "Precisa de outro dos seus dispositivos. Sair da frota exige que um segundo dispositivo "
     "aprove, e a sua identidade precisa viver em algum lugar — então o último dispositivo não "
     "pode se desconectar sozinho. Use Apagar tudo para limpar este dispositivo, ou adicione um "
     "dispositivo antes para passar este adiante."},
    {366,
     "Adicione outro dispositivo primeiro — só outro dos seus dispositivos pode reintegrar "
     "este."},
    {367, "Apagar tudo"},
    {368, "Liberar"},
    {369, "Segurança: forte   ·   Recuperação: não configurada"},
    {370, "Carregar ao iniciar"},
    {371,
     "Inicia o qorvat em segundo plano no login e o mantém rodando quando a janela fecha "
     "(visível na lista de inicialização do seu sistema). Junto com o auto-atestar abaixo, um "
     "reinício volta alcançável sem digitar nada."},
    {372, "Ponte à prova de balas (linha de vida sem janela)"},
    {373,
     "Mantém um qorvat sem janela rodando nesta máquina o tempo todo: as suas mensagens "
     "continuam chegando e se replicando aqui, o histórico continua servido à sua frota e aos "
     "seus amigos, e a ponte continua alcançável — um backup permanente da sua identidade se "
     "outro dispositivo se perder. Se o app ou toda a sessão da área de trabalho morrer, ele "
     "volta em segundos, atestado de novo sem digitar nada (como o modo autônomo). Uma janela "
     "que você abre sempre assume sem tropeço."},
    {374, "Não deu para mudar o serviço de linha de vida: {}"},
    {375, "⚠ Auto-atestar ao reiniciar (autônomo)"},
    {376, "Auto-atestar ao reiniciar (autônomo)"},
    {377,
     "Digite seu handle de novo para ARMAR. Depois disso, esta máquina vira você a cada "
     "reinício sem digitar nada."},
    {378, "Digite seu handle de novo para desarmar:"},
    {379, "O handle não bateu — tente de novo."},
    {380,
     "Depois disso, um reinício retoma a sua identidade sem digitar nada — quem ligar esta "
     "máquina é você. Feito para máquinas que você controla fisicamente."},
    {381, "Auto-atestar autônomo ARMADO — esta máquina reinicia como você"},
    {382, "Auto-atestar autônomo desarmado"},
    {383, "Não deu para mudar o item de inicialização: {}"},
    {384, "Custódios"},
    {385, "Ser custódio de outras pessoas"},
    {386,
     "Uma caixa só, de propósito: os custódios nunca sabem de quem é a recuperação que guardam, "
     "e os donos nunca sabem quais amigos guardam a sua. Ninguém pode ser pressionado por um "
     "nome que nunca recebeu, e para conspirar é preciso antes adivinhar com quem."},
    {387, "Quatro ações, ordenadas pelo quanto destroem. A cor é o aviso."},
    {388,
     "Nada está atestado neste dispositivo, então há uma ação só: apagar. A cor é o aviso."},
    {389,
     "Apaga tudo o que o qorvat guarda neste dispositivo: o cofre selado, o vínculo da "
     "identidade e o registro. Nada aqui pode ser lido sem o handle dele, então esta é a saída "
     "para um dispositivo que era de outra pessoa, ou para um handle que ninguém vai digitar de "
     "novo. Irreversível aqui; o histórico da identidade continua nos outros dispositivos dela, "
     "e este hardware continua listado naquela frota até que um desses dispositivos o remova. "
     "Depois, digite um handle para começar do zero."},
    {390,
     "Bloqueia este dispositivo até você digitar seu handle de novo. Totalmente reversível — "
     "nada é apagado, nada muda para a sua frota."},
    {391,
     "Destrói o cofre e desfaz o atestado deste dispositivo — irreversível aqui; a sua "
     "identidade e o seu histórico continuam nos seus outros dispositivos. Ele CONTINUA na sua "
     "frota e continua seu: digite seu handle para recomeçá-lo vazio. Para passar o hardware "
     "adiante, use Liberar."},
    {392,
     "Desconecta, apaga e remove este dispositivo da sua frota, liberando o hardware para quem "
     "ficar com ele — essa pessoa pode torná-lo dela. Outro dos seus dispositivos aprova, e essa "
     "aprovação conclui a passagem. O jeito certo de vender ou dar um dispositivo."},
    {393, "Tema"},
    {394, "Moldura escura"},
    {395, "Moldura clara"},
    {396, "Cores dos participantes (provisório → L≈50% perceptual)"},
    {397, "Zoom / tamanho do texto"},
    {398, "Calibração de cor (painel Android)"},
    {399, "Notificações"},
};

}  // namespace qorvat::text::translations::portuguese
