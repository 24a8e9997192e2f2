// The first run end to end: from an empty profile the questionnaire comes first, in the
// top-left corner; two boxes ticked with the mouse lead to a report whose texts are read
// off a screenshot; closing it shows the launcher, and the profile records the run.
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

#include "support/TestScreenFixture.h"

namespace e2e {
namespace {

constexpr const char* kQuestionnaireTitle = "テスト項目チェックウィザード";
constexpr const char* kReportTitle = "テスト項目チェック結果";
// Template sizes in dialog units, and the controls used, as x, y, width, height.
constexpr double kQuestionnaireWidthDu = 253, kQuestionnaireHeightDu = 200;
constexpr double kReportWidthDu = 251, kReportHeightDu = 200;
struct DuRect {
    double x, y, width, height;
};
constexpr DuRect kScrollingGamesBox{5, 40, 128, 10};   // 1013
constexpr DuRect kVideoViewingBox{5, 64, 144, 10};     // 1004
constexpr DuRect kShowResultButton{180, 181, 68, 14};  // 1008
constexpr DuRect kNeededEdit{5, 16, 241, 12};          // 1009
constexpr DuRect kTestableEdit{5, 44, 241, 13};        // 1010
constexpr DuRect kExplanationEdit{5, 73, 241, 103};    // 1011
constexpr DuRect kEndCheckButton{181, 180, 65, 14};    // 1015

QRect ToPixels(const TopLevel& dialog, double widthDu, double heightDu, const DuRect& r) {
    const double ux = dialog.geometry.width / widthDu, uy = dialog.geometry.height / heightDu;
    return QRect(dialog.geometry.x + static_cast<int>(r.x * ux), dialog.geometry.y + static_cast<int>(r.y * uy),
                 static_cast<int>(r.width * ux), static_cast<int>(r.height * uy));
}

// Text is read by finding its glyphs: the expected text is drawn in the dialogs' font
// (IPAGothic, which stands in for "ＭＳ ゴシック" at 12 points: 16 pixels), both pictures
// are reduced to ink and paper, and the drawn ink is looked for in the screenshot.
QGuiApplication& TextRenderer() {
    static int argc = 1;
    static char name[] = "quorvale_e2e";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        if (QGuiApplication::instance() == nullptr) qputenv("QT_QPA_PLATFORM", "offscreen");
        return QGuiApplication::instance() != nullptr ? static_cast<QGuiApplication*>(QGuiApplication::instance())
                                                      : new QGuiApplication(argc, argv);
    }();
    return *app;
}

std::vector<std::vector<bool>> Ink(const QImage& image) {
    std::vector<std::vector<bool>> ink(static_cast<size_t>(image.height()), std::vector<bool>(image.width()));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ink[y][x] = qGray(image.pixel(x, y)) < 128;
    return ink;
}

QFont DialogFont() {
    TextRenderer();
    QFont font(QStringLiteral("IPAGothic"));
    font.setPixelSize(16);
    return font;
}

QImage DrawText(const QString& text) {
    const QFont font = DialogFont();
    const QFontMetrics metrics(font);
    QImage image(metrics.horizontalAdvance(text) + 2, metrics.height(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(1, metrics.ascent(), text);
    return image;
}

// The best share of the text's ink found at one place in the area: 1 is every ink pixel
// of the drawn text present there, with as much ink around it.
double FindText(const QImage& area, const QString& text) {
    const auto glyphs = Ink(DrawText(text));
    const auto seen = Ink(area);
    const int th = static_cast<int>(glyphs.size()), tw = th ? static_cast<int>(glyphs[0].size()) : 0;
    std::vector<QPoint> inkPoints;
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x)
            if (glyphs[y][x]) inkPoints.emplace_back(x, y);
    if (inkPoints.empty()) return 0;
    double best = 0;
    for (int oy = 0; oy + th <= area.height(); ++oy) {
        for (int ox = 0; ox + tw <= area.width(); ++ox) {
            int hits = 0, extra = 0;
            for (const QPoint& p : inkPoints) hits += seen[oy + p.y()][ox + p.x()];
            if (hits < static_cast<int>(inkPoints.size()) * 6 / 10) continue;
            for (int y = 0; y < th; ++y)
                for (int x = 0; x < tw; ++x) extra += seen[oy + y][ox + x] && !glyphs[y][x];
            best = std::max(best, static_cast<double>(hits - extra) / inkPoints.size());
        }
    }
    return best;
}

// A text counts as read where at least 85 % of its ink matches; glyph edges may differ a
// little between the program's window and this drawing.
constexpr double kRead = 0.85;

class FirstRunE2E : public TestScreenE2E {};

TEST_F(FirstRunE2E, QuestionnaireThenReportThenLauncherAndTheRunIsRecorded) {
    ASSERT_EQ(QFontInfo(DialogFont()).family(), QStringLiteral("IPAGothic"))
            << "the report's texts are read by their glyphs in IPAGothic: install fonts-ipafont-gothic";
    StartProgram("");  // no profile at all
    const std::optional<TopLevel> questionnaire = WaitForWindow(kQuestionnaireTitle);
    ASSERT_TRUE(questionnaire) << "no questionnaire \"" << kQuestionnaireTitle << "\" on the first run; "
                               << Diagnostics();
    EXPECT_EQ(questionnaire->outer.x, 0) << Diagnostics();
    EXPECT_EQ(questionnaire->outer.y, 0) << Diagnostics();
    ASSERT_TRUE(WaitUntilPainted(*questionnaire));
    for (const TopLevel& top : X().TopLevels()) {
        EXPECT_FALSE(top.viewable && top.title == kLauncherTitle) << "the launcher shows before the questionnaire";
    }
    const QImage before = SaveScreenshot("questionnaire");

    // Tick "２Ｄ横スクロール画面のゲーム" and "ＤＶＤやテレビやネット動画の視聴" by clicking their
    // boxes. Each of the two leaves its own trace in the report.
    for (const DuRect& box : {kScrollingGamesBox, kVideoViewingBox}) {
        const QRect pixels = ToPixels(*questionnaire, kQuestionnaireWidthDu, kQuestionnaireHeightDu, box);
        const QRect indicator(pixels.x(), pixels.y(), pixels.height() + 2, pixels.height());
        ClickDialogPoint(*questionnaire, kQuestionnaireWidthDu, kQuestionnaireHeightDu, box.x + box.height / 2,
                         box.y + box.height / 2);
        const bool ticked =
                WaitUntil([&] { return X().Screenshot().copy(indicator) != before.copy(indicator); }, 10000);
        EXPECT_TRUE(ticked) << "the check box at " << box.x << ", " << box.y << " did not change when clicked";
    }
    SaveScreenshot("questionnaire-ticked");

    ClickDialogPoint(*questionnaire, kQuestionnaireWidthDu, kQuestionnaireHeightDu,
                     kShowResultButton.x + kShowResultButton.width / 2,
                     kShowResultButton.y + kShowResultButton.height / 2);
    const std::optional<TopLevel> report = WaitForWindow(kReportTitle);
    ASSERT_TRUE(report) << "\"チェック結果表示\" did not open the report; " << Diagnostics();
    EXPECT_EQ(report->outer.x, 0);
    EXPECT_EQ(report->outer.y, 0);
    EXPECT_TRUE(WaitUntil(
            [&] {
                for (const TopLevel& top : X().TopLevels())
                    if (top.viewable && top.title == kQuestionnaireTitle) return false;
                return true;
            },
            10000))
            << "the questionnaire stays on screen under the report; " << Diagnostics();
    ASSERT_TRUE(WaitUntilPainted(*report));

    // Scrolling games need response speed and low resolution, videos response speed,
    // brightness and a large screen; the program tests all but the large screen. The
    // explanation has the paragraphs for fast games (not the one for films, which a game
    // answer replaces), low resolutions, brightness and large screens, and no others.
    struct Reading {
        DuRect edit;
        const char* text;
        bool present;
    };
    const Reading readings[] = {
            {kNeededEdit, "応答速度 低解像度 明るさ 大画面", true},
            {kNeededEdit, "色再現性", false},
            {kTestableEdit, "応答速度 低解像度 明るさ", true},
            {kTestableEdit, "大画面", false},
            {kExplanationEdit, "アクションゲームやスクロールタイプ", true},
            {kExplanationEdit, "多くのゲームは普段のパソコン画面", true},
            {kExplanationEdit, "画面の明るさも重視", true},
            {kExplanationEdit, "より迫力を出すために大画面", true},
            {kExplanationEdit, "映画やテレビの視聴", false},
            {kExplanationEdit, "グラフィックにおいては", false},
            {kExplanationEdit, "プレゼンでは多くの人", false},
            {kExplanationEdit, "高解像度のディスプレイ", false},
            {kExplanationEdit, "インターネットしか", false},
    };
    QImage shot;
    std::string unread;
    const bool read = WaitUntil(
            [&] {
                shot = X().Screenshot();
                unread.clear();
                for (const Reading& r : readings) {
                    const QImage area = shot.copy(ToPixels(*report, kReportWidthDu, kReportHeightDu, r.edit));
                    const double found = FindText(area, QString::fromUtf8(r.text));
                    if ((found >= kRead) != r.present) {
                        unread += std::string("\n  \"") + r.text + "\" " + (r.present ? "not found" : "found") +
                                  " (best match " + std::to_string(static_cast<int>(found * 100)) + " %)";
                    }
                }
                return unread.empty();
            },
            15000);
    SaveImage(shot, "report");
    EXPECT_TRUE(read) << "the report's texts are not as expected (see report.png):" << unread;

    ClickDialogPoint(*report, kReportWidthDu, kReportHeightDu, kEndCheckButton.x + kEndCheckButton.width / 2,
                     kEndCheckButton.y + kEndCheckButton.height / 2);
    const std::optional<TopLevel> launcher = WaitForWindow(kLauncherTitle);
    ASSERT_TRUE(launcher) << "no launcher after \"チェック終了\"; " << Diagnostics();
    EXPECT_TRUE(WaitUntilPainted(*launcher));
    for (const TopLevel& top : X().TopLevels()) {
        EXPECT_FALSE(top.viewable && top.title == kReportTitle) << "the report is still on screen";
    }
    SaveScreenshot("launcher");

    const std::string profile = Program().ReadProfile();
    const size_t section = profile.find("[WIZARD]");
    ASSERT_NE(section, std::string::npos) << "no [WIZARD] section in " << Program().ProfilePath() << ":\n" << profile;
    const size_t key = profile.find("RUN=1", section);
    const size_t nextSection = profile.find('[', section + 1);
    EXPECT_TRUE(key != std::string::npos && key < nextSection)
            << "no RUN=1 in the [WIZARD] section of " << Program().ProfilePath() << ":\n"
            << profile;
}

}  // namespace
}  // namespace e2e
