// The real window (offscreen) analysing sources whole with the player and FFmpeg found on PATH,
// as a user's Analyse does: prints the seconds from the press to "Analyse is finished!".
//
//   vantrel-window-time SOURCE...      exit status 1 when the run did not finish

#include "app/vantrel.h"
#include "windowdriver.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

using TestSupport::WindowDriver;

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QStringList sources = QApplication::arguments().mid(1);
    if (sources.isEmpty()) {
        std::fprintf(stderr, "usage: vantrel-window-time SOURCE...\n");
        return 2;
    }
    Vantrel window;
    window.show();
    WindowDriver driver(window);
    driver.add(sources);
    QElapsedTimer timer;
    timer.start();
    driver.analyse(100.0);
    // Long enough for two hours of video at the player's usual speed
    if (!driver.waitForEnd(4 * 3600 * 1000)) {
        std::fprintf(stderr, "the run did not finish: %s\n", qPrintable(driver.status()));
        return 1;
    }
    std::printf("%.2f\n", timer.elapsed() / 1000.0);
    return 0;
}
