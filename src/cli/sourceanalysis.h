#pragma once

#include "cadence/cadencestats.h"
#include "cadence/pullupcapture.h"
#include "classification/classification.h"
#include "run/player.h"
#include "run/probereader.h"

#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QStringList>

#include <memory>
#include <optional>

// One source, analysed from start to end with a player process of its own: its duration probe
// when only a share of it is analysed, then its two passes. It writes the same log lines as the
// window does for the source, and keeps what it found.
class SourceAnalysis : public QObject
{
    Q_OBJECT

public:
    SourceAnalysis(
        const QString &source, double percent, const Player &player, QObject *parent = nullptr);
    ~SourceAnalysis() override;

    // Probes the duration; probeFinished() follows.
    void probe();
    // Runs the two passes; finished() follows.
    void analyse();
    // Kills a player that still runs; no signal follows.
    void abort();

    const QString &source() const { return m_source; }
    const QStringList &probeLog() const { return m_probeLog; }
    const QStringList &passLog() const { return m_passLog; }

    bool hasVerdict() const { return m_classification.has_value(); }
    const Classification &classification() const { return *m_classification; }
    const std::optional<CadenceStats> &firstPass() const { return m_firstPass; }
    const std::optional<CadenceStats> &secondPass() const { return m_secondPass; }
    // Why the source has no verdict
    const QString &error() const { return m_error; }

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
        Done
    };

    void startPass(int pass);
    void readOutput();
    void recordLength(std::optional<double> length);
    void processFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void processFailed(QProcess::ProcessError error);
    void passFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void fail(const QString &message);
    void replaceProcess();

    QString m_source;
    double m_percent;
    Player m_player;
    double m_length = 0.0;

    Stage m_stage = Stage::Idle;
    std::unique_ptr<QProcess> m_process;
    ProbeReader m_probeOutput;
    PullupCapture m_passOutput;
    QElapsedTimer m_passTimer;

    QStringList m_probeLog;
    QStringList m_passLog;
    std::optional<CadenceStats> m_firstPass;
    std::optional<CadenceStats> m_secondPass;
    std::optional<Classification> m_classification;
    QString m_error;
};
