// What the main window has for its users beside the form, which stays as it is: menus and a
// tool bar, the selection of many rows, Stop, the run's progress beside the status label, the
// export of the results, and the share and window size kept from one start to the next.

#include "vantrel.h"

#include "report/sourcecsv.h"
#include "report/sourcejson.h"
#include "rowanswer.h"
#include "run/playercommand.h"
#include "run/runprogress.h"
#include "ui_vantrel.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QSaveFile>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>

using namespace Qt::StringLiterals;

namespace {

// Wires the window's actions to the run and shows how far the run has come. setUpDesktop makes the
// actions and the progress label, and must come first, since updateActions, runStarted and
// runEnded use them unchecked. m_running is the shared state: runStarted sets it, runEnded clears
// it, and both then have updateActions enable or disable the actions. The progress texts are built
// from m_pendingSources, which the run shortens as each source gets its turn. Closing by Quit goes
// through runMayEnd and stopRun, so that no run is left behind.
const QString shareKey = u"share"_s;
const QString sizeKey = u"windowSize"_s;

// The parent owns the action; without a shortcut argument the empty QKeySequence leaves it with
// none.
QAction *newAction(QObject *parent, const QString &name, const QString &text,
    const QKeySequence &shortcut = QKeySequence())
{
    auto *action = new QAction(text, parent);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    return action;
}

} // namespace

void Vantrel::setUpDesktop()
{
    ui->listWidget->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ui->listWidget->setItemDelegate(new RowAnswerDelegate(ui->listWidget));

    QAction *addFiles
        = newAction(this, u"addFilesAction"_s, tr("Add &Files\u2026"), QKeySequence::Open);
    connect(addFiles, &QAction::triggered, this, &Vantrel::addFilesChosen);
    QAction *addFolder = newAction(this, u"addFolderAction"_s, tr("Add F&older\u2026"),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    connect(addFolder, &QAction::triggered, this, &Vantrel::addFolderChosen);
    QAction *exportResults = newAction(
        this, u"exportAction"_s, tr("&Export Results\u2026"), QKeySequence(Qt::CTRL | Qt::Key_E));
    connect(exportResults, &QAction::triggered, this, &Vantrel::exportChosen);
    QAction *quit
        = newAction(this, u"quitAction"_s, tr("&Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, this, &Vantrel::quitAsked);

    // Delete only where the rows have the focus: in the log and the share it edits text
    m_removeAction = newAction(this, u"removeAction"_s, tr("&Remove"), QKeySequence::Delete);
    m_removeAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // This shortcut context goes by the focus of the widgets that hold the action, so the list
    // must hold it too, beside the menu and the tool bar.
    ui->listWidget->addAction(m_removeAction);
    connect(m_removeAction, &QAction::triggered, this, &Vantrel::removeSelected);
    m_clearAction = newAction(this, u"clearAction"_s, tr("&Clear"));
    connect(m_clearAction, &QAction::triggered, this, &Vantrel::clearList);

    m_analyseAction = newAction(this, u"analyseAction"_s, tr("&Analyse"), QKeySequence(Qt::Key_F5));
    connect(m_analyseAction, &QAction::triggered, this, &Vantrel::on_analysePushButton_clicked);
    m_stopAction = newAction(this, u"stopAction"_s, tr("&Stop"), QKeySequence(Qt::Key_Escape));
    connect(m_stopAction, &QAction::triggered, this, &Vantrel::stopRun);

    QMenu *file = menuBar()->addMenu(tr("&File"));
    file->addActions({addFiles, addFolder});
    file->addSeparator();
    file->addAction(exportResults);
    file->addSeparator();
    file->addAction(quit);
    QMenu *edit = menuBar()->addMenu(tr("&Edit"));
    edit->addActions({m_removeAction, m_clearAction});
    QMenu *run = menuBar()->addMenu(tr("&Run"));
    run->addActions({m_analyseAction, m_stopAction});

    QToolBar *tools = addToolBar(tr("Sources"));
    tools->setObjectName(u"toolBar"_s);
    tools->setMovable(false);
    tools->addActions({addFiles, addFolder, m_removeAction, m_clearAction});
    tools->addSeparator();
    tools->addActions({m_stopAction, exportResults});

    m_progress = new QLabel(this);
    m_progress->setObjectName(u"progress"_s);
    // The stretch of 1 gives the label the free width of the status bar.
    statusBar()->addWidget(m_progress, 1);
    // Needs the four member actions made above, and brings them in line with m_running before the
    // first run.
    updateActions();
    restoreSettings();
}

// Kept only by a program that names itself: a window made by tests leaves the user's alone
void Vantrel::restoreSettings()
{
    if (QCoreApplication::organizationName().isEmpty())
        return;
    const QSettings settings;
    // A missing or unreadable share leaves ok false, and the spin box then keeps the form's own
    // value; a missing size likewise comes back invalid and is passed over.
    bool ok = false;
    const double share = settings.value(shareKey).toDouble(&ok);
    if (ok)
        ui->toAnalyseDoubleSpinBox->setValue(share);
    const QSize size = settings.value(sizeKey).toSize();
    if (size.isValid())
        resize(size);
}

void Vantrel::saveSettings() const
{
    if (QCoreApplication::organizationName().isEmpty())
        return;
    QSettings settings;
    settings.setValue(shareKey, ui->toAnalyseDoubleSpinBox->value());
    settings.setValue(sizeKey, size());
}

void Vantrel::addFilesChosen()
{
    addSources(QFileDialog::getOpenFileNames(this, tr("Add Files")));
}

void Vantrel::addFolderChosen()
{
    // A cancelled dialog gives an empty path, which has to be caught here: {folder} would be a
    // list of one empty string, not an empty list.
    const QString folder = QFileDialog::getExistingDirectory(this, tr("Add Folder"));
    if (!folder.isEmpty())
        addSources({folder});
}

void Vantrel::removeSelected()
{
    on_removePushButton_clicked();
}

void Vantrel::clearList()
{
    // Relies on removeItem taking the row out at once: count() is asked anew each turn, and row 0
    // is the next row that has moved up.
    while (ui->listWidget->count() > 0)
        ui->listWidget->removeItem(ui->listWidget->item(0));
}

// Gives whether the file was written. The rows decide what is exported and in which order, so a
// result whose row is gone stays out, as does a row without a result, such as one still in its
// passes. Failed sources are included, with their error.
bool Vantrel::writeResults(const QString &path)
{
    QList<SourceResult> results;
    for (int row = 0; row < ui->listWidget->count(); ++row) {
        const auto found = m_results.constFind(ui->listWidget->item(row)->text());
        if (found != m_results.cend())
            results.append(*found);
    }
    // The ending alone picks the format: "a.CSV" gives CSV, while "a.json" and "a.txt" both give
    // JSON.
    const bool csv = path.endsWith(u".csv"_s, Qt::CaseInsensitive);
    // QSaveFile writes beside the target and replaces it only in commit(), which also fails after
    // a failed write; an older export therefore survives an error.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write((csv ? resultsCsv(results) : resultsJson(results, false)).toUtf8());
    return file.commit();
}

void Vantrel::exportChosen()
{
    QString filter;
    const QString path = QFileDialog::getSaveFileName(this, tr("Export Results"),
        u"vantrel-results.json"_s, tr("JSON (*.json);;CSV (*.csv)"), &filter);
    if (path.isEmpty())
        return;
    if (!writeResults(path))
        QMessageBox::warning(
            this, tr("Export Results"), tr("%1 could not be written.").arg(path), QMessageBox::Ok);
}

void Vantrel::quitAsked()
{
    if (runMayEnd())
        close();
}

// Gives whether no run goes on any more, asking the user whether to stop it when one does
bool Vantrel::runMayEnd()
{
    if (!m_running)
        return true;
    const QMessageBox::StandardButton answer
        = QMessageBox::question(this, tr("Quit"), tr("A run is going on. Stop it and quit?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return false;
    // The run may have ended by itself while the question was open; stopRun then does nothing.
    // Either way m_running is false when this returns true.
    stopRun();
    return true;
}

// The players end as they do with the window; what is done stays in the log and in the rows
void Vantrel::stopRun()
{
    if (!m_running)
        return;
    stopPlayer(m_process);
    // FFmpeg's check runs beside the player, so it is ended separately, and its deadline with it.
    m_fieldOrder->abort();
    m_fieldOrderDeadline.stop();
    // Left set, it would let a late streamRead launch a pass of the stopped run; m_busy left set
    // would make the next Analyse return without effect.
    m_awaitingStream = false;
    m_busy = false;
    m_pendingSources.clear();
    // Only a source caught midway is reset; one that is Analysed or Failed keeps its outcome.
    // While lengths are probed m_currentSource is still empty, as no source has had its turn.
    const auto current = m_outcomes.constFind(m_currentSource);
    if (current != m_outcomes.cend() && current->state != SourceOutcome::State::Analysed
        && current->state != SourceOutcome::State::Failed) {
        // setOutcome writes answerRole on these same rows, so "stopped" has to be set after it.
        setOutcome(m_currentSource, SourceOutcome());
        for (QListWidgetItem *item : ui->listWidget->findItems(m_currentSource, Qt::MatchExactly))
            item->setData(answerRole, tr("stopped"));
    }
    runEnded(tr("Stopped"));
}

// Call it once m_pendingSources is filled and before the first source is taken: its size then is
// the total that the progress texts count against.
void Vantrel::runStarted()
{
    m_running = true;
    m_runSources = int(m_pendingSources.size());
    m_progress->clear();
    updateActions();
}

// Only records and shows the end; stopping players or clearing the queue is up to the caller. An
// empty state blanks the label.
void Vantrel::runEnded(const QString &state)
{
    m_running = false;
    m_progress->setText(state);
    updateActions();
}

// The form's buttons stay as they are in every state; the actions follow the run
void Vantrel::updateActions()
{
    // m_running decides rather than m_busy, which is false while lengths are probed although the
    // run goes on.
    m_analyseAction->setEnabled(!m_running);
    m_stopAction->setEnabled(m_running);
    m_removeAction->setEnabled(!m_running);
    m_clearAction->setEnabled(!m_running);
}

// "a.mkv: source 1 of 3, pass 2 of 2, 40% of the share, about 1:10 left"
void Vantrel::showProgress(const QString &position)
{
    if (!m_running)
        return;
    PassProgress pass;
    pass.position = position.toDouble();
    pass.elapsedMs = m_passTimer.elapsed();
    // An unprobed source goes in with length 0.0; an empty answer from passEnd is taken as an end
    // not known.
    const auto endOf = [this](const QString &source) {
        return passEnd(m_analysePercent, m_sourceLengths.value(source, 0.0));
    };
    pass.end = endOf(m_currentSource);
    // The run's later passes, where every one of their ends is known
    const double thisSourceLater = m_pass == 1 ? pass.end.value_or(0.0) : 0.0;
    bool laterKnown = true;
    double later = thisSourceLater;
    for (const QString &source : std::as_const(m_pendingSources)) {
        const std::optional<double> end = endOf(source);
        laterKnown = laterKnown && end.has_value();
        // Each waiting source still has two passes to go. In pass 1 with an end of 60, and waiting
        // sources ending at 30 and 50, later is 60 + 60 + 100 = 220. One unknown end makes the sum
        // useless, and the text then speaks of this source only.
        later += 2 * end.value_or(0.0);
    }

    // The current source has already left the queue: of 3 sources with 2 still waiting, this is
    // number 1.
    const int sourceNumber = m_runSources - int(m_pendingSources.size());
    QString text = tr("%1: source %2 of %3, pass %4 of 2")
                       .arg(QFileInfo(m_currentSource).fileName())
                       .arg(sourceNumber)
                       .arg(m_runSources)
                       .arg(m_pass);
    if (const std::optional<double> done = shareDone(pass)) {
        // Cut, not rounded, so 0.999 shows as 99%.
        text += tr(", %1% of the share").arg(int(*done * 100));
        if (const std::optional<qint64> left = msLeft(pass, laterKnown ? later : thisSourceLater))
            text += laterKnown ? tr(", about %1 left").arg(durationText(*left))
                               : tr(", about %1 left of this source").arg(durationText(*left));
    } else {
        // The whole source is played, and its length was not probed
        text += tr(", at %1 s, %2 played").arg(position, durationText(pass.elapsedMs));
    }
    m_progress->setText(text);
}

// During the probes the queue is still whole, so m_probeIndex counts within it directly: index 1
// of 3 reads "source 2 of 3". The bound check keeps at() within the list.
void Vantrel::showProbeProgress()
{
    if (m_running && m_probeIndex < m_pendingSources.size())
        m_progress->setText(tr("%1: probing its length, source %2 of %3")
                                .arg(QFileInfo(m_pendingSources.at(m_probeIndex)).fileName())
                                .arg(m_probeIndex + 1)
                                .arg(m_pendingSources.size()));
}

// checkFieldOrder calls this after pass 2, when no player output comes to refresh the label, so
// the text stands until the next pass or the end of the run.
void Vantrel::showFieldOrderWait()
{
    if (m_running)
        m_progress->setText(tr("%1: source %2 of %3, the passes are done; FFmpeg is checking the "
                               "field order")
                                .arg(QFileInfo(m_currentSource).fileName())
                                .arg(m_runSources - int(m_pendingSources.size()))
                                .arg(m_runSources));
}
