#include "run/sourcepaths.h"
#include "startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Qt takes its own options out of argv; what stays are the sources a file manager gives
    QApplication application(argc, argv);
    QStringList sources;
    for (int i = 1; i < argc; ++i)
        sources.append(carriedPath(QByteArray(argv[i])));
    return runMainWindow(application, sources);
}
