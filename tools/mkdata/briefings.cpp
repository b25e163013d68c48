// The briefing files of the sample set: framed screens with scroll buttons and a help bar in the
// three stored sizes, and an illustrated text per campaign mission.
#include "tools/mkdata/briefings.h"

#include "common/bytes.h"
#include "common/cp866.h"
#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/screens.h"

#include <array>
#include <cmath>
#include <string>
#include <tuple>

namespace {

struct Rect {
    int x, y, w, h;
};

// A filled rectangle of one colour with a lighter rim.
std::vector<uint8_t> Button(int w, int h, uint8_t fill, bool arrowUp) {
    std::vector<uint8_t> px(size_t(w) * size_t(h), fill);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            const bool rim = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            // a triangle pointing up or down
            const int row = arrowUp ? y : h - 1 - y;
            const bool arrow = std::abs(x - w / 2) <= row / 2 && row >= 2 && row < h - 2;
            if (rim || arrow) {
                px[size_t(y) * size_t(w) + size_t(x)] = uint8_t(fill + 40);
            }
        }
    }
    return px;
}

// The whole stored screen: a ramp of frame colours with the text window cleared to black.
std::vector<uint8_t> FramePixels(int width, int height, Rect window) {
    std::vector<uint8_t> px(size_t(width) * size_t(height));
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            const bool inside =
                x >= window.x && x < window.x + window.w && y >= window.y && y < window.y + window.h;
            px[size_t(y) * size_t(width) + size_t(x)] =
                inside ? 0 : uint8_t(1 + ((x / 4 + y / 4) % 2) * 30 + (y * 60) / height);
        }
    }
    return px;
}

std::vector<uint8_t> Disc(int w, int h) {
    std::vector<uint8_t> px(size_t(w) * size_t(h));
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            const double u = (x - w / 2.0) / (w / 2.0), v = (y - h / 2.0) / (h / 2.0);
            const double r = std::sqrt(u * u + v * v);
            px[size_t(y) * size_t(w) + size_t(x)] = r < 1.0 ? uint8_t(100 + int(r * 100)) : 0;
        }
    }
    return px;
}

std::string Ru(const char* utf8) {
    return Cp866_FromUtf8(utf8);
}

} // namespace

std::span<const MkBriefing> Mk_CampaignBriefings() {
    // Shown in font 1 under the mission's title, which the screen draws itself. The texts write "е"
    // for "ё": that font's code for it is the sliders' knob. '^' starts a paragraph, '~' marks words
    // out, "{Isle}" is a picture. The first mission's briefing is the player's first: it also names
    // the controls, the teleport and how a mission starts again after the hero's death (the fire
    // control once his soul may rise, 94 ticks after it), and it is longer than the window, so that it
    // scrolls. A newcomer who walks a while before he fires passes the tower while it stands, and
    // nothing in the mission stops him, so the briefing says that the teleport waits for the targets
    // and how to come back: along the run, whose end the tower stands at, with the rounds that lie off
    // it and that the map shows.
    static constexpr MkBriefing kBriefings[] = {
        {"Sng01", "Танки противника высадились на острове и идут к нашему штабу у вас за спиной.^{Isle}^"
                  "~Задача:~ уничтожить пушечную башню в конце ровной гряды прямо впереди. Над островом "
                  "дымка: башню видно только вблизи. На обычной сложности целью будет и танк в холмах, на "
                  "высокой - еще один танк и катера у берега.^"
                  "~Оружие:~ пулемет лежит в двух шагах перед вами: идите вперед и стреляйте, пули долетят "
                  "до башни. Энергия - на пути, патроны и ракетная установка - в стороне, их видно на "
                  "карте.^"
                  "~Управление:~ W и S - вперед и назад, A и D - шаг в сторону, мышь - поворот и взгляд. "
                  "Левая кнопка мыши - огонь, правая - прыжок. Tab - карта, F5 - снова это задание, F1 - "
                  "помощь.^"
                  "~Телепорт~ загорится за башней, только когда все цели уничтожены (F5 покажет, сколько "
                  "осталось). Подойдите к нему, и он опустится к вам.^"
                  "~Прошли мимо башни,~ а телепорта нет? Повернитесь и идите назад по гряде, стреляя: башня "
                  "стоит в ее конце. Кончились патроны - возьмите запасные в стороне.^"
                  "~Если вы погибли:~ через 3 секунды нажмите огонь - левую кнопку мыши. Душа поднимется в "
                  "небо, и миссия начнется заново.^"
                  "~Осторожно:~ на обычной и высокой сложности танк, не отмеченный как цель, обойдет остров "
                  "и нападет на штаб.^"
                  "~Удачи!~"},
        {"Convoy", "Наш транспорт с грузом идет по холмам мимо дымящего вулкана.^"
                   "~Задача:~ уничтожить брошенный склад горючего прямо перед вами, ниже по склону, пока его "
                   "не захватил противник. Пулемет лежит у ваших ног. Телепорт откроется на пути к складу, "
                   "когда склад будет уничтожен и транспорт дойдет до места.^"
                   "Шагающие машины с фабрики на востоке скоро выйдут к дороге: не задерживайтесь. "
                   "Над холмами гроза."},
        {"Sng02", "Шагающие машины и лягушки держат дальний берег болота, у телепорта стоит башня.^"
                  "~Задача:~ уничтожить шагающие машины, лягушку и башню, сохранить нашу базу.^"
                  "Вода в болоте ядовита: обходите ее берегом. Разрядник и огнемет лежат у базы."},
        {"Sng03", "Последняя база противника укрылась за вулканом.^"
                  "~Задача:~ сбить самолет и пчелу, уничтожить гриб и выдвижную пушку с ее охраной. Нашу "
                  "базу у подножия нужно сохранить.^"
                  "Лава то поднимается, то опускается: не задерживайтесь в низинах. Притяжение здесь "
                  "сильнее, прыжки ниже. Пушка и миномет лежат по пути."},
        {"Sng04", "Береговая батарея, подводные лодки и катер стерегут бухту.^"
                  "~Задача:~ уничтожить все пушки батареи, подводные лодки и катер.^"
                  "По дороге из земли выскакивают скрытые пушки: не стойте на месте. Идет дождь, видно "
                  "недалеко. Когда батарея замолчит, берег под ней обрушится: сразу уходите к телепорту."},
        {"Sng05", "Танки всех тяжелых типов стерегут замерзшее озеро, над ним летают бомбардировщик и "
                  "самолеты-смертники.^"
                  "~Задача:~ уничтожить танки, бомбардировщик, машину, катер, лягушку и шар, затем "
                  "пройти к телепорту за озером.^"
                  "Лед скользкий: тормозите заранее. Суперогнемет лежит рядом с вами."},
        {"Walk", "Телепорт в нескольких шагах впереди."},
        // Beside the lists, for the runs that start them in the campaign's place: each has what a
        // campaign mission has.
        {"Meshes", "Впереди бочка, за ней энергостанция, склад и фабрика, которая выпускает грибы. Пулемет "
                   "лежит в шаге перед вами."},
        {"Shore", "Северо-восточный берег острова. Деревья растут вдоль воды, энергия лежит у деревьев."},
        {"Outpost", "Аванпост над бухтой: вы в кольце из одиннадцати башен, ближе к вам двенадцать скрытых "
                    "пушек. В бухте ходят подводные лодки, в холмах - шагающие машины.^"
                    "~Задача:~ уничтожить их всех, затем пройти к телепорту."},
        {"Raiders", "У озера вас окружают машины, лягушки, шары и самолеты-смертники.^"
                    "~Задача:~ уничтожить их всех, затем пройти к телепорту."},
        {"Fliers", "Над хребтом и озером летают самолеты, пчелы и грибы.^"
                   "~Задача:~ сбить их всех, затем пройти к телепорту."},
    };
    return kBriefings;
}

std::vector<uint8_t> Mk_BriefPart(int x, int y, int width, int height, std::span<const uint8_t> pixels) {
    std::vector<uint8_t> out(8);
    PutU16(out.data(), uint16_t(x));
    PutU16(out.data() + 2, uint16_t(y));
    PutU16(out.data() + 4, uint16_t(width));
    PutU16(out.data() + 6, uint16_t(height));
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

std::vector<uint8_t> Mk_BriefPicture(int width, int height, std::span<const uint8_t> pixels) {
    std::vector<uint8_t> out = {'P', 'I', 'C', 0, 0, 0, 0, 0};
    PutU16(out.data() + 4, uint16_t(width));
    PutU16(out.data() + 6, uint16_t(height));
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

std::vector<uint8_t> Mk_BriefText(const std::string& text) {
    std::vector<uint8_t> out(text.begin(), text.end());
    out.push_back(0);
    return out;
}

std::vector<uint8_t> Mk_BriefPalette() {
    std::vector<uint8_t> p(768);
    for (int i = 1; i < 240; i++) {
        p[size_t(i) * 3 + 0] = uint8_t(20 + i / 2);
        p[size_t(i) * 3 + 1] = uint8_t(30 + i / 2);
        p[size_t(i) * 3 + 2] = uint8_t(std::min(255, 80 + i));
    }
    const std::array<std::array<uint8_t, 3>, 4> text = {
        {{230, 190, 60}, {200, 200, 200}, {255, 255, 90}, {255, 255, 255}}};
    for (size_t k = 0; k < text.size(); k++) {
        for (size_t c = 0; c < 3; c++) {
            p[(240 + k) * 3 + c] = text[k][c];
        }
    }
    return p;
}

void Mk_BriefScreenParts(MkData& data, const std::string& archive, const std::string& prefix, int width,
                         int height) {
    const int m = width / 16;
    const Rect window{m, m, width - 3 * m, height - 4 * m};
    const int bw = m, bh = m;
    const int bx = window.x + window.w + m / 2;
    const std::string dir = prefix;
    Mk_AddBytes(data, archive, dir + "BrFrame.pi_",
                Mk_BriefPart(window.x, window.y, window.w, window.h, FramePixels(width, height, window)));
    const std::array<std::pair<const char*, uint8_t>, 3> looks = {{{"On", 200}, {"Of", 120}, {"No", 50}}};
    for (const auto& [look, fill] : looks) {
        Mk_AddBytes(data, archive, dir + "BrBUp" + look + ".pi_",
                    Mk_BriefPart(bx, window.y, bw, bh, Button(bw, bh, fill, true)));
        Mk_AddBytes(data, archive, dir + "BrBDn" + look + ".pi_",
                    Mk_BriefPart(bx, window.y + window.h - bh, bw, bh, Button(bw, bh, fill, false)));
    }
    const int barH = std::max(16, m + 4);
    std::vector<uint8_t> bar(size_t(window.w) * size_t(barH), 20);
    Mk_AddBytes(data, archive, dir + "BrHelp.pi_",
                Mk_BriefPart(window.x, height - barH - m / 2, window.w, barH, bar));
}

void Mk_Briefings(MkData& data) {
    const std::vector<uint8_t> palette = Mk_BriefPalette();
    const std::array<std::tuple<const char*, int, int>, 3> sizes = {
        {{"", 320, 200}, {"~", 320, 240}, {"_", 640, 480}}};
    for (const auto& [prefix, w, h] : sizes) {
        Mk_BriefScreenParts(data, "KUV0.SFS", prefix, w, h);
        std::vector<uint8_t> descent(size_t(w) * size_t(h));
        for (int y = 0; y < h; y++) {
            for (int x = 0; x < w; x++) {
                descent[size_t(y) * size_t(w) + size_t(x)] =
                    uint8_t(2 + ((x * 7 + y * 3) / (w / 40 + 1)) % 200);
            }
        }
        Mk_AddBytes(data, "KUV0.SFS", std::string(prefix) + "Descent.pip",
                    Mk_FullScreenPicture(w, h, descent, palette));
    }
    for (const MkBriefing& b : Mk_CampaignBriefings()) {
        const std::string base = std::string("BRIEF\\") + b.mission;
        Mk_AddBytes(data, "KUVR.SFS", base + ".brf", Mk_BriefText(Ru(b.text)));
        Mk_AddBytes(data, "KUVR.SFS", base + ".pal", palette);
    }
    Mk_AddBytes(data, "KUVR.SFS", "BRIEF\\Isle.pip", Mk_BriefPicture(96, 48, Disc(96, 48)));
}
