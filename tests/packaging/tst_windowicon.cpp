// The window started as vantrel starts it carries the desktop entry's icon, drawn at the sizes
// title bars and task switchers ask for, and names the desktop entry it belongs to.

#include "app/startup.h"
#include "app/vantrel.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QTest>
#include <QTimer>

class WindowIconTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void iconIsTheDesktopEntrys_data();
    void iconIsTheDesktopEntrys();
    void desktopFileNameNamesTheEntry();

private:
    QIcon m_windowIcon;
};

// Runs the window as main() does, takes the icon it shows, and closes it
void WindowIconTest::initTestCase()
{
    QTimer::singleShot(0, qApp, [this] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<Vantrel *>(widget) && widget->isVisible())
                m_windowIcon = widget->windowIcon();
        }
        QApplication::closeAllWindows();
        QCoreApplication::quit();
    });
    QCOMPARE(runMainWindow(*qApp), 0);
    QVERIFY2(!m_windowIcon.isNull(), "the window shows no icon");
}

void WindowIconTest::iconIsTheDesktopEntrys_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("16, a title bar") << 16;
    QTest::newRow("32") << 32;
    QTest::newRow("48, a task switcher") << 48;
    QTest::newRow("256") << 256;
}

// Drawn, not blank: without Qt's SVG icon engine the pixmap comes out empty
void WindowIconTest::iconIsTheDesktopEntrys()
{
    QFETCH(int, size);
    const QImage shown = m_windowIcon.pixmap(QSize(size, size), 1.0).toImage();
    QCOMPARE(shown.size(), QSize(size, size));
    // The rounded corner is clear, the frame in the middle is opaque
    QCOMPARE(qAlpha(shown.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(shown.pixel(size / 2, size / 2)), 255);

#ifdef Q_OS_WIN
    // The PNGs rendered from the desktop entry's SVG icon
    const QImage installed(QStringLiteral(VANTREL_RENDERED_ICONS "/%1x%1/vantrel.png").arg(size));
#else
    const QImage installed
        = QIcon(QStringLiteral(VANTREL_ICON_FILE)).pixmap(QSize(size, size), 1.0).toImage();
#endif
    // Compared as a pixmap holds them: premultiplied, as Windows pixmaps are
    QCOMPARE(shown.convertToFormat(QImage::Format_ARGB32_Premultiplied),
        installed.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

void WindowIconTest::desktopFileNameNamesTheEntry()
{
    QCOMPARE(QGuiApplication::desktopFileName(),
        QFileInfo(QStringLiteral(VANTREL_DESKTOP_FILE)).completeBaseName());
    // A file manager opens videos with it: it takes files, and says which
    QFile entry(QStringLiteral(VANTREL_DESKTOP_FILE));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    QVERIFY2(text.contains(u"\nExec=vantrel %F\n"), qPrintable(text));
    for (const char *type : {"video/mpeg;", "video/mp2t;", "video/mp4;", "video/x-matroska;"})
        QVERIFY2(text.contains(QLatin1StringView(type)), type);
}

QTEST_MAIN(WindowIconTest)
#include "tst_windowicon.moc"
