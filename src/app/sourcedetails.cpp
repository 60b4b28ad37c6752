/*
 * Shows one source's outcome and runs the copy made from it. The constructor builds the widgets
 * once; setOutcome then switches between a bare state line and the full analysis, and can be
 * called again whenever the outcome changes. It keeps the last analysed insight in m_insight, from
 * which makeCopy starts a job. While m_copyJob holds that job no second one starts, and progress
 * comes back through copyProgressed until copyEnded or the Cancel button lets the job go. The
 * copy's result has a label of its own that setOutcome leaves alone.
 */
#include "sourcedetails.h"

#include "insight/insightrules.h"
#include "paintercanvas.h"
#include "picture/timelinepicture.h"
#include "report/answertext.h"
#include "report/segmentrows.h"
#include "timelineview.h"

#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Plain text matters here: paths, error texts and evidence go into these labels, and a file name
// with "<b>" in it must show as it is. The text can be selected with the mouse so that a user can
// copy it, and the object name lets a widget be found by name.
QLabel *wrappedLabel(const QString &objectName, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// The colour comes from scanTypeColour, so the table's first column follows whatever colour that
// function gives the type.
QIcon swatch(ScanType type)
{
    QPixmap pixmap(12, 12);
    pixmap.fill(qColorOf(scanTypeColour(type)));
    return QIcon(pixmap);
}

// What the answer rests on, and what the source is as far as the run has read it: a user who
// applies the answer to the whole file sees whether it was seen whole
QString shareLine(const Insight &insight)
{
    // A fact that is not known is left out rather than shown as zero or empty. A size of 720x480
    // and a rate of 30000/1001 alone give "720x480, 29.970 fps"; with no facts the whole "Source:"
    // part goes.
    const SourceFacts &s = insight.source;
    QStringList facts;
    if (!s.codec.isEmpty())
        facts.append(s.codec);
    if (s.size.isValid())
        facts.append(u"%1x%2"_s.arg(s.size.width()).arg(s.size.height()));
    if (s.declaredRate > 0.0)
        facts.append(SourceDetails::tr("%1 fps").arg(QString::number(s.declaredRate, 'f', 3)));
    if (s.declaredFieldOrder)
        facts.append(SourceDetails::tr("declared %1").arg(fieldOrderName(*s.declaredFieldOrder)));
    if (s.frames > 0) {
        facts.append(s.framesEstimated
                ? SourceDetails::tr("about %1 frames (estimated from the duration)").arg(s.frames)
                : SourceDetails::tr("%1 frames").arg(s.frames));
    }
    QString line = SourceDetails::tr("analysed: %1").arg(shareText(insight.share));
    if (!insight.share.isWhole())
        line += SourceDetails::tr("; the rest is unseen");
    if (!facts.isEmpty())
        line += SourceDetails::tr(". Source: %1").arg(facts.join(u", "_s));
    return line;
}

} // namespace

// Makes a top-level window even with a parent, which then still owns it. The source's path is
// fixed here for the window's life: the title, the command and the proposed name of a copy come
// from it.
SourceDetails::SourceDetails(const QString &source, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_source(source)
{
    // Closing destroys the window, and with it a copy job still held in m_copyJob. Whoever keeps a
    // pointer to the window needs one that notices this, as a QPointer does.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("%1 \u2013 Vantrel").arg(QFileInfo(source).fileName()));

    // Everything but the command scrolls where the window is smaller than its parts (a small
    // screen, a scale factor of 2); the command and its Copy button stay in sight below
    auto *outer = new QVBoxLayout(this);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(u"scroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    // Without this the content would keep its own size instead of following the window's width,
    // and the wrapped labels would not rewrap.
    scroll->setWidgetResizable(true);
    auto *content = new QWidget(scroll);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    // The labels are created as children of the window, but adding them to this layout moves them
    // into the scrolled content.
    QLabel *path = wrappedLabel(u"source"_s, this);
    path->setText(source);
    layout->addWidget(path);
    m_state = wrappedLabel(u"state"_s, this);
    layout->addWidget(m_state);
    m_answer = wrappedLabel(u"answer"_s, this);
    layout->addWidget(m_answer);
    m_copyResult = wrappedLabel(u"copyResult"_s, this);
    // Hidden until makeCopy has something to say. It stands outside m_analysis, so the result of a
    // copy stays readable when a new run hides the analysis.
    m_copyResult->hide();
    layout->addWidget(m_copyResult);
    m_share = wrappedLabel(u"share"_s, this);
    layout->addWidget(m_share);

    // One parent for what makes sense only with an analysis, so that setOutcome shows or hides it
    // with a single call.
    m_analysis = new QWidget(this);
    auto *analysis = new QVBoxLayout(m_analysis);
    analysis->setContentsMargins(0, 0, 0, 0);
    m_timeline = new TimelineView(m_analysis);
    m_timeline->setObjectName(u"timeline"_s);
    analysis->addWidget(m_timeline, 3);

    // The eight columns are filled by number, 0 to 7, in setOutcome: a column added or moved here
    // has to be moved there too, with its header.
    m_segments = new QTableWidget(0, 8, m_analysis);
    m_segments->setObjectName(u"segments"_s);
    m_segments->setHorizontalHeaderLabels({tr("Type"), tr("Start"), tr("End"), tr("Frames"),
        tr("to"), tr("Pattern"), tr("Field order"), tr("Chain")});
    m_segments->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_segments->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Tab moves on to the next part of the window rather than from cell to cell
    m_segments->setTabKeyNavigation(false);
    m_segments->setWordWrap(false);
    m_segments->verticalHeader()->hide();
    m_segments->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Each column as wide as its longest text, the chains' too: the table scrolls sideways
    // rather than cut a chain short
    m_segments->horizontalHeader()->setStretchLastSection(false);
    analysis->addWidget(m_segments, 1);

    m_breaks = wrappedLabel(u"breaks"_s, m_analysis);
    analysis->addWidget(m_breaks);

    m_fieldOrder = wrappedLabel(u"fieldOrder"_s, m_analysis);
    analysis->addWidget(m_fieldOrder);
    m_warnings = wrappedLabel(u"warnings"_s, m_analysis);
    analysis->addWidget(m_warnings);
    m_note = wrappedLabel(u"note"_s, m_analysis);
    analysis->addWidget(m_note);
    // The copy's row scrolls with the rest: the command's row keeps the window's least width
    auto *copyRow = new QWidget(m_analysis);
    auto *copyLayout = new QHBoxLayout(copyRow);
    copyLayout->setContentsMargins(0, 0, 0, 0);
    m_makeCopy = new QPushButton(tr("Make a progressive copy\u2026"), copyRow);
    m_makeCopy->setObjectName(u"makeCopy"_s);
    connect(m_makeCopy, &QPushButton::clicked, this, &SourceDetails::chooseCopy);
    copyLayout->addWidget(m_makeCopy);
    m_copyProgress = new QProgressBar(copyRow);
    m_copyProgress->setObjectName(u"copyProgress"_s);
    // Thousandths rather than hundredths, so that the bar moves in finer steps on a long encode;
    // copyProgressed scales its values to this range.
    m_copyProgress->setRange(0, 1000);
    m_copyProgress->hide();
    copyLayout->addWidget(m_copyProgress);
    m_cancelCopy = new QPushButton(tr("Cancel"), copyRow);
    m_cancelCopy->setObjectName(u"cancelCopy"_s);
    m_cancelCopy->hide();
    connect(m_cancelCopy, &QPushButton::clicked, this, [this] {
        // A click can find no job left, and then there is nothing to undo. Otherwise the job is
        // told to stop before it is destroyed, and the row goes back to how it was before
        // makeCopy.
        if (!m_copyJob)
            return;
        m_copyJob->abort();
        m_copyJob.reset();
        m_copyProgress->hide();
        m_cancelCopy->hide();
        m_makeCopy->setEnabled(true);
        m_copyResult->setText(tr("copy: cancelled; nothing was written"));
    });
    copyLayout->addWidget(m_cancelCopy);
    copyLayout->addStretch(1);
    analysis->addWidget(copyRow);

    m_commandRow = new QWidget(this);
    auto *commandRow = new QHBoxLayout(m_commandRow);
    commandRow->setContentsMargins(0, 0, 0, 0);
    m_command = new QLineEdit(m_commandRow);
    m_command->setObjectName(u"command"_s);
    // The output's name and the encoder are the user's to choose before copying
    m_command->setPlaceholderText(tr("nothing to do"));
    commandRow->addWidget(m_command, 1);
    m_copy = new QPushButton(tr("Copy"), m_commandRow);
    m_copy->setObjectName(u"copy"_s);
    connect(m_copy, &QPushButton::clicked, this, &SourceDetails::copyCommand);
    // The button says that it copied until the command changes or a moment has passed
    m_copiedShown.setSingleShot(true);
    m_copiedShown.setInterval(2000);
    connect(&m_copiedShown, &QTimer::timeout, this, [this] { m_copy->setText(tr("Copy")); });
    // The timer is the context of this connection: as a member it is destroyed before the child
    // widgets are, and the connection goes with it, so the lambda cannot touch a timer that is
    // gone.
    connect(m_command, &QLineEdit::textChanged, &m_copiedShown, [this] {
        m_copiedShown.stop();
        m_copy->setText(tr("Copy"));
    });
    commandRow->addWidget(m_copy);
    layout->addWidget(m_analysis, 1);
    outer->addWidget(m_commandRow);

    // Comes after the widgets are made, since setOutcome uses their pointers, which have no value
    // before. The default outcome is NotAnalysed, so the window opens with the state line alone
    // below the path.
    setOutcome(SourceOutcome());
    // As large as is comfortable, but never larger than the screen it opens on (a small one, or
    // a scale factor of 2), so that every part of it can be reached
    QSize size(880, 720);
    // On a screen with 1024x600 available the height is held to 540 and the width stays 880; on
    // one with 1920x1080 the size stays 880x720.
    if (const QScreen *screen = this->screen()) {
        const QSize available = screen->availableGeometry().size() * 9 / 10;
        size = size.boundedTo(available);
    }
    resize(size);
}

// Can be called in any state and any number of times. For a state other than Analysed only the
// state line changes and the rest is hidden; the old contents and m_insight stay until the next
// analysed outcome replaces them.
void SourceDetails::setOutcome(const SourceOutcome &outcome)
{
    switch (outcome.state) {
    case SourceOutcome::State::NotAnalysed:
        m_state->setText(tr("This source has not been analysed yet: press Analyse."));
        break;
    case SourceOutcome::State::Analysing:
        m_state->setText(tr("This source is being analysed\u2026"));
        break;
    case SourceOutcome::State::CheckingFieldOrder:
        m_state->setText(
            tr("The passes are done (verdict: %1); FFmpeg is checking the field order\u2026")
                .arg(outcome.verdict));
        break;
    case SourceOutcome::State::Failed:
        m_state->setText(tr("This source has no timeline: %1").arg(outcome.error));
        break;
    case SourceOutcome::State::Analysed:
        m_state->clear();
        break;
    }
    // The state line and the analysis exclude each other: exactly one of them is shown.
    const bool analysed = outcome.state == SourceOutcome::State::Analysed;
    m_state->setVisible(!analysed);
    m_answer->setVisible(analysed);
    m_share->setVisible(analysed);
    m_analysis->setVisible(analysed);
    m_commandRow->setVisible(analysed);
    if (!analysed)
        return;

    const Insight &insight = outcome.insight;
    const Timeline &t = insight.timeline;
    m_answer->setText(tr("answer: %1 (%2); verdict: %3")
                          .arg(answerText(insight.answer), insight.answer.why, outcome.verdict));
    m_share->setText(shareLine(insight));
    // The field order and the warnings have their own lines below the table
    m_timeline->setSubject({m_source, outcome.verdict, insight, false});

    const QList<SegmentRow> rows = segmentRows(insight);
    // A new outcome may have fewer segments than the last: the surplus rows go with their items
    // here, and setItem below deletes the item it replaces, as the table owns its items.
    m_segments->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const SegmentRow &row = rows.at(i);
        m_segments->setItem(i, 0, new QTableWidgetItem(swatch(row.type), scanTypeName(row.type)));
        m_segments->setItem(i, 1, new QTableWidgetItem(timecode(row.start)));
        m_segments->setItem(i, 2, new QTableWidgetItem(timecode(row.end)));
        m_segments->setItem(i, 3, new QTableWidgetItem(QString::number(row.firstFrame)));
        m_segments->setItem(i, 4, new QTableWidgetItem(QString::number(row.endFrame)));
        m_segments->setItem(i, 5, new QTableWidgetItem(pulldownName(row.pulldown)));
        // The content's order where the segment has fields to take in one: a file whose order
        // changes shows it row by row
        const bool fielded = isCombed(row.type);
        // A segment idet could not tell on its own takes the file's order, as its chain does
        const FieldOrder order = insightrules::isInterlacedOrder(row.fieldOrder) || !fielded
            ? row.fieldOrder
            : insight.answer.fieldOrder;
        // A combed segment gets a name even where its order is still undecided. Another segment
        // gets one only if its own order counts as interlaced, and an empty cell otherwise.
        auto *orderItem = new QTableWidgetItem(
            fielded || insightrules::isInterlacedOrder(order) ? fieldOrderName(order) : QString());
        // Without a single frame counted as top or bottom first there is no tooltip, however many
        // progressive ones idet saw.
        if (row.fieldOrderCounts.topFirst + row.fieldOrderCounts.bottomFirst > 0)
            orderItem->setToolTip(tr("idet, multi frame: TFF %1, BFF %2, progressive %3")
                                      .arg(row.fieldOrderCounts.topFirst)
                                      .arg(row.fieldOrderCounts.bottomFirst)
                                      .arg(row.fieldOrderCounts.progressive));
        m_segments->setItem(i, 6, orderItem);
        auto *chainItem = new QTableWidgetItem(row.chain);
        chainItem->setToolTip(row.chain);
        m_segments->setItem(i, 7, chainItem);
    }
    // The header does not follow its contents by itself, so the widths are measured again for each
    // outcome, once the last cell is filled.
    m_segments->resizeColumnsToContents();

    QStringList breaks;
    for (const BreakRow &row : breakRows(t))
        breaks.append(tr("frame %1 (%2)").arg(row.frame).arg(timecode(row.at)));
    m_breaks->setText(breaks.isEmpty() ? tr("no cadence breaks")
                                       : tr("cadence breaks: %1").arg(breaks.join(u", "_s)));

    const FieldOrderFinding &f = insight.fieldOrder;
    // With the method "none" the line stands alone; otherwise the evidence follows it in brackets.
    m_fieldOrder->setText(
        f.method == u"none" ? fieldOrderLine(f) : fieldOrderLine(f) + u" (" + f.evidence + u')');
    QStringList warnings;
    for (const InsightWarning &w : insight.warnings)
        warnings.append(tr("warning: %1").arg(w.text));
    m_warnings->setText(warnings.isEmpty() ? tr("no warnings") : warnings.join(u'\n'));
    m_note->setText(tr("next step: %1").arg(insight.suggestion.note));
    // Replaces what the user may have typed into the field: an edit lasts until the next analysed
    // outcome.
    m_command->setText(suggestedCommand(m_source, insight.suggestion));
    // A command longer than the field would otherwise show its end; this way its beginning is in
    // sight.
    m_command->setCursorPosition(0);
    m_copy->setEnabled(!m_command->text().isEmpty());
    // Kept for makeCopy, which runs later from the dialog, when the outcome passed in here may be
    // gone.
    m_insight = insight;
    // Stays off while a copy is being made, even if a new outcome arrives meanwhile, and where the
    // decision for this insight is to skip the source.
    m_makeCopy->setEnabled(
        !m_copyJob && fixDecisionOf(insight, false).kind != FixDecision::Kind::Skip);
}

// Escape, the platform's close keys and Ctrl+W close the window: the keys that its parts leave
// unused come here
void SourceDetails::keyPressEvent(QKeyEvent *event)
{
    // The modifiers must be Ctrl alone: Ctrl+Shift+W does not count as Ctrl+W.
    const bool ctrlW = event->key() == Qt::Key_W && event->modifiers() == Qt::ControlModifier;
    if (event->key() == Qt::Key_Escape || event->matches(QKeySequence::Close) || ctrlW) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SourceDetails::chooseCopy()
{
    // Made at the first press and used again after that, so that fileSelected is connected once; a
    // second connection would call makeCopy twice for one choice.
    if (!m_copyDialog) {
        m_copyDialog = new QFileDialog(this, tr("Make a progressive copy"));
        m_copyDialog->setObjectName(u"copyDialog"_s);
        m_copyDialog->setAcceptMode(QFileDialog::AcceptSave);
        m_copyDialog->setNameFilter(tr("Matroska (*.mkv)"));
        m_copyDialog->setOption(QFileDialog::DontUseNativeDialog);
        connect(m_copyDialog, &QFileDialog::fileSelected, this, &SourceDetails::makeCopy);
    }
    // The proposal is set again at each press, so a folder or name chosen the last time does not
    // carry over.
    const QFileInfo proposed(fixOutputPath(m_source, QFileInfo(m_source).absolutePath()));
    m_copyDialog->setDirectory(proposed.absolutePath());
    m_copyDialog->selectFile(proposed.fileName());
    m_copyDialog->open();
}

// Called when the dialog gives a file. Starts one job for the whole window; an empty path or a job
// still held makes it do nothing.
void SourceDetails::makeCopy(const QString &path)
{
    if (path.isEmpty() || m_copyJob)
        return;
    FixSettings settings;
    settings.output = path;
    settings.folder = QFileInfo(path).absolutePath();
    // The dialog asked before a file was chosen over another
    settings.overwrite = true;
    // Uses the insight of the last analysed outcome, and looks for the player anew at each copy.
    m_copyJob = std::make_unique<FixJob>(m_source, m_insight, settings, findPlayer());
    connect(m_copyJob.get(), &FixJob::progressed, this, &SourceDetails::copyProgressed);
    // Queued because copyEnded destroys the job: called directly, it would delete the sender in
    // the middle of its own signal.
    connect(
        m_copyJob.get(), &FixJob::finished, this, &SourceDetails::copyEnded, Qt::QueuedConnection);
    m_makeCopy->setEnabled(false);
    // The bar still holds the value of an earlier copy.
    m_copyProgress->setValue(0);
    m_copyProgress->setFormat(tr("encoding %p%"));
    m_copyProgress->show();
    m_cancelCopy->show();
    m_copyResult->setText(tr("copy: being made as %1\u2026").arg(QDir::toNativeSeparators(path)));
    m_copyResult->show();
    // Comes last, so that the slots are connected and the row is set up before the job can report
    // anything.
    m_copyJob->start();
}

// The encode fills the bar's first nine tenths, the copy's analysis the rest
void SourceDetails::copyProgressed(FixJob::Stage stage, double position, double total)
{
    // With no known total there is no share to show: the bar keeps its last value and text.
    if (total <= 0.0)
        return;
    const double share = qBound(0.0, position / total, 1.0);
    const bool encoding = stage == FixJob::Stage::Encoding;
    m_copyProgress->setFormat(encoding ? tr("encoding %p%") : tr("checking the copy %p%"));
    // Half of the encode gives 0.5 * 0.9 * 1000 = 450, shown as "encoding 45%"; half of the check
    // gives about 950. The percentage is that of the whole bar, not of the stage.
    m_copyProgress->setValue(int((encoding ? share * 0.9 : 0.9 + share * 0.1) * 1000.0));
}

// Takes the outcome as its own copy before the job that holds it is destroyed, then frees the row
// for another copy and puts the result below the answer.
void SourceDetails::copyEnded()
{
    const FixOutcome outcome = m_copyJob->outcome();
    m_copyJob.reset();
    m_copyProgress->hide();
    m_cancelCopy->hide();
    m_makeCopy->setEnabled(true);
    const QString output = QDir::toNativeSeparators(outcome.output);
    // Gathered for the NotVerified case, which names the checks that did not pass; a skipped,
    // refused or failed job gives its reason instead.
    QStringList failed;
    for (const FixCheck &check : outcome.checks) {
        if (!check.passed)
            failed.append(check.text);
    }
    switch (outcome.status) {
    case FixOutcome::Status::Verified:
        m_copyResult->setText(tr("copy: %1 (verified)").arg(output));
        break;
    case FixOutcome::Status::NotVerified:
        m_copyResult->setText(tr("copy: %1 (not verified: %2)").arg(output, failed.join(u"; "_s)));
        break;
    case FixOutcome::Status::Skipped:
    case FixOutcome::Status::Refused:
    case FixOutcome::Status::Failed:
        m_copyResult->setText(tr("copy: not made, %1").arg(outcome.reason));
        break;
    }
}

void SourceDetails::copyCommand()
{
    // Read from the field rather than from the insight, so the user's edits are copied too.
    QGuiApplication::clipboard()->setText(m_command->text());
    m_copy->setText(tr("Copied"));
    // Pressing Copy again within the two seconds starts them anew.
    m_copiedShown.start();
}
