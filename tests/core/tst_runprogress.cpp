// The progress of a run (the share a pass has played, the time it has left) and the CSV table
// of a run's results, worked out by hand.

#include "report/sourcecsv.h"
#include "run/runprogress.h"
#include "run/sourceanalysis.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Checks the arithmetic behind a run's progress display and the CSV export of its results. Each
// group of rows feeds plain numbers or strings to one or two free functions, so no player or
// source file is needed. Results that may be absent are optionals, and the tables write -1 for
// "none", which the tests match by unwrapping with value_or(-1). The CSV table check builds its
// one result by hand.
class RunProgressTest : public QObject
{
    Q_OBJECT

private slots:
    void passEnds_data();
    void passEnds();
    void estimates_data();
    void estimates();
    void durations_data();
    void durations();
    void csvFields_data();
    void csvFields();
    void csvTable();
};

void RunProgressTest::passEnds_data()
{
    QTest::addColumn<double>("percent");
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("end"); // -1: none

    // 10 % of 1010 s is 101 s, so the pass ends there.
    QTest::newRow("a share cut") << 10.0 << 1010.0 << 101.0;
    // 10 % of 40 s would be just 4 s; the expected end is the full 40 s instead.
    QTest::newRow("a share too short to cut: all of it") << 10.0 << 40.0 << 40.0;
    QTest::newRow("the whole source, probed") << 100.0 << 40.0 << 40.0;
    // A length of 0 stands for a source whose length is not known, and it must give no end at all,
    // not an end at 0.
    QTest::newRow("not probed") << 100.0 << 0.0 << -1.0;
}

void RunProgressTest::passEnds()
{
    QFETCH(double, percent);
    QFETCH(double, length);
    QFETCH(double, end);
    QCOMPARE(passEnd(percent, length).value_or(-1.0), end);
}

void RunProgressTest::estimates_data()
{
    QTest::addColumn<double>("position");
    QTest::addColumn<double>("end"); // -1: not known
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<double>("later");
    QTest::addColumn<double>("done"); // -1: none
    QTest::addColumn<qint64>("left"); // -1: none

    // 2 s played in 1 s: the 8 s left take 4 s, and 10 s more after the pass 5 s
    QTest::newRow("halfway at twice the speed")
        << 2.0 << 10.0 << qint64(1000) << 0.0 << 0.2 << qint64(4000);
    QTest::newRow("a later pass") << 2.0 << 10.0 << qint64(1000) << 10.0 << 0.2 << qint64(9000);
    // At 12 s of 10 s the share stays at 1.0 instead of 1.2, and the time left is 0 instead of
    // negative.
    QTest::newRow("played past its end") << 12.0 << 10.0 << qint64(6000) << 0.0 << 1.0 << qint64(0);
    // The share needs just position and end, 0.5 / 10 = 0.05, so it is known even while the time
    // left is not.
    QTest::newRow("too little played for a pace")
        << 0.5 << 10.0 << qint64(300) << 0.0 << 0.05 << qint64(-1);
    // Without an end neither the share nor the time left can be worked out, however much has been
    // played.
    QTest::newRow("no end") << 5.0 << -1.0 << qint64(1000) << 0.0 << -1.0 << qint64(-1);
}

void RunProgressTest::estimates()
{
    QFETCH(double, position);
    QFETCH(double, end);
    QFETCH(qint64, elapsedMs);
    QFETCH(double, later);
    QFETCH(double, done);
    QFETCH(qint64, left);

    PassProgress pass;
    pass.position = position;
    // The end is set only when the row has one; a -1 stored here would count as a real end.
    if (end >= 0.0)
        pass.end = end;
    pass.elapsedMs = elapsedMs;
    QCOMPARE(shareDone(pass).value_or(-1.0), done);
    QCOMPARE(msLeft(pass, later).value_or(-1), left);
}

void RunProgressTest::durations_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << qint64(0) << u"0:00"_s;
    // 41.6 s gives 0:42, so the text rounds to the nearest second and does not cut off.
    QTest::newRow("rounded to the second") << qint64(41600) << u"0:42"_s;
    QTest::newRow("minutes") << qint64(725000) << u"12:05"_s;
    // 3723 s is 1 h, 2 min and 3 s. Minutes get a leading zero only behind an hour: compare 0:42
    // above.
    QTest::newRow("hours") << qint64(3723000) << u"1:02:03"_s;
}

void RunProgressTest::durations()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(durationText(ms), text);
}

void RunProgressTest::csvFields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    QTest::newRow("plain") << u"/clips/a.mkv"_s << u"/clips/a.mkv"_s;
    QTest::newRow("comma") << u"a,b.mkv"_s << u"\"a,b.mkv\""_s;
    // A quote inside the text is doubled and the whole field is then put in quotes, so a reader
    // can tell it from the closing one.
    QTest::newRow("quote") << u"say \"hi\".mkv"_s << u"\"say \"\"hi\"\".mkv\""_s;
    QTest::newRow("line end") << u"two\nlines"_s << u"\"two\nlines\""_s;
}

void RunProgressTest::csvFields()
{
    QFETCH(QString, text);
    QFETCH(QString, field);
    QCOMPARE(csvField(text), field);
}

// A source without a verdict has its path and its error, nothing else
void RunProgressTest::csvTable()
{
    SourceResult failed;
    failed.source = u"/clips/b,c.mkv"_s;
    failed.error = u"no frames"_s;
    // Eight columns need seven commas: the path, six empty fields, then the error. The step is
    // left empty too, not written as a number. The path is quoted for its comma, and both lines,
    // the last included, end in CRLF.
    QCOMPARE(resultsCsv({failed}),
        u"path,answer,family,verdict,step,fieldOrder,summary,error\r\n"
        "\"/clips/b,c.mkv\",,,,,,,no frames\r\n"_s);
}

QTEST_MAIN(RunProgressTest)
#include "tst_runprogress.moc"
