#pragma once

#include "cadence/passframes.h"
#include "cadence/pullupcapture.h"
#include "insight/insight.h"
#include "run/fieldordercheck.h"
#include "run/playercommand.h"
#include "run/playerrefusal.h"
#include "run/probereader.h"
#include "run/sourceresult.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

// The run of one source from its duration probe to its insight, for whoever owns its player
// processes (the window, SourceAnalysis): it says what to start, reads what a player wrote once
// it has ended, and says what follows. It writes the log entries in the window's order and
// classifies the source once. It starts nothing itself: the owner feeds it and acts on the step
// it returns.
class SourceRun
{
public:
    enum class Step
    {
        Again, // the pass's player refused the source in a way that was mended: start command()
        NextPass, // start pass 2
        Waiting, // nothing to do until another pass, or FFmpeg, tells
        AwaitFieldOrder, // classified; FFmpeg's field order is waited for, fieldOrderGrace() long
        Done, // the result is whole
        Failed, // no verdict: the log says why
        Crashed, // a player crashed: result().error says so (the log only with setLogsCrash)
    };
    // Which sources get no player at all: those no player may open (the window lets the player
    // tell of a missing file), or also those that hold nothing to play
    enum class Gate
    {
        Playable,
        Analysable,
    };

    // length: the source's duration in seconds, when a probe before has found it
    SourceRun(
        const QString &source, double percent, double length = 0.0, Gate gate = Gate::Playable);

    // The source's first timestamp, when a probe before has found it
    void setStreamStart(double seconds) { m_streamStart = seconds; }
    // A crash's text in the log too, as the command line's log has it
    void setLogsCrash(bool logs) { m_logsCrash = logs; }
    // What the insight takes besides the passes, where the owner read more of the source: the
    // keyframe index's codec, the ranges of a spread share, and a last word on the inputs
    void setIndexCodec(const QByteArray &codec) { m_indexCodec = codec; }
    void setSpread(const QList<TimeSpan> &ranges) { m_spread = ranges; }
    using InputsAdjustment
        = std::function<void(InsightInputs &inputs, const FieldOrderEvidence *evidence)>;
    void setInputsAdjustment(InputsAdjustment adjust) { m_adjustInputs = std::move(adjust); }

    const QString &source() const { return m_result.source; }
    // The duration, as given or as the probe found it (0: unknown), and the first timestamp
    double length() const { return m_length; }
    double streamStart() const { return m_streamStart; }
    // The duration the probe found, if it found one
    std::optional<double> probedLength() const { return m_probedLength; }

    // Why the source gets no player, by the gate; none where it is played
    static std::optional<QString> turnedAway(const QString &source, Gate gate);
    // Before the passes: false for a source turned away, whose log and result say why
    bool admit();

    // The duration probe: its command (logged), what its player writes, its end
    PlayerCommand probeCommand();
    void probeRead(QByteArrayView read);
    Step probeEnded(int exitCode, QProcess::ExitStatus exitStatus);
    Step probeStalled();
    Step probeNotStarted(const QString &error);

    // ffprobe has read the stream (its codec as ffprobe names it; empty: not known, or FFmpeg
    // is not there): the players' decoder threads follow the keyframe index's codec where it
    // was read, else this one (decoderThreadsFor). The players wait for it. declared: the field
    // order the stream declares, which the players are told to pair the fields in where the
    // codec gives them none (dominanceFor)
    void streamTold(const QString &codec, std::optional<FieldOrder> declared = std::nullopt);
    int decoderThreads() const { return m_decoderThreads; }
    // Pass 1 or 2 starts: its command, logged; command() gives it again, mended once it was,
    // with the decoder threads that streamTold chose
    PlayerCommand startPass(int pass);
    // The pass's player starts only now, after a wait (for ffprobe's codec): its time counts
    // from here
    void passWaited(int pass);
    const PlayerCommand &command(int pass) const { return m_passes[pass - 1].command; }
    // The pass's player ended; its output and errors as the owner read them. The frames are
    // taken from output.
    Step passEnded(int pass, int exitCode, QProcess::ExitStatus exitStatus, PullupCapture &output,
        const PlayerErrors &errors);
    // The pass's lines, gathered by the owner from players of its own (pieces, ranges)
    Step passGiven(int pass, PullupCapture &output);
    Step passStalled(int pass);
    Step passNotStarted(int pass, const QString &error);

    // FFmpeg's field order: told (at any time; empty evidence where FFmpeg is not there), or
    // given up on once fieldOrderGrace() has passed after the passes
    Step fieldOrderTold(const FieldOrderEvidence &evidence);
    Step fieldOrderTimedOut();
    std::chrono::milliseconds fieldOrderGrace() const { return m_grace; }
    bool awaitsFieldOrder() const { return m_stage == Stage::AwaitingFieldOrder; }

    // The log entries written since the last call, in the window's order. The report is not
    // among them: it follows the pass that classified, written from the run's classification
    // (the window's buildReport, or report()).
    QStringList takeLog();
    // The report of the source, once it is classified
    QString report() const;

    const SourceResult &result() const { return m_result; }
    SourceResult &result() { return m_result; }
    SourceResult takeResult() { return std::move(m_result); }

private:
    enum class Stage
    {
        Idle,
        Probing,
        Passes,
        AwaitingFieldOrder,
        Done,
    };

    struct Pass
    {
        PlayerCommand command;
        QElapsedTimer timer;
        QStringList log; // its entries up to its turn in the log
        bool started = false;
        bool ended = false;
        std::optional<QString> failure;
        bool crashed = false;
        std::optional<CadenceStats> stats;
        PassFrames frames;
        std::optional<double> fps;
        QSize picture;
    };

    void log(QStringList &phase, const QString &entry);
    void recordLength(std::optional<double> length);
    void logPass(int pass, const QString &entry);
    Step passFinished(int pass, PullupCapture &output);
    Step settle();
    Step fail(QStringList &phase, const QString &why, bool crashed);
    Step finishInsight(const FieldOrderEvidence *evidence, const QString &missing);

    double m_percent;
    double m_length;
    Gate m_gate;
    double m_streamStart = 0.0;
    bool m_logsCrash = false;
    QByteArray m_indexCodec;
    int m_decoderThreads = frameThreadedDecoderThreads;
    FieldOrder m_dominance = FieldOrder::Unknown;
    QList<TimeSpan> m_spread;
    InputsAdjustment m_adjustInputs;

    Stage m_stage = Stage::Idle;
    ProbeReader m_probe;
    std::optional<double> m_probedLength;
    Pass m_passes[2];
    int m_told = 0; // the passes whose entries are in the log
    QList<InsightWarning> m_notes; // what was done to get the source played
    std::optional<FieldOrderEvidence> m_evidence; // as FFmpeg told it, till the insight
    std::chrono::milliseconds m_grace {0};
    QStringList m_newEntries;
    SourceResult m_result;
};
