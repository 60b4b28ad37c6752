#include "startup.h"

#include "vantrel.h"

#include <QApplication>

int runMainWindow(QApplication &application)
{
    Vantrel window;
    QObject::connect(
        &application, &QApplication::lastWindowClosed, &application, &QApplication::quit);
    QObject::connect(&application, &QApplication::lastWindowClosed, &window, &Vantrel::close);
    window.show();
    return application.exec();
}
