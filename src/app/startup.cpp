#include "startup.h"

#include "vantrel.h"

#include <QApplication>
#include <QIcon>

int runMainWindow(QApplication &application)
{
    // The desktop entry's icon and name (packaging/): the title bar, the task switcher and, on
    // Wayland, the entry the compositor matches the window with
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/vantrel.svg")));
    QApplication::setDesktopFileName(QStringLiteral("io.github.vantrel.Vantrel"));
    Vantrel window;
    QObject::connect(
        &application, &QApplication::lastWindowClosed, &application, &QApplication::quit);
    QObject::connect(&application, &QApplication::lastWindowClosed, &window, &Vantrel::close);
    window.show();
    return application.exec();
}
