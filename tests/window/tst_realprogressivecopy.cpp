// The details window's progressive copy, offscreen, with the real MPlayer and FFmpeg on the
// sample clips: the save dialog's proposal, the copy verified below the answer, Cancel leaving
// nothing behind, and no copy offered of a progressive source.

#include "app/sourcedetails.h"
#include "clitools.h"
#include "run/player.h"
#include "sourceruns.h"
#include "windowdriver.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;
using namespace Qt::StringLiterals;

namespace {

// Analyses a sample clip directly, puts the result into a stand-alone details window and drives
// that window's copy button, save dialog and progress widgets as a user would. Each test builds
// its own window through detailsOf(), while the clips are made once in initTestCase() and shared.
// This limit in milliseconds bounds each wait for a copy job and is also passed to the analysis.
constexpr int copyTimeout = 120000;

// Finds the child by object name at any depth. A missing one ends the whole test program through
// qFatal, so callers use the pointer unchecked.
template<typename T> T *part(QWidget *window, const char *name)
{
    T *child = window->findChild<T *>(QLatin1String(name));
    if (!child)
        qFatal("the details have no %s", name);
    return child;
}

// The details of a source analysed whole, as the window shows them once its run has ended
std::unique_ptr<SourceDetails> detailsOf(const QString &source)
{
    const SourceResult result = analyseSource(
        source, 100.0, findPlayer(), SourceAnalysis::PassOrder::Together, copyTimeout);
    if (!result.insight)
        qFatal("%s has no insight: %s", qPrintable(source), qPrintable(result.error));
    // Filled by hand from the analysis, so no main window or run is involved.
    SourceOutcome outcome;
    outcome.state = SourceOutcome::State::Analysed;
    outcome.verdict = result.classification->decision.verdict;
    outcome.insight = *result.insight;
    auto details = std::make_unique<SourceDetails>(source);
    details->setOutcome(outcome);
    // A child's isVisible() is false until its window is shown, and the tests rely on it.
    details->show();
    return details;
}

// Presses "Make a progressive copy…" and gives the save dialog it opens
QFileDialog *openCopyDialog(SourceDetails &details)
{
    // Returns null when the button is disabled or the dialog is not visible. The click must return
    // while the dialog is still open, or the caller could not fill it in.
    QPushButton *button = part<QPushButton>(&details, "makeCopy");
    if (!button->isEnabled())
        return nullptr;
    QTest::mouseClick(button, Qt::LeftButton);
    QFileDialog *dialog = part<QFileDialog>(&details, "copyDialog");
    return dialog->isVisible() ? dialog : nullptr;
}

} // namespace

class ProgressiveCopyTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void copyVerifiedBelowTheAnswer();
    void cancelLeavesNothing();
    void noCopyOfProgressiveVideo();

private:
    // Lives as long as the test object; the folder and its clips are removed with it.
    QTemporaryDir m_clips;
};

void ProgressiveCopyTest::initTestCase()
{
    const QString missing = missingMediaTools();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    QVERIFY(m_clips.isValid());
    const QString failure = makeSampleClips(m_clips.path());
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void ProgressiveCopyTest::copyVerifiedBelowTheAnswer()
{
    const QString source = m_clips.filePath(u"telecined.mpg"_s);
    const std::unique_ptr<SourceDetails> details = detailsOf(source);
    QFileDialog *dialog = openCopyDialog(*details);
    QVERIFY(dialog);
    // NAME.progressive.mkv beside the source
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
    // value(0) gives an empty string for an empty selection, so the comparison fails instead of
    // asserting.
    QCOMPARE(QFileInfo(dialog->selectedFiles().value(0)).absoluteFilePath(),
        m_clips.filePath(u"telecined.progressive.mkv"_s));

    // A folder apart from the clips, so the listing at the end holds only what the copy left
    // there.
    QTemporaryDir copies;
    const QString copy = copies.filePath(u"film.mkv"_s);
    dialog->selectFile(copy);
    // QFileDialog makes accept() protected, so it is invoked by name.
    QMetaObject::invokeMethod(dialog, "accept");
    auto *progress = part<QProgressBar>(details.get(), "copyProgress");
    auto *result = part<QLabel>(details.get(), "copyResult");
    // Checked without waiting: the widgets must have switched by the time accept() returns.
    QVERIFY(progress->isVisible());
    QVERIFY(part<QPushButton>(details.get(), "cancelCopy")->isVisible());
    QVERIFY(!part<QPushButton>(details.get(), "makeCopy")->isEnabled());

    // The job also goes away when a copy fails; the result text below tells success from failure.
    QVERIFY2(
        runUntil([&] { return !details->copyJob(); }, copyTimeout), qPrintable(result->text()));
    QCOMPARE(result->text(), u"copy: "_s + QDir::toNativeSeparators(copy) + u" (verified)"_s);
    QVERIFY(result->isVisible());
    QVERIFY(!progress->isVisible());
    QVERIFY(part<QPushButton>(details.get(), "makeCopy")->isEnabled());
    // Hidden is needed because entryList() otherwise leaves out dot files, and a leftover one
    // would go unnoticed.
    QCOMPARE(QDir(copies.path()).entryList(QDir::Files | QDir::Hidden), {u"film.mkv"_s});
}

void ProgressiveCopyTest::cancelLeavesNothing()
{
    const std::unique_ptr<SourceDetails> details = detailsOf(m_clips.filePath(u"interlaced.mpg"_s));
    QFileDialog *dialog = openCopyDialog(*details);
    QVERIFY(dialog);
    QTemporaryDir copies;
    dialog->selectFile(copies.filePath(u"copy.mkv"_s));
    QMetaObject::invokeMethod(dialog, "accept");
    // Cancelled once the encode has begun to write
    const QDir folder(copies.path());
    // Also stops if the job ends early, so a failed encode does not use up the timeout; the next
    // check then requires that the job still runs.
    QVERIFY(runUntil(
        [&] {
            return !folder.entryList(QDir::Files | QDir::Hidden).isEmpty() || !details->copyJob();
        },
        copyTimeout));
    QVERIFY(details->copyJob());
    QTest::mouseClick(part<QPushButton>(details.get(), "cancelCopy"), Qt::LeftButton);
    // No wait here: the job must be gone, and the folder empty, as soon as the click returns.
    QVERIFY(!details->copyJob());
    QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden), QStringList());
    QCOMPARE(part<QLabel>(details.get(), "copyResult")->text(),
        u"copy: cancelled; nothing was written"_s);
    QVERIFY(!part<QProgressBar>(details.get(), "copyProgress")->isVisible());
}

void ProgressiveCopyTest::noCopyOfProgressiveVideo()
{
    const std::unique_ptr<SourceDetails> details
        = detailsOf(m_clips.filePath(u"progressive.mpg"_s));
    // detailsOf() has already insisted on an insight, so the button is not disabled for want of an
    // analysis.
    QVERIFY(!part<QPushButton>(details.get(), "makeCopy")->isEnabled());
}

QTEST_MAIN(ProgressiveCopyTest)
#include "tst_realprogressivecopy.moc"
