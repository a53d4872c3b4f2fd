// Fitting texts into their room: a line elided with "…" only when it does not fit, a wrapped
// caption cut at the last line that fits, its line breaks kept, a word wider than its line
// elided.
#include <QFontMetrics>
#include <gtest/gtest.h>

#include "qt/painters/textfit.h"

namespace quv::qt {
namespace {

const QChar ellipsis(0x2026);

QFont testFont()
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    return f;
}

TEST(TextFit, ALineIsElidedOnlyWhenItDoesNotFit)
{
    const QFontMetrics fm(testFont());
    const QString text = QStringLiteral("Geschlossen");
    const int whole = fm.horizontalAdvance(text);
    EXPECT_EQ(elidedLine(fm, text, whole), text);
    EXPECT_EQ(elidedLine(fm, text, whole + 10), text);
    for (int width : {whole - 1, whole / 2, fm.horizontalAdvance(ellipsis) + 1}) {
        const QString e = elidedLine(fm, text, width);
        EXPECT_TRUE(e.endsWith(ellipsis)) << width << " " << e.toStdString();
        EXPECT_LE(fm.horizontalAdvance(e), width) << width;
        EXPECT_TRUE(text.startsWith(e.chopped(1))) << width;
    }
}

TEST(TextFit, WrappedTextIsCutWhereItStopsFitting)
{
    const QFont f = testFont();
    const QFontMetrics fm(f);
    const int h = fm.height();
    const QString two = QStringLiteral("Extension board");
    const int wide = fm.horizontalAdvance(two) + 4;
    const int narrow = fm.horizontalAdvance(QStringLiteral("Extension")) + 4;
    struct Case {
        const char* what;
        QString text;
        QSize room;
        QStringList lines;
        bool cut;
    };
    const Case cases[] = {
        {"one line that fits", two, {wide, h}, {two}, false},
        {"two lines that fit", two, {narrow, 2 * h}, {QStringLiteral("Extension"), QStringLiteral("board")}, false},
        {"a room lower than a line still shows one", QStringLiteral("Board"), {wide, h / 2}, {QStringLiteral("Board")}, false},
        {"a line break starts a line", QStringLiteral("Extension\nboard"), {wide, 2 * h}, {QStringLiteral("Extension"), QStringLiteral("board")}, false},
        {"so does a system line break", QStringLiteral("Extension\r\nboard"), {wide, 2 * h}, {QStringLiteral("Extension"), QStringLiteral("board")}, false},
    };
    for (const Case& c : cases) {
        const WrappedText w = wrapInto(f, c.text, c.room);
        EXPECT_EQ(w.lines, c.lines) << c.what;
        EXPECT_EQ(w.cut, c.cut) << c.what;
        EXPECT_EQ(w.lineHeight, h) << c.what;
    }
    // Two lines into the room of one: the rest of the text goes on the line and is elided.
    const WrappedText cut = wrapInto(f, two, {narrow, h});
    ASSERT_EQ(cut.lines.size(), 1);
    EXPECT_TRUE(cut.cut);
    EXPECT_TRUE(cut.lines[0].endsWith(ellipsis)) << cut.lines[0].toStdString();
    EXPECT_LE(fm.horizontalAdvance(cut.lines[0]), narrow);
    // Broken lines below the room: the rest goes on the last line, its break a blank, elided.
    const WrappedText broken = wrapInto(f, QStringLiteral("Extension\nboard"), {narrow, h});
    ASSERT_EQ(broken.lines.size(), 1);
    EXPECT_TRUE(broken.cut);
    EXPECT_TRUE(QStringLiteral("Extension board").startsWith(broken.lines[0].chopped(1))) << broken.lines[0].toStdString();
    // A word wider than the line is elided on its own line; the lines after it stay.
    const QString longWord = QStringLiteral("Ausgeblendete Eingaben");
    const int room = fm.horizontalAdvance(QStringLiteral("Ausgeblen"));
    const WrappedText word = wrapInto(f, longWord, {room, 3 * h});
    ASSERT_EQ(word.lines.size(), 2);
    EXPECT_TRUE(word.cut);
    EXPECT_TRUE(word.lines[0].endsWith(ellipsis)) << word.lines[0].toStdString();
    EXPECT_LE(fm.horizontalAdvance(word.lines[0]), room);
    EXPECT_EQ(word.lines[1], elidedLine(fm, QStringLiteral("Eingaben"), room));
}

}  // namespace
}  // namespace quv::qt
