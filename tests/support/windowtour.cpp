// The window as the user finds it after a run, for pictures of it (scripts/screenshot.sh with
// VANTREL_SCREENSHOT_PROGRAM): the sources given are dropped on the list, analysed whole, and the
// details of the first one are opened once the run has finished; with --list the list stays in
// front, the first row's tooltip shown as a hovering pointer would show it.
//   window-tour [--list] SOURCE...

#include "app/mylistwidget.h"
#include "app/startup.h"
#include "app/vantrel.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QStringList sources = QApplication::arguments().mid(1);
    const bool openDetails = sources.value(0) != QLatin1String("--list");
    if (!openDetails)
        sources.removeFirst();
    QTimer tour;
    tour.setInterval(100);
    bool started = false;
    QObject::connect(&tour, &QTimer::timeout, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *window = qobject_cast<Vantrel *>(widget);
            if (!window || !window->isVisible())
                continue;
            auto *list = window->findChild<MyListWidget *>();
            if (!started) {
                for (const QString &source : sources)
                    list->addFile(source);
                window->findChild<QDoubleSpinBox *>(QStringLiteral("toAnalyseDoubleSpinBox"))
                    ->setValue(100.0);
                window->findChild<QPushButton *>(QStringLiteral("analysePushButton"))->click();
                started = true;
            } else if (window->findChild<QLabel *>(QStringLiteral("label"))->text()
                == QLatin1String("Analyse is finished!")) {
                tour.stop();
                if (list->count() == 0)
                    return;
                if (openDetails) {
                    emit list->itemActivated(list->item(0));
                } else {
                    const QRect row = list->visualItemRect(list->item(0));
                    QToolTip::showText(list->viewport()->mapToGlobal(row.center()),
                        list->item(0)->toolTip(), list->viewport(), QRect(), 60000);
                }
            }
            return;
        }
    });
    tour.start();
    return runMainWindow(application);
}
