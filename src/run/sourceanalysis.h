#pragma once

#include "cadence/cadencestats.h"
#include "cadence/pullupcapture.h"
#include "classification/classification.h"
#include "insight/insight.h"
#include "run/fieldordercheck.h"
#include "run/player.h"
#include "run/playerwatchdog.h"
#include "run/probereader.h"

#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <optional>

// What the analysis of one source found: its log entries as the window writes them, the
// statistics of its passes and its classification, or why it has none.
struct SourceResult
{
    QString source;
    QStringList probeLog; // the duration probe's entries
    QStringList passLog; // the passes' entries, the report last
    std::optional<CadenceStats> firstPass;
    std::optional<CadenceStats> secondPass;
    std::optional<Classification> classification;
    std::optional<Insight> insight; // with the classification: the timeline, field order, next step
    QString error;
    QString picture; // where vantrel-cli --plot drew its timeline, if it did

    bool hasVerdict() const { return classification.has_value(); }
};

// One source, analysed from start to end with a player process of its own: its duration probe
// when only a share of it is analysed, then its two passes, with FFmpeg's look at its field
// order beside them.
class SourceAnalysis : public QObject
{
    Q_OBJECT

public:
    // length: the source's duration in seconds, when a probe before has found it
    SourceAnalysis(const QString &source, double percent, const Player &player, double length = 0.0,
        QObject *parent = nullptr);
    ~SourceAnalysis() override;

    // Probes the duration; probeFinished() follows, at once for a source that is no regular file.
    void probe();
    // Runs the two passes; finished() follows, at once for a source that is no regular file.
    void analyse();
    // Kills a player that still runs; no signal follows.
    void abort();

    const SourceResult &result() const { return m_result; }
    SourceResult takeResult() { return std::move(m_result); }
    // The duration the probe found, 0 when it found none
    double length() const { return m_length; }

signals:
    void probeFinished();
    void positionChanged(int pass, const QString &position);
    void finished();

private:
    enum class Stage
    {
        Idle,
        Probing,
        Pass1,
        Pass2,
        WaitingForFieldOrder,
        Done
    };

    void startPass(int pass);
    void launch(const PlayerCommand &command);
    void readOutput();
    void recordLength(std::optional<double> length);
    void processFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void processFailed(QProcess::ProcessError error);
    void passFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void fail(const QString &message);
    void playerStalled();
    void fieldOrderChecked();
    void finishInsight();

    double m_percent;
    Player m_player;
    double m_length;

    Stage m_stage = Stage::Idle;
    QProcess *m_process = nullptr;
    PlayerWatchdog m_watchdog;
    ProbeReader m_probeOutput;
    PullupCapture m_passOutput;
    QElapsedTimer m_passTimer;
    PassFrames m_firstPassFrames;
    std::optional<double> m_fps; // from the player's header line
    FieldOrderCheck m_fieldOrder;
    QTimer m_fieldOrderDeadline; // FFmpeg is not waited for long once the passes are done

    SourceResult m_result;
};
