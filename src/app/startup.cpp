#include "startup.h"

#include "run/interruptwatch.h"
#include "run/sourcepaths.h"
#include "vantrel.h"

#include <QApplication>
#include <QIcon>

int runMainWindow(QApplication &application, const QStringList &sources)
{
    // The desktop entry's icon and name (packaging/): the title bar, the task switcher and, on
    // Wayland, the entry the compositor matches the window with
#ifdef Q_OS_WIN
    // Qt for Windows has no SVG icon engine here: the same icon, rendered at the usual sizes
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1x%1/vantrel.png").arg(size));
    QApplication::setWindowIcon(icon);
#else
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/vantrel.svg")));
#endif
    QApplication::setDesktopFileName(QStringLiteral("io.github.vantrel.Vantrel"));
    // What a killed run left behind goes before this one makes its own
    sweepStaleLinkFolders();
    Vantrel window;
    QObject::connect(
        &application, &QApplication::lastWindowClosed, &application, &QApplication::quit);
    QObject::connect(&application, &QApplication::lastWindowClosed, &window, &Vantrel::close);
    // A termination request, a hang-up, Ctrl-C in the terminal: the loop ends, and the window's
    // destructor kills the player that still runs
    InterruptWatch interrupts;
    QObject::connect(&interrupts, &InterruptWatch::interrupted, &application,
        [](int signalNumber) { QCoreApplication::exit(128 + signalNumber); });
    window.addSources(sources);
    window.show();
    return application.exec();
}
