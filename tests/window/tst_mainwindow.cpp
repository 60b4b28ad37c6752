// The main window as the user meets it, offscreen: its state after start-up, the source list's
// drops, reordering and Remove, and the end of the program when the window is closed.

#include "windowdriver.h"

#include <QApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QListWidget>
#include <QMetaMethod>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;
using namespace Qt::StringLiterals;

namespace {

// One thing the user does to the source list
struct ListStep
{
    enum Kind
    {
        DropUrls,
        DropText,
        Remove,
        Given, // on the command line, as a file manager starts "vantrel %F"
    };
    // DropUrls doubles as the default, but the helpers below set kind explicitly, so each step in
    // the data table says what it does.
    Kind kind = DropUrls;
    // DropUrls, Given: names below the fixture folder, or whole URLs ("scheme://..."); DropText:
    // the text; Remove: the row to select first, none for no selection
    QStringList items;
};

ListStep dropOf(const QStringList &names)
{
    return ListStep {ListStep::DropUrls, names};
}

ListStep givenOf(const QStringList &names)
{
    return ListStep {ListStep::Given, names};
}

ListStep dropText(const QString &text)
{
    return ListStep {ListStep::DropText, {text}};
}

// The row travels as text because items is a string list; drops() turns it back with toInt().
ListStep removeRow(int row)
{
    return ListStep {ListStep::Remove, {QString::number(row)}};
}

// An empty items list is what tells drops() to press Remove without selecting a row first.
ListStep removeWithNothingSelected()
{
    return ListStep {ListStep::Remove, {}};
}

// Reads the rows from top to bottom, so comparing the result checks the order as well as the
// content.
QStringList rowTexts(QListWidget *list)
{
    QStringList rows;
    for (int row = 0; row < list->count(); ++row)
        rows.append(list->item(row)->text());
    return rows;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// The source of a pass is the argument behind "-v"
QStringList passSources(const QList<StandinPlayer::Invocation> &invocations)
{
    QStringList sources;
    // value() gives an empty string for an index past the end, so an invocation that ends in "-v"
    // yields an empty source instead of an assertion.
    for (const StandinPlayer::Invocation &invocation : invocations)
        sources.append(invocation.arguments.value(invocation.arguments.indexOf(u"-v"_s) + 1));
    return sources;
}

} // namespace

// Lets QVariant carry a ListStep, and with it the QList<ListStep> column that drops_data() fills
// and QFETCH reads. The macro specialises a Qt template, so it has to stand outside the anonymous
// namespace.
Q_DECLARE_METATYPE(ListStep)

class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test; the tests that use fixture paths rely on the
    // files it makes.
    void initTestCase();

    void startUp();
    void bottomRowKeepsNaturalSizes();
    void privateSlots();

    void drops_data();
    void drops();
    void rowsMovedWithinTheList();

    void closingEndsTheProgram();

private:
    QString fixturePath(const QString &name) const;

    // The folder and its content are deleted together with the test object, so the paths stay
    // valid through all tests.
    QTemporaryDir m_fixture;
};

void MainWindowTest::initTestCase()
{
    // The spin box writes its value in the locale's form
    QLocale::setDefault(QLocale::c());

    QVERIFY(m_fixture.isValid());
    // Beside two plain files, the folder holds three visible files at different depths, one hidden
    // file and one visible file inside a hidden folder. The last two must not turn up as rows when
    // the folder is dropped.
    for (const char *name : {"a.mkv", "b.avi", "folder/one.avi", "folder/sub/two.avi",
             "folder/sub/deeper/three.avi", "folder/.hidden.avi", "folder/.cache/inside.avi"})
        writeFile(fixturePath(QLatin1String(name)));
    // A folder without files must add no row of its own; the expected rows of the folder drops
    // leave it out.
    QVERIFY(QDir().mkpath(fixturePath(u"folder/empty"_s)));
}

QString MainWindowTest::fixturePath(const QString &name) const
{
    return m_fixture.filePath(name);
}

void MainWindowTest::startUp()
{
    Vantrel window;
    const WindowDriver driver(window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(window.windowTitle(), u"Vantrel"_s);

    auto *status = driver.widget<QLabel>("label");
    QCOMPARE(status->text(), u"... doing nothing ..."_s);
    QCOMPARE(status->alignment(), Qt::AlignCenter);

    auto *percent = driver.widget<QDoubleSpinBox>("toAnalyseDoubleSpinBox");
    QCOMPARE(percent->value(), 10.0);
    QCOMPARE(percent->decimals(), 2);
    // Follows from the two decimals and the C locale set in initTestCase(); a locale with a
    // decimal comma would show "10,00".
    QCOMPARE(percent->text(), u"10.00"_s);
    // The smallest step that two decimals can show, so the share to analyse cannot be set to zero.
    QCOMPARE(percent->minimum(), 0.01);
    QCOMPARE(percent->maximum(), 100.0);
    QCOMPARE(percent->singleStep(), 1.0);

    QCOMPARE(driver.widget<QLabel>("label_2")->text(), u"Only analyse (%):"_s);
    QCOMPARE(driver.widget<QPushButton>("analysePushButton")->text(), u"Analyse"_s);
    QCOMPARE(driver.widget<QPushButton>("removePushButton")->text(), u"Remove"_s);
    QCOMPARE(driver.widget<QListWidget>("listWidget")->count(), 0);
}

void MainWindowTest::bottomRowKeepsNaturalSizes()
{
    Vantrel window;
    const WindowDriver driver(window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    auto *caption = driver.widget<QLabel>("label_2");
    auto *percent = driver.widget<QDoubleSpinBox>("toAnalyseDoubleSpinBox");
    auto *analyse = driver.widget<QPushButton>("analysePushButton");
    auto *status = driver.widget<QLabel>("label");

    // The second size is larger in both directions: the caption and the spin box must not take up
    // the extra room, so their size hints have to hold at both sizes.
    for (const QSize size : {QSize(593, 386), QSize(1000, 600)}) {
        window.resize(size);
        // A resize and the layout pass after it may take effect only once events are processed, so
        // these two checks retry. Once the caption has settled, the rest of the row is read
        // directly.
        QTRY_COMPARE(window.size(), size);
        QTRY_COMPARE(caption->size(), caption->sizeHint());
        QCOMPARE(percent->size(), percent->sizeHint());

        const QRect c = caption->geometry();
        const QRect p = percent->geometry();
        const QRect a = analyse->geometry();
        // QRect::right() is the last column inside the rectangle, so the strict comparison accepts
        // widgets that touch and rejects an overlap of even one pixel.
        QVERIFY2(c.right() < p.left() && p.right() < a.left(),
            "caption, spin box and Analyse are not side by side from left to right");
        // The lowest top edge must not lie below the highest bottom edge, which means that some
        // pixel line crosses all three widgets. With tops 350, 348, 349 and bottoms 370, 374, 373
        // the test is 350 <= 370 and passes, although the heights differ.
        QVERIFY2(
            qMax(c.top(), qMax(p.top(), a.top())) <= qMin(c.bottom(), qMin(p.bottom(), a.bottom())),
            "caption, spin box and Analyse are not on one row");
        QVERIFY2(status->geometry().bottom() < qMin(c.top(), qMin(p.top(), a.top())),
            "the bottom row is not below the status label");
    }
}

void MainWindowTest::privateSlots()
{
    const QMetaObject &meta = Vantrel::staticMetaObject;
    QCOMPARE(meta.className(), "Vantrel");
    QCOMPARE(meta.superClass(), &QMainWindow::staticMetaObject);
    // The count includes inherited properties and the offset is the number of inherited ones, so
    // equality means that the class adds none. The enumerators are checked in the same way.
    QCOMPARE(meta.propertyCount(), meta.propertyOffset());
    QCOMPARE(meta.enumeratorCount(), meta.enumeratorOffset());

    struct Slot
    {
        QByteArray signature;
        QList<QByteArray> parameterNames;
    };
    // Entry i is compared with the class's own method i, so the order counts: slots declared in
    // another order fail here even if the set is the same.
    const QList<Slot> expected {
        {"on_removePushButton_clicked()", {}},
        {"on_analysePushButton_clicked()", {}},
        {"handleMPlayerOutput()", {}},
        {"handleMPlayerAnalyseOutput()", {}},
        {"mplayerFinished(int,QProcess::ExitStatus)", {"exitCode", "exitStatus"}},
        {"mplayerAnalyseFinished(int,QProcess::ExitStatus)", {"exitCode", "exitStatus"}},
    };
    // Signals and invokable methods are counted too, so adding one to the window fails this check
    // just as a new slot does.
    QCOMPARE(meta.methodCount() - meta.methodOffset(), int(expected.size()));
    for (int i = 0; i < int(expected.size()); ++i) {
        const QMetaMethod method = meta.method(meta.methodOffset() + i);
        // Qt stores signatures in normalised form, without parameter names or needless spaces; the
        // names are therefore compared separately below.
        QCOMPARE(method.methodSignature(), expected[i].signature);
        QCOMPARE(method.methodType(), QMetaMethod::Slot);
        QCOMPARE(method.access(), QMetaMethod::Private);
        QCOMPARE(method.parameterNames(), expected[i].parameterNames);
    }
}

void MainWindowTest::drops_data()
{
    // QFETCH in drops() finds a column by its name and type, so both have to match there.
    QTest::addColumn<QList<ListStep>>("steps");
    QTest::addColumn<QStringList>("rows"); // names below the fixture folder; "" stays empty
    QTest::addColumn<bool>("anyOrder"); // the rows in any order

    // A folder's entries by name, a subfolder's files where it stands
    const QStringList folderFiles {
        u"folder/one.avi"_s, u"folder/sub/deeper/three.avi"_s, u"folder/sub/two.avi"_s};

    QTest::newRow("one file") << QList<ListStep> {dropOf({u"a.mkv"_s})} << QStringList {u"a.mkv"_s}
                              << false;
    QTest::newRow("two files in one drop keep its order")
        << QList<ListStep> {dropOf({u"b.avi"_s, u"a.mkv"_s})}
        << QStringList {u"b.avi"_s, u"a.mkv"_s} << false;
    QTest::newRow("same file twice") << QList<ListStep> {dropOf({u"a.mkv"_s}), dropOf({u"a.mkv"_s})}
                                     << QStringList {u"a.mkv"_s} << false;
    QTest::newRow("folder: files at all depths, no hidden entries, no folders")
        << QList<ListStep> {dropOf({u"folder"_s})} << folderFiles << false;
    QTest::newRow("folder, then a file inside it")
        << QList<ListStep> {dropOf({u"folder"_s}), dropOf({u"folder/sub/two.avi"_s})} << folderFiles
        << false;
    // The command line gives four rows, b.avi and the folder's three files; dropping b.avi
    // afterwards must find it there and add nothing.
    QTest::newRow("a file and a folder given on the command line, then the file dropped")
        << QList<ListStep> {givenOf({u"b.avi"_s, u"folder"_s}), dropOf({u"b.avi"_s})}
        << QStringList {u"b.avi"_s} + folderFiles << false;
    // Only a.mkv is created in the fixture. Where file names are case-sensitive, A.mkv names no
    // existing file and still gets its row.
    QTest::newRow("paths differing only in letter case")
        << QList<ListStep> {dropOf({u"a.mkv"_s}), dropOf({u"A.mkv"_s})}
        << QStringList {u"a.mkv"_s, u"A.mkv"_s} << false;
    // Both URLs come to the same empty text, so the second one counts as a duplicate of the first
    // although the addresses differ.
    QTest::newRow("non-local URLs: one empty row, once")
        << QList<ListStep> {dropOf({u"https://example.com/a.mkv"_s}),
               dropOf({u"ftp://example.org/b.avi"_s})}
        << QStringList {QString()} << false;
    QTest::newRow("plain text naming a file adds nothing")
        << QList<ListStep> {dropText(m_fixture.filePath(u"a.mkv"_s))} << QStringList {} << false;
    QTest::newRow("Remove with nothing selected")
        << QList<ListStep> {dropOf({u"a.mkv"_s, u"b.avi"_s}), removeWithNothingSelected()}
        << QStringList {u"a.mkv"_s, u"b.avi"_s} << false;
    // After row 0 is removed only b.avi is left. The path a.mkv is then free to be added again and
    // goes to the end, not back to its old place.
    QTest::newRow("Remove, then drop again")
        << QList<ListStep> {dropOf({u"a.mkv"_s, u"b.avi"_s}), removeRow(0), dropOf({u"a.mkv"_s})}
        << QStringList {u"b.avi"_s, u"a.mkv"_s} << false;
}

void MainWindowTest::drops()
{
    QFETCH(QList<ListStep>, steps);
    QFETCH(QStringList, rows);
    QFETCH(bool, anyOrder);

    Vantrel window;
    const WindowDriver driver(window);
    window.show();
    auto *list = driver.widget<QListWidget>("listWidget");

    // Drags from the desktop enter the list through its viewport
    for (const ListStep &step : steps) {
        switch (step.kind) {
        case ListStep::DropUrls: {
            QList<QUrl> urls;
            for (const QString &name : step.items) {
                // A name with a scheme is taken as a whole URL; passed to fromLocalFile() it would
                // become a local path and the non-local case would not be tested.
                urls.append(
                    name.contains(u"://"_s) ? QUrl(name) : QUrl::fromLocalFile(fixturePath(name)));
            }
            dropUrls(list->viewport(), urls);
            break;
        }
        case ListStep::Given: {
            QStringList paths;
            for (const QString &name : step.items)
                paths.append(fixturePath(name));
            window.addSources(paths);
            break;
        }
        case ListStep::DropText: {
            QMimeData data;
            data.setText(step.items.constFirst());
            drop(list->viewport(), &data);
            break;
        }
        case ListStep::Remove:
            // Leaves exactly the named row selected, or none, whatever the earlier steps left
            // behind.
            list->clearSelection();
            if (!step.items.isEmpty())
                list->item(step.items.constFirst().toInt())->setSelected(true);
            driver.pressRemove();
            break;
        }
    }

    QStringList expected;
    // An empty name stands for an empty row. Sent through fixturePath() it would become the path
    // of the fixture folder itself.
    for (const QString &name : rows)
        expected.append(name.isEmpty() ? QString() : fixturePath(name));
    const QStringList actual = rowTexts(list);
    if (anyOrder)
        QCOMPARE(sorted(actual), sorted(expected));
    else
        QCOMPARE(actual, expected);
}

// The offscreen platform has no drag loop (its drag returns at once), so a real drag of a row
// within the list cannot be played here; the move itself is the list view's own. What the
// window adds is checked instead: once rows are reordered through the list's model, the
// duplicate guard still holds and a run takes the sources in the new row order.
void MainWindowTest::rowsMovedWithinTheList()
{
    StandinPlayer player; // its default: exits at once, no frames analysed
    MessageBoxCloser boxes;
    Vantrel window;
    const WindowDriver driver(window);
    window.show();
    auto *list = driver.widget<QListWidget>("listWidget");

    const QString a = fixturePath(u"a.mkv"_s);
    const QString b = fixturePath(u"b.avi"_s);
    const QString c = fixturePath(u"folder/one.avi"_s);
    driver.add({a, b, c});

    // Row 2 goes in front of row 0, which turns a, b, c into c, a, b.
    QVERIFY(list->model()->moveRow(QModelIndex(), 2, QModelIndex(), 0));
    QCOMPARE(rowTexts(list), (QStringList {c, a, b}));

    driver.add({a, c});
    QCOMPARE(rowTexts(list), (QStringList {c, a, b}));

    // Row 1 now holds a. Removing it leaves c, b, and adding it again appends it, which gives c,
    // b, a, so Remove has to act on the row's present place.
    list->item(1)->setSelected(true);
    driver.pressRemove();
    driver.add({a});
    QCOMPARE(rowTexts(list), (QStringList {c, b, a}));

    // At 100 percent no duration probe is run, so the recorded invocations are the analysis passes
    // alone.
    driver.analyse(100.0);
    QVERIFY2(driver.waitForEnd(10000), qPrintable(driver.status()));
    // Matroska's demuxer finds no video in a.mkv, so its player is started again with its own
    QCOMPARE(passSources(player.invocations()), (QStringList {c, b, a, a}));
    QCOMPARE(boxes.boxes().size(), 0);
}

void MainWindowTest::closingEndsTheProgram()
{
    QString title;
    bool shown = false;
    // The title and visibility are copied while the window exists; the checks come after the event
    // loop has ended, when it is expected to be gone.
    const int exitCode = driveMainWindow([&](Vantrel &window) {
        title = window.windowTitle();
        shown = window.isVisible();
        window.close();
        return true;
    });

    QCOMPARE(exitCode, 0);
    QVERIFY(shown);
    QCOMPARE(title, u"Vantrel"_s);
    // topLevelWidgets() lists hidden widgets as well, so a window that was closed but not
    // destroyed would still be found.
    for (QWidget *widget : QApplication::topLevelWidgets())
        QVERIFY2(!qobject_cast<Vantrel *>(widget), "the window outlived the program's event loop");
}

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
