// What follows the end of a pass's player, as the window and SourceAnalysis both take it: the
// player again with a mended command, the lines evaluated, or the source failed.

#include "playedpass.h"
#include "run/passend.h"
#include "run/runlog.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Feeds passEndOf() with the output, error lines and exit status of a finished player and checks
// which step it chooses. Each row is turned into a PlayedPass by played(), and the row's step then
// decides what else must hold: a mended command, a failure text, or neither. The metatype declared
// here lets the step be a column of the rows.
Q_DECLARE_METATYPE(PassEnd::Step)

class TestPassEnd : public QObject
{
    Q_OBJECT

private slots:
    void step_data();
    void step();
};

using namespace PlayedPassFixture;

void TestPassEnd::step_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("errors");
    QTest::addColumn<bool>("crashed");
    QTest::addColumn<bool>("mendedBefore"); // the picture was cropped already
    QTest::addColumn<PassEnd::Step>("step");

    QTest::newRow("filter lines") << filterLines << QByteArray() << false << false
                                  << PassEnd::Step::Evaluated;
    // The output is the same as in the row above, so a crash outweighs lines that could have been
    // evaluated.
    QTest::newRow("crashed, lines or none")
        << filterLines << QByteArray() << true << false << PassEnd::Step::Crashed;
    QTest::newRow("a height the filter refuses")
        << oddHeight << heightError << false << false << PassEnd::Step::Again;
    // The input is that of the row before, but the command is already cropped. Refusing now keeps
    // the same mend from being tried without end.
    QTest::newRow("refused again once mended")
        << oddHeight << heightError << false << true << PassEnd::Step::Refused;
    QTest::newRow("nothing at all")
        << QByteArray() << QByteArray() << false << false << PassEnd::Step::Refused;
}

void TestPassEnd::step()
{
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, errors);
    QFETCH(bool, crashed);
    QFETCH(bool, mendedBefore);
    QFETCH(PassEnd::Step, step);

    const PlayedPass pass = played(output, errors);
    const PullupCapture &capture = pass.output;
    const PlayerErrors &errorLines = pass.errors;
    PlayerCommand command;
    // This is the size the mend itself sets in the Again case, so the command looks like one
    // played a second time.
    if (mendedBefore)
        command.filteredPicture = QSize(720, 464);
    const QProcess::ExitStatus status = crashed ? QProcess::CrashExit : QProcess::NormalExit;
    const QString source = u"/clips/odd.mpg"_s;

    const PassEnd end = passEndOf(command, 0, status, capture, errorLines, source);
    QCOMPARE(end.step, step);
    switch (step) {
    case PassEnd::Step::Again:
        QVERIFY(end.mend);
        QCOMPARE(end.mend->command.filteredPicture, QSize(720, 464));
        QCOMPARE(end.mend->note.code, u"cropped"_s);
        QVERIFY(end.failure.isEmpty());
        break;
    case PassEnd::Step::Crashed:
        QCOMPARE(end.failure, RunLog::crashed(0, int(QProcess::CrashExit)));
        break;
    case PassEnd::Step::Refused:
        QVERIFY(!end.mend);
        // The expected text comes from refusalOf() itself, so this comparison alone would not
        // notice a message that lost the source; the check after it does.
        QCOMPARE(end.failure,
            refusalOf(capture.header(), errorLines.lines(), !capture.lines().isEmpty())
                .message(source));
        QVERIFY(end.failure.contains(source));
        break;
    case PassEnd::Step::Evaluated:
        QVERIFY(end.failure.isEmpty());
        QVERIFY(!end.mend);
        break;
    }
}

QTEST_GUILESS_MAIN(TestPassEnd)
#include "tst_passend.moc"
