// The main window's insight of each source: the frames of its passes, FFmpeg's look at its field
// order beside its passes, the timeline made of them, a mark on its row and its details
// window. Nothing of it reaches the log.

#include "vantrel.h"

#include "cadence/cadencestats.h"
#include "classification/classification.h"
#include "insight/insight.h"
#include "paintercanvas.h"
#include "picture/timelinepicture.h"
#include "report/answertext.h"
#include "rowanswer.h"
#include "run/analysedshare.h"
#include "run/playercommand.h"
#include "run/runlog.h"
#include "ui_vantrel.h"

#include <QPainter>
#include <QPixmap>

namespace {

QIcon markOf(const Insight &insight)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    {
        PainterCanvas canvas(painter);
        paintSummaryMark(canvas, QRectF(1, 3, 14, 10), insight);
    }
    painter.end();
    return QIcon(pixmap);
}

// The mark of a row whose field order FFmpeg is still checking: three dots, as of work going on
QIcon checkingMark()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x50, 0x50, 0x50), 1.0));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(1.5, 3.5, 13, 9));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x20, 0x20, 0x20));
    for (const qreal x : {4.5, 8.0, 11.5})
        painter.drawEllipse(QPointF(x, 8.0), 1.2, 1.2);
    painter.end();
    return QIcon(pixmap);
}

} // namespace

// A source's pass 1 starts: what was known of it goes, its details window follows the new run,
// and FFmpeg's look at its field order starts beside the passes (FFmpeg is no player: the one
// player at a time is still one)
void Vantrel::sourceStarted()
{
    m_results.remove(m_currentSource);
    SourceOutcome outcome;
    outcome.state = SourceOutcome::State::Analysing;
    setOutcome(m_currentSource, outcome);
    m_fieldOrder->abort();
    m_fieldOrderStarted = FieldOrderCheck::toolsFound();
    if (m_fieldOrderStarted)
        m_fieldOrder->start(m_currentSource,
            endPosition(m_analysePercent, m_sourceLengths.value(m_currentSource, 0.0)));
    else
        m_run->fieldOrderTold(FieldOrderEvidence());
}

// After pass 2, which classified the source: the insight, at once where FFmpeg has told already
// or is not there; else once it tells, before the next source's pass
void Vantrel::checkFieldOrder(SourceRun::Step step)
{
    m_results.insert(m_currentSource, m_run->result());
    if (step == SourceRun::Step::Done) {
        finishInsight();
        return;
    }
    // Analyse waits for the tools as it waits for a pass; the row shows that they run
    SourceOutcome checking;
    checking.state = SourceOutcome::State::CheckingFieldOrder;
    checking.verdict = m_run->result().classification->decision.verdict;
    setOutcome(m_currentSource, checking);
    showFieldOrderWait();
    m_busy = true;
    m_fieldOrderDeadline.start(m_run->fieldOrderGrace());
}

// What FFmpeg told, or that it was given up on, for the source whose passes run or ran last
void Vantrel::fieldOrderEnded(SourceRun::Step step)
{
    if (step == SourceRun::Step::Done)
        finishInsight();
}

void Vantrel::finishInsight()
{
    m_fieldOrderDeadline.stop();
    SourceOutcome outcome;
    outcome.state = SourceOutcome::State::Analysed;
    outcome.verdict = m_run->result().classification->decision.verdict;
    outcome.insight = *m_run->result().insight;
    m_results.insert(m_currentSource, m_run->result());
    setOutcome(m_currentSource, outcome);
    m_busy = false;
    continueRun(false);
}

void Vantrel::sourceFailed(const QString &source, const QString &why)
{
    // A source without a verdict needs no field order
    if (source == m_currentSource)
        m_fieldOrder->abort();
    SourceOutcome outcome;
    outcome.state = SourceOutcome::State::Failed;
    outcome.error = why;
    setOutcome(source, outcome);
    // A source whose pass 2 failed keeps what pass 1 found, as vantrel-cli shows it
    SourceResult result;
    if (m_run && source == m_run->source())
        result = m_run->result();
    result.source = source;
    result.error = why;
    m_results.insert(source, result);
}

// The row keeps the path as its text; the mark, the answer beside the path and the tooltip tell
// what the timeline found, or why there is none
void Vantrel::setOutcome(const QString &source, const SourceOutcome &outcome)
{
    m_outcomes.insert(source, outcome);
    QIcon mark;
    QString tip = outcome.error;
    QString answer;
    switch (outcome.state) {
    case SourceOutcome::State::NotAnalysed:
        break;
    case SourceOutcome::State::Analysing:
        answer = tr("analysing\u2026");
        break;
    case SourceOutcome::State::CheckingFieldOrder:
        mark = checkingMark();
        tip = tr("verdict: %1\nfield order: FFmpeg is checking it\u2026").arg(outcome.verdict);
        answer = tr("%1; checking the field order\u2026").arg(outcome.verdict);
        break;
    case SourceOutcome::State::Analysed:
        mark = markOf(outcome.insight);
        tip = insightToolTip(outcome.verdict, outcome.insight);
        answer = answerText(outcome.insight.answer);
        break;
    case SourceOutcome::State::Failed:
        // The mark is the timeline's; a failure has a cross in its answer instead
        answer = tr("\u2717 failed: %1").arg(outcome.error.section(u'\n', 0, 0));
        break;
    }
    for (QListWidgetItem *item : ui->listWidget->findItems(source, Qt::MatchExactly)) {
        item->setIcon(mark);
        item->setToolTip(tip);
        item->setData(answerRole, answer);
    }
    if (SourceDetails *details = m_details.value(source))
        details->setOutcome(outcome);
}

// One details window per source, opened again where it is open already
void Vantrel::showDetails(QListWidgetItem *item)
{
    const QString source = item->text();
    QPointer<SourceDetails> &details = m_details[source];
    if (!details) {
        details = new SourceDetails(source, this);
        details->setOutcome(m_outcomes.value(source));
    }
    details->show();
    details->raise();
    details->activateWindow();
}
