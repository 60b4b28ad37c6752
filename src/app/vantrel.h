#pragma once

#include "app/sourcedetails.h"
#include "cadence/pullupcapture.h"
#include "run/fieldordercheck.h"
#include "run/player.h"
#include "run/playercommand.h"
#include "run/playerrefusal.h"
#include "run/playerwatchdog.h"
#include "run/sourcerun.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <optional>

struct CadenceStats;
class QAction;
class QLabel;
class QListWidgetItem;

namespace Ui {
class VantrelClass;
}

// The main window. It owns the form, the one player process and all state of a run: every
// source is played twice, through pullup and through linear blend and pullup, and the two
// passes' cadence statistics decide the source's scan type.
class Vantrel : public QMainWindow
{
    Q_OBJECT

public:
    explicit Vantrel(QWidget *parent = nullptr);
    ~Vantrel() override;

    // Adds files, or every file below folders, to the list as drops do
    void addSources(const QStringList &paths);
    // The results of the sources listed that have one, in the list's order, as vantrel-cli
    // writes them: CSV where the file's name ends in .csv, else JSON; false where it cannot
    bool writeResults(const QString &path);

private slots:
    void on_removePushButton_clicked();
    void on_analysePushButton_clicked();
    void handleMPlayerOutput();
    void handleMPlayerAnalyseOutput();
    void mplayerFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void mplayerAnalyseFinished(int exitCode, QProcess::ExitStatus exitStatus);

private:
    bool checkMPlayer();
    void startAnalyse();
    void continueRun(bool startSecondPass);
    void grabLength();
    void recordLength(std::optional<double> length);
    void evaluatePullupLog();
    QString buildReport(int secondLightAffinity01, int secondLightAffinity12,
        int secondLightAffinity23, int secondStrongAffinity01, int secondStrongAffinity12,
        int secondStrongAffinity23, int secondTelecine32, QStringList secondAffinity,
        QStringList secondBreaks, int secondLineCount, int secondFullLight, int secondFullStrong);
    CadenceStats firstPassStats() const;

    using OutputSlot = void (Vantrel::*)();
    using FinishedSlot = void (Vantrel::*)(int, QProcess::ExitStatus);
    void replaceProcess(OutputSlot outputSlot, FinishedSlot finishedSlot);
    void launch(const PlayerCommand &command, ErrorOutput errors = ErrorOutput::Dropped);
    void launchPass();
    void streamRead();
    void handleProcessError(QProcess::ProcessError error);
    void playerStalled();
    void showCrash(int exitCode, QProcess::ExitStatus exitStatus);
    void appendLog(const QString &text);
    void appendLog(const QStringList &entries);

    // The insight of each source, beside the run and out of its log: the frames of its passes,
    // FFmpeg's field order beside its passes, a mark on its row and a details window
    // (vantrel_insight.cpp)
    void sourceStarted();
    void checkFieldOrder(SourceRun::Step step);
    void fieldOrderEnded(SourceRun::Step step);
    void finishInsight();
    void sourceFailed(const QString &source, const QString &why);
    void setOutcome(const QString &source, const SourceOutcome &outcome);
    void showDetails(QListWidgetItem *item);

    // What a desktop tool has beside the form: its menus and tool bar, the selection of many
    // rows, Stop, the run's progress beside the status label, export, the share and size kept
    // from one start to the next (vantrel_desktop.cpp)
    void setUpDesktop();
    void restoreSettings();
    void saveSettings() const;
    void addFilesChosen();
    void addFolderChosen();
    void removeSelected();
    void clearList();
    void exportChosen();
    void quitAsked();
    bool runMayEnd();
    void stopRun();
    void runStarted();
    void runEnded(const QString &state);
    void updateActions();
    void showProgress(const QString &position);
    void showProbeProgress();
    void showFieldOrderWait();

    std::unique_ptr<Ui::VantrelClass> ui;
    QProcess *m_process = nullptr;
    bool m_busy = false;
    QString m_currentSource;
    int m_pass = 0;
    int m_firstLightAffinity01 = 0;
    int m_firstLightAffinity12 = 0;
    int m_firstLightAffinity23 = 0;
    int m_firstStrongAffinity01 = 0;
    int m_firstStrongAffinity12 = 0;
    int m_firstStrongAffinity23 = 0;
    int m_firstTelecine32 = 0;
    int m_firstFullLight = 0;
    int m_firstFullStrong = 0;
    int m_probeIndex = 0;
    QStringList m_pendingSources;
    PullupCapture m_pullupLines; // the retained lines of the pass, and its unfinished line
    QStringList m_firstAffinity;
    QStringList m_firstBreaks;
    QElapsedTimer m_passTimer;
    double m_analysePercent = 100.0;
    QHash<QString, double> m_sourceLengths;

    Player m_player; // found by checkMPlayer when Analyse is pressed
    QHash<QString, double> m_sourceStarts; // the first timestamps the probes found
    PlayerWatchdog m_watchdog; // gives up on a player that writes nothing any more
    PlayerErrors m_playerErrors; // what the pass's player writes on its standard error
    QSet<QString> m_stalledSources; // of this run, whose probe gave up: they get no passes
    std::optional<SourceRun> m_probeRun; // the probe that runs or ran last
    std::optional<SourceRun> m_run; // of m_currentSource: its passes, field order and insight

    // One tool at a time, beside the passes; a child, so that its tools end with the window
    FieldOrderCheck *m_fieldOrder;
    QTimer m_fieldOrderDeadline;
    bool m_fieldOrderStarted = false; // with the current source's pass 1: FFmpeg was found
    bool m_awaitingStream = false; // pass 1's player waits for ffprobe's codec
    QHash<QString, SourceOutcome> m_outcomes; // by source path
    QHash<QString, QPointer<SourceDetails>> m_details; // the open details windows, by source path

    QHash<QString, SourceResult> m_results; // by source path, for the export
    bool m_running = false; // from an accepted Analyse to the run's end, its crash or Stop
    int m_runSources = 0; // the sources of the run
    QAction *m_analyseAction = nullptr;
    QAction *m_stopAction = nullptr;
    QAction *m_removeAction = nullptr;
    QAction *m_clearAction = nullptr;
    QLabel *m_progress = nullptr; // file, pass, share done, time left; the run's end
};
