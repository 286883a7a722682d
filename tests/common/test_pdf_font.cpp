#include "common/ui/pdf_font.h"

#include <QFont>
#include <QFontInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString pdf_text(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QStringLiteral("<pdftotext failed>");
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

class TestPdfFont : public QObject {
    Q_OBJECT

private slots:
    // Kanji whose glyph the font shares with a CJK radical read back from the PDF as the
    // kanji, in both weights.
    void pdf_text_reads_as_drawn_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("bold");
        for (const bool bold : {false, true}) {
            const char* weight = bold ? "bold" : "regular";
            QTest::newRow(qPrintable(QStringLiteral("金額 %1").arg(weight))) << QStringLiteral("金額") << bold;
            QTest::newRow(qPrintable(QStringLiteral("売上 %1").arg(weight))) << QStringLiteral("売上") << bold;
            QTest::newRow(qPrintable(QStringLiteral("減価償却費 %1").arg(weight)))
                << QStringLiteral("減価償却費") << bold;
            QTest::newRow(qPrintable(QStringLiteral("radicals supplement %1").arg(weight)))
                << QStringLiteral("青色申告 長期 食費 西 角") << bold;
            QTest::newRow(qPrintable(QStringLiteral("kana, digits %1").arg(weight)))
                << QStringLiteral("ア 1,234,567円 ①㉚") << bold;
        }
    }

    void pdf_text_reads_as_drawn()
    {
        QFETCH(QString, text);
        QFETCH(bool, bold);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("font.pdf"));
        {
            QPdfWriter writer(path);
            QPainter painter(&writer);
            QFont font(pdf_font_family());
            font.setPointSize(12);
            font.setBold(bold);
            painter.setFont(font);
            painter.drawText(QPointF(200, 400), text);
        }
        QCOMPARE(pdf_text(path), text);
    }

    // The font drawn with is the rebuilt one, with its bold face, not a fallback.
    void rebuilt_font_is_used()
    {
        const QString family = pdf_font_family();
        QCOMPARE(family, QStringLiteral("Teverin PDF Gothic"));
        QFont bold(family);
        bold.setBold(true);
        QCOMPARE(QFontInfo(bold).family(), family);
        QVERIFY(QFontInfo(bold).bold());
    }

    // Data that is not a font, or lacks the face, gives nothing rather than a broken font.
    void unusable_bytes_give_no_font_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("not a font at all");
        QTest::newRow("collection with no faces") << QByteArray("ttcf\0\1\0\0\0\0\0\0", 12);
        QTest::newRow("collection pointing outside") << QByteArray("ttcf\0\1\0\0\0\0\0\1\x7f\0\0\0", 16);
        QTest::newRow("table outside the data")
            << QByteArray("OTTO\0\1\0\0\0\0\0\0cmap\0\0\0\0\0\0\xff\xff\0\0\0\x10", 28);
    }

    void unusable_bytes_give_no_font()
    {
        QFETCH(QByteArray, data);
        QVERIFY(font_without_radicals(data, QStringLiteral("Noto Sans CJK JP"), QStringLiteral("X"),
                                      QStringLiteral("Regular"))
                    .isEmpty());
    }
};

QTEST_MAIN(TestPdfFont)
#include "test_pdf_font.moc"
