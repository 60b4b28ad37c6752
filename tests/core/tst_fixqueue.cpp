// The fixes of a batch in the order of its sources: each result handed on once, in its turn, with
// what became of its fix, or without one where it has no answer; nothing handed on once aborted.

#include "fix/fixqueue.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A result whose answer needs nothing encoded: progressive (skipped), or too short to tell
// (refused), or no answer at all
SourceResult resultOf(const QString &source, std::optional<Summary> summary)
{
    SourceResult result;
    result.source = source;
    if (summary) {
        Insight insight;
        insight.summary = *summary;
        insight.answer.family = *summary;
        result.insight = insight;
    } else {
        result.error = u"no video"_s;
    }
    return result;
}

struct Handed
{
    int index;
    QString source;
    std::optional<FixOutcome::Status> status;
};

} // namespace

class FixQueueTest : public QObject
{
    Q_OBJECT

private slots:
    void handedOnInOrder_data();
    void handedOnInOrder();
    void oneNameOneCopy();
    void nothingAfterAbort();
};

void FixQueueTest::handedOnInOrder_data()
{
    QTest::addColumn<int>("jobs");
    QTest::newRow("one at a time") << 1;
    QTest::newRow("three at a time") << 3;
}

void FixQueueTest::handedOnInOrder()
{
    QFETCH(int, jobs);

    QTemporaryDir folder;
    FixSettings settings;
    settings.folder = folder.path();
    FixQueue queue(settings, jobs, Player());
    QList<Handed> handed;
    int drained = 0;
    connect(&queue, &FixQueue::ready, this,
        [&](int index, const SourceResult &result, const FixOutcome *fix) {
            handed.append({index, result.source,
                fix ? std::optional<FixOutcome::Status>(fix->status) : std::nullopt});
        });
    connect(&queue, &FixQueue::drained, this, [&] { ++drained; });

    queue.add(resultOf(u"a.mpg"_s, Summary::Progressive));
    // One without an answer waits for the one before it, though it needs nothing
    queue.add(resultOf(u"b.mpg"_s, std::nullopt));
    queue.add(resultOf(u"c.mpg"_s, Summary::TooShort));
    queue.add(resultOf(u"d.mpg"_s, Summary::Progressive));
    QVERIFY(handed.isEmpty());
    QVERIFY(!queue.isDrained());

    QTRY_COMPARE(handed.size(), 4);
    using Status = FixOutcome::Status;
    const QList<std::optional<Status>> statuses {
        Status::Skipped, std::nullopt, Status::Refused, Status::Skipped};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(handed.at(i).index, i);
        QCOMPARE(handed.at(i).source, QString(QChar(u'a' + i)) + u".mpg"_s);
        QCOMPARE(handed.at(i).status, statuses.at(i));
    }
    QVERIFY(queue.isDrained());
    QVERIFY(drained >= 1);
    // Nothing was written for any of them
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// Two sources whose copies share a name: the later is refused at once, whatever becomes of the
// first (here a file that does not exist, which fails)
void FixQueueTest::oneNameOneCopy()
{
    QTemporaryDir folder;
    FixSettings settings;
    settings.folder = folder.path();
    FixQueue queue(settings, 2, Player());
    QList<FixOutcome> outcomes;
    connect(&queue, &FixQueue::ready, this,
        [&](int, const SourceResult &, const FixOutcome *fix) { outcomes.append(*fix); });
    for (const QString &source : {u"x/clip.ts"_s, u"y/clip.mp4"_s, u"y/other.mp4"_s}) {
        SourceResult result = resultOf(source, Summary::Interlaced);
        result.insight->suggestion.filter = u"bwdif=mode=send_frame:deint=all,setfield=prog"_s;
        queue.add(result);
    }

    QTRY_COMPARE_WITH_TIMEOUT(outcomes.size(), 3, 30000);
    QCOMPARE(outcomes.at(0).status, FixOutcome::Status::Failed);
    QCOMPARE(outcomes.at(1).status, FixOutcome::Status::Refused);
    QCOMPARE(outcomes.at(1).reason,
        QDir(folder.path()).filePath(u"clip.progressive.mkv"_s)
            + u" is the copy of another source of this run"_s);
    QCOMPARE(outcomes.at(2).status, FixOutcome::Status::Failed);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void FixQueueTest::nothingAfterAbort()
{
    QTemporaryDir folder;
    FixSettings settings;
    settings.folder = folder.path();
    FixQueue queue(settings, 2, Player());
    int ready = 0;
    connect(&queue, &FixQueue::ready, this, [&ready] { ++ready; });
    queue.add(resultOf(u"a.mpg"_s, Summary::Progressive));
    queue.abort();
    // The skipped fix's end, and the queue's reading of it, are queued: both come to pass here
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
    QCOMPARE(ready, 0);
}

QTEST_GUILESS_MAIN(FixQueueTest)
#include "tst_fixqueue.moc"
