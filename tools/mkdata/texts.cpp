// The start-up texts: the CD track table, help, credits and the three mission lists.
#include "tools/mkdata/texts.h"

#include "common/cp866.h"
#include "tools/mkdata/mkdata.h"

std::string Mk_BlockedText(const std::vector<MkTextBlock>& blocks, const std::string& comment) {
    std::string text;
    if (!comment.empty()) {
        text += comment + "\r\n\r\n";
    }
    for (const MkTextBlock& b : blocks) {
        text += "{" + (b.key.empty() ? std::string() : " " + b.key) + "\r\n";
        for (const std::string& line : b.lines) {
            text += line + "\r\n";
        }
        text += "}\r\n";
    }
    return text;
}

std::string Mk_NetMissionList() {
    return Mk_BlockedText({{"Arena", {Cp866_FromUtf8("Сетевые карты"), ""}},
                           {"Hills", {Cp866_FromUtf8("Холмы"), "Net01"}},
                           {"Lake", {Cp866_FromUtf8("Озеро"), "Net02"}}});
}

namespace {

// The help, the lists and the titles show in fonts 1 and 2, which draw the sliders' pieces at the
// codes of Ё and ё: these texts write "е" for "ё".
std::string Ru(const char* utf8) {
    return Cp866_FromUtf8(utf8);
}

} // namespace

// The help page lists the default keys (the controls screen's first set, which every program starts
// with) and how a mission starts again after the hero's death (the fire control, once his soul may
// rise): the menus' header already names the page, and its last line, which pulses, tells how to leave.
// Each block is "x step": the first line stands right under the header, the others 11 rows apart and
// the last 15, so that on a 320 x 200 screen all of them stay clear of the status display at its foot
// (F1 opens the page over a mission).
std::string Mk_HelpText() {
    return Mk_BlockedText({{"0 0", {Ru("W, S - вперед, назад")}},
                           {"0 11", {Ru("A, D - шаг влево, вправо")}},
                           {"0 11", {Ru("Мышь - поворот, взгляд вверх и вниз")}},
                           {"0 11", {Ru("Левая кнопка мыши - огонь")}},
                           {"0 11", {Ru("Правая кнопка мыши - прыжок")}},
                           {"0 11", {Ru("Пробел - суперпрыжок, Shift - бег")}},
                           {"0 11", {Ru("1..9, 0 - оружие, Q, E - соседнее")}},
                           {"0 11", {Ru("Tab - карта, F5 - задание миссии")}},
                           {"0 11", {Ru("Esc - меню, F6 - настройки, F10 - выход")}},
                           {"0 11", {Ru("Погибли? Через 3 с огонь - начать заново")}},
                           {"0 15", {Ru("Нажмите любую клавишу")}}});
}

std::string Mk_CreditsText() {
    return Mk_BlockedText({{"0", {"K.U.V.", Ru("Свободный набор данных")}},
                           {"19", {Ru("Программа"), Ru("Команда переноса на Linux")}},
                           {"19", {"?" + Ru("Версия #, данные %")}}});
}

// The campaign in the order its missions grow harder: each fields more enemies than the one before.
std::string Mk_CampaignList() {
    return Mk_BlockedText({{"", {Ru("Кампания"), ""}},
                           {"", {Ru("Остров"), "Sng01"}},
                           {"", {Ru("Конвой"), "Convoy"}},
                           {"", {Ru("Побережье"), "Sng02"}},
                           {"", {Ru("Вулкан"), "Sng03"}},
                           {"", {Ru("Озеро"), "Sng05"}},
                           {"", {Ru("Бухта"), "Sng04"}}});
}

std::string Mk_BattleList() {
    return Mk_BlockedText({{"", {Ru("Битва у озера"), "Btl01"}},
                           {"", {Ru("Битва в горах"), "Btl02"}},
                           {"", {Ru("Битва под дождем"), "Btl03"}},
                           {"", {Ru("Битва в метель"), "Btl04"}}});
}

namespace {

void AddCdTracks(MkData& data) {
    Mk_AddText(data, "KUV1.SFS", "CDtracks.txt",
               Mk_BlockedText({{"!BtlBeg!", {"3"}},
                               {"!BtlEnd!", {"6"}},
                               {"!NetBeg!", {"4"}},
                               {"!NetEnd!", {"7"}},
                               {"!Brief!", {"2"}},
                               {"Sng01", {"3"}},
                               {"Sng02", {"4"}},
                               {"Sng03", {"5"}},
                               {"Btl01", {"6"}}},
                              "CD audio track of each mission"));
}

void AddHelp(MkData& data) {
    Mk_AddText(data, "KUVR.SFS", "Help_R.txt", Mk_HelpText());
}

void AddCredits(MkData& data) {
    Mk_AddText(data, "KUVR.SFS", "Credit_R.txt", Mk_CreditsText());
}

void AddMissionLists(MkData& data) {
    Mk_AddText(data, "KUVR.SFS", "MisSng_R.txt", Mk_CampaignList());
    Mk_AddText(data, "KUVR.SFS", "MisNet_R.txt", Mk_NetMissionList());
    Mk_AddText(data, "KUVR.SFS", "MisBtl_R.txt", Mk_BattleList());
}

} // namespace

void Mk_Texts(MkData& data) {
    AddCdTracks(data);
    AddHelp(data);
    AddCredits(data);
    AddMissionLists(data);
}
