// teverin_generate PATH ENTRIES [SEED]: writes a fresh application database with a
// generated book, for trying the program on large books.

#include "book_generator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: teverin_generate PATH ENTRIES [SEED]\n");
        return 2;
    }
    GeneratorOptions options;
    options.entries = args.at(2).toLongLong();
    if (args.size() > 3)
        options.seed = args.at(3).toULongLong();
    if (QFileInfo::exists(args.at(1))) {
        std::fprintf(stderr, "%s exists; choose a new path\n", qPrintable(args.at(1)));
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    try {
        create_generated_database(args.at(1), options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "failed: %s\n", error.what());
        return 1;
    }
    std::printf("%lld entries in %.1f s\n", static_cast<long long>(options.entries), timer.elapsed() / 1000.0);
    return 0;
}
