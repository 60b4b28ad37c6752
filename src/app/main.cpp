#include "run/sourcepaths.h"
#include "startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Qt takes its own options out of argv; what stays are the sources a file manager gives
    QApplication application(argc, argv);
    // Where the window keeps the share and its size from one start to the next
    QCoreApplication::setOrganizationName(QStringLiteral("Vantrel"));
    QCoreApplication::setApplicationName(QStringLiteral("Vantrel"));
    QStringList sources;
#ifdef Q_OS_WIN
    // argv holds the ANSI code page's bytes, which cannot name every file; Qt reads the
    // arguments from the wide command line (without its own options, as argv)
    sources = QCoreApplication::arguments().mid(1);
#else
    for (int i = 1; i < argc; ++i)
        sources.append(carriedPath(QByteArray(argv[i])));
#endif
    return runMainWindow(application, sources);
}
