#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <functional>

// The core (src/<subsystem>/*) builds no widgets and the views (src/<subsystem>/ui/*,
// src/main.cpp) never reach the database: every #include of the sources is read and held
// to that.

namespace {

// Every header the Widgets module ships, by the names a source may include it by; those
// that only forward to another module (QtGui's qaction.h, kept in QtWidgets for old code)
// are that module's.
QSet<QString> widgets_headers(const QString& widgets_dir)
{
    const QDir dir(widgets_dir);
    QSet<QString> elsewhere;
    for (const char* other : {"QtGui", "QtCore"}) {
        const QDir module(dir.filePath(QStringLiteral("../") + QLatin1String(other)));
        const QStringList names = module.entryList(QDir::Files);
        elsewhere.unite(QSet<QString>(names.cbegin(), names.cend()));
    }
    QSet<QString> headers;
    for (const QString& name : dir.entryList(QDir::Files)) {
        if (!elsewhere.contains(name))
            headers.insert(name);
    }
    return headers;
}

// The file names of every #include in `text`, as written between the brackets or quotes.
QStringList includes_of(const QString& text)
{
    static const QRegularExpression include(QStringLiteral("^[ \\t]*#[ \\t]*include[ \\t]*[<\"]([^>\"]+)[>\"]"),
                                            QRegularExpression::MultilineOption);
    QStringList names;
    for (auto match = include.globalMatch(text); match.hasNext();)
        names.append(match.next().captured(1));
    return names;
}

bool is_widgets_include(const QString& name, const QSet<QString>& widgets)
{
    if (name == QLatin1String("QtWidgets") || name.startsWith(QLatin1String("QtWidgets/")))
        return true;
    return !name.contains(u'/') && widgets.contains(name);
}

bool is_database_include(const QString& name)
{
    return name.startsWith(QLatin1String("SQLiteCpp/"), Qt::CaseInsensitive)
           || name.compare(QLatin1String("sqlite3.h"), Qt::CaseInsensitive) == 0
           || name.compare(QLatin1String("sqlite3ext.h"), Qt::CaseInsensitive) == 0
           || name == QLatin1String("storage/connection.h");
}

// "{file}: #include <{name}>" for each include of the sources under `src` that `forbidden`
// names; `is_checked` decides which files are held to it.
QStringList offences(const QString& src, const std::function<bool(const QString&)>& is_checked,
                     const std::function<bool(const QString&)>& forbidden)
{
    QStringList found;
    QDirIterator files(src, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString relative = QDir(src).relativeFilePath(path);
        if (!is_checked(relative))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            found.append(relative + QStringLiteral(": cannot be read"));
            continue;
        }
        for (const QString& name : includes_of(QString::fromUtf8(file.readAll()))) {
            if (forbidden(name))
                found.append(relative + QStringLiteral(": #include <") + name + u'>');
        }
    }
    found.sort();
    return found;
}

bool is_view_file(const QString& relative)
{
    return relative == QLatin1String("main.cpp") || relative.contains(QLatin1String("/ui/"));
}

bool is_core_file(const QString& relative)
{
    // src/<subsystem>/<file>: one folder deep, outside ui/.
    return relative.count(u'/') == 1 && !is_view_file(relative);
}

} // namespace

class TestLayering : public QObject {
    Q_OBJECT

private slots:
    void includes_are_read_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("angle and quote") << "#include <QWidget>\n#include \"storage/connection.h\"\n"
                                         << QStringList{"QWidget", "storage/connection.h"};
        QTest::newRow("spaced and indented") << "  #  include   <QtWidgets/QLabel>\n"
                                             << QStringList{"QtWidgets/QLabel"};
        QTest::newRow("commented out") << "// #include <QWidget>\n/* nothing */\n" << QStringList();
        QTest::newRow("inside a guard") << "#ifdef X\n#include <SQLiteCpp/Database.h>\n#endif\n"
                                        << QStringList{"SQLiteCpp/Database.h"};
    }

    void includes_are_read()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        QCOMPARE(includes_of(text), names);
    }

    void headers_are_sorted_by_module_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("widgets");
        QTest::addColumn<bool>("database");
        QTest::newRow("QWidget") << "QWidget" << true << false;
        QTest::newRow("qpushbutton.h") << "qpushbutton.h" << true << false;
        QTest::newRow("module path") << "QtWidgets/qlineedit.h" << true << false;
        QTest::newRow("whole module") << "QtWidgets" << true << false;
        QTest::newRow("QString") << "QString" << false << false;
        QTest::newRow("QAction is Gui's") << "QAction" << false << false;
        QTest::newRow("qaction.h is Gui's") << "qaction.h" << false << false;
        QTest::newRow("QSaveFile") << "QSaveFile" << false << false;
        QTest::newRow("SQLiteCpp") << "SQLiteCpp/SQLiteCpp.h" << false << true;
        QTest::newRow("sqlite3") << "sqlite3.h" << false << true;
        QTest::newRow("connection helper") << "storage/connection.h" << false << true;
        QTest::newRow("other storage header") << "storage/app_paths.h" << false << false;
    }

    void headers_are_sorted_by_module()
    {
        QFETCH(QString, name);
        QFETCH(bool, widgets);
        QFETCH(bool, database);
        const QSet<QString> headers = widgets_headers(QStringLiteral(QT_WIDGETS_INCLUDE_DIR));
        QCOMPARE(is_widgets_include(name, headers), widgets);
        QCOMPARE(is_database_include(name), database);
    }

    void files_are_sorted_by_layer_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("core");
        QTest::addColumn<bool>("view");
        QTest::newRow("store") << "journal/journal_store.cpp" << true << false;
        QTest::newRow("common header") << "common/result.h" << true << false;
        QTest::newRow("frame") << "journal/ui/journal_frame.cpp" << false << true;
        QTest::newRow("shared widget") << "common/ui/theme.h" << false << true;
        QTest::newRow("start-up") << "main.cpp" << false << true;
    }

    void files_are_sorted_by_layer()
    {
        QFETCH(QString, relative);
        QFETCH(bool, core);
        QFETCH(bool, view);
        QCOMPARE(is_core_file(relative), core);
        QCOMPARE(is_view_file(relative), view);
    }

    void the_core_includes_no_widgets()
    {
        const QSet<QString> widgets = widgets_headers(QStringLiteral(QT_WIDGETS_INCLUDE_DIR));
        QVERIFY2(widgets.contains(QStringLiteral("QWidget")), QT_WIDGETS_INCLUDE_DIR);
        const QStringList found =
            offences(QStringLiteral(TEVERIN_SOURCE_DIR), is_core_file,
                     [&widgets](const QString& name) { return is_widgets_include(name, widgets); });
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    void the_views_include_no_database()
    {
        QVERIFY(QFileInfo::exists(QStringLiteral(TEVERIN_SOURCE_DIR "/main.cpp")));
        const QStringList found = offences(QStringLiteral(TEVERIN_SOURCE_DIR), is_view_file, is_database_include);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    // Qt Test takes a slot whose name ends in "_data" for the rows of the slot named without
    // it, and runs it only through that one: a test so named with no partner never runs.
    void every_data_slot_has_its_test()
    {
        const QDir tests(QStringLiteral(TEVERIN_SOURCE_DIR "/../tests"));
        QVERIFY(tests.exists(QStringLiteral("CMakeLists.txt")));
        static const QRegularExpression slot(QStringLiteral("\\bvoid\\s+(\\w+)_data\\s*\\(\\s*\\)"));
        QStringList lonely;
        QDirIterator files(tests.path(), {QStringLiteral("test_*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            for (auto match = slot.globalMatch(text); match.hasNext();) {
                const QString name = match.next().captured(1);
                const QRegularExpression partner(QStringLiteral("\\bvoid\\s+") + name
                                                 + QStringLiteral("\\s*\\(\\s*\\)"));
                if (!partner.match(text).hasMatch())
                    lonely.append(tests.relativeFilePath(file.fileName()) + QStringLiteral(": ") + name
                                  + QStringLiteral("_data"));
            }
        }
        QVERIFY2(lonely.isEmpty(), qPrintable(lonely.join(QStringLiteral("\n"))));
    }

    // The program reads the date and time through its clock (common/clock.h), which tests
    // set; only the clock itself reads the system's. No test reads it: a test that did passed
    // or failed with the day.
    void only_the_clock_reads_the_date()
    {
        static const QRegularExpression reads(
            QStringLiteral("QDate::currentDate\\b|QDateTime::currentDateTime\\b|QDateTime::currentSecsSinceEpoch"
                           "|QDateTime::currentMSecsSinceEpoch|QDateTime::currentDateTimeUtc"));
        const QSet<QString> allowed{QStringLiteral("src/common/clock.cpp"),
                                    QStringLiteral("tests/common/test_layering.cpp")};
        const QDir root(QStringLiteral(TEVERIN_SOURCE_DIR "/.."));
        QStringList found;
        for (const char* folder : {"src", "tests", "tools", "bench"}) {
            QDirIterator files(root.filePath(QLatin1String(folder)), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                               QDir::Files, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                QFile file(files.next());
                QVERIFY(file.open(QIODevice::ReadOnly));
                const QString name = root.relativeFilePath(file.fileName());
                if (!allowed.contains(name) && reads.match(QString::fromUtf8(file.readAll())).hasMatch())
                    found.append(name);
            }
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral(", "))));
    }
};

QTEST_GUILESS_MAIN(TestLayering)
#include "test_layering.moc"
