#pragma once

#include "cadence/cadencestats.h"
#include "cadence/piecestitch.h"
#include "cadence/pullupcapture.h"
#include "classification/classification.h"
#include "insight/insight.h"
#include "run/analysedshare.h"
#include "run/fieldordercheck.h"
#include "run/passend.h"
#include "run/pieceplan.h"
#include "run/player.h"
#include "run/playercommand.h"
#include "run/playerrefusal.h"
#include "run/playerwatchdog.h"
#include "run/probereader.h"
#include "run/runnote.h"
#include "run/sourceresult.h"
#include "run/sourcerun.h"

#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

// One source, analysed from start to end with player processes of its own: its duration probe
// when only a share of it is analysed, then its two passes, with FFmpeg's look at its field
// order beside them. Pass 2 does not read pass 1, so the two may run at the same time; the result
// is the same either way, its log included, but for each pass's elapsed time.
class SourceAnalysis : public QObject
{
    Q_OBJECT

public:
    enum class PassOrder
    {
        OneAfterTheOther, // pass 2 starts once pass 1 has ended well, as the window runs them
        Together, // both players start at once
    };

    // length: the source's duration in seconds, when a probe before has found it
    SourceAnalysis(const QString &source, double percent, const Player &player, double length = 0.0,
        QObject *parent = nullptr);
    ~SourceAnalysis() override;

    // Before analyse(): how the passes run. Each player is started with the decoder threads of
    // the video's codec (decoderThreadsFor), which ffprobe tells before the passes start; the log
    // shows the command with decoderThreadCount(), whatever is started.
    void setPassOrder(PassOrder order) { m_passOrder = order; }
    // The source's first timestamp, when a probe before has found it
    void setStreamStart(double seconds) { m_run.setStreamStart(seconds); }
    // Plays each pass of a long source as up to so many pieces at once, started on keyframes of
    // ffprobe's packet index and stitched by frame; without ffprobe, or where a piece fails or a
    // seam does not line up, the pass is played whole. The log and the result are the whole
    // pass's either way.
    void setPieces(int count) { m_pieceCount = qMax(1, count); }
    // Takes the share as so many ranges spread evenly across the source rather than from its
    // start, played as pieces from keyframes, up to atOnce of them at a time for each pass, with
    // FFmpeg's idet over the same ranges. Only for a share that is cut short (endPosition), of
    // a container that starts on a keyframe's byte (-sb) or, with MPlayer 1.x, on a keyframe's
    // time (-ss), with ffprobe, and with the passes together; else the share is taken from the
    // start, and the result says why. A spread that was not asked for (byDefault) says nothing
    // of a source played whole.
    void setSpread(int ranges, int atOnce, bool byDefault = false)
    {
        m_spreadCount = ranges;
        m_rangesAtOnce = qMax(1, atOnce);
        m_spreadByDefault = byDefault;
    }

    // Probes the duration; probeFinished() follows, at once for a source that unanalysableSource
    // turns away (no regular file, none at all, unreadable or empty).
    void probe();
    // Runs the two passes; finished() follows, at once for a source turned away as by probe().
    void analyse();
    // Kills every player that still runs; no signal follows.
    void abort();

    const SourceResult &result() const { return m_run.result(); }
    SourceResult takeResult() { return m_run.takeResult(); }
    // The duration the probe found, 0 when it found none
    double length() const { return m_run.length(); }
    // The first timestamp the probe found, 0 when it found none
    double streamStart() const { return m_run.streamStart(); }

signals:
    void probeFinished();
    void positionChanged(int pass, const QString &position);
    void finished();

private:
    enum class Stage
    {
        Idle,
        Probing,
        Indexing,
        ReadingStream, // the passes wait for ffprobe's codec
        Passes,
        WaitingForFieldOrder,
        Done
    };

    // One piece of a pass and its player
    struct PiecePlayer
    {
        QProcess *process = nullptr;
        PlayerWatchdog watchdog;
        PullupCapture output;
        bool ended = false;
        bool good = false; // it ended by itself and its filter wrote lines
        qint32 playedFrames = 0; // the frames it was told to play, 0 for all to the end
    };

    // One pass and its player, from its start to its end; what it gave goes to the run
    struct Pass
    {
        int number = 0;
        QProcess *process = nullptr;
        PlayerWatchdog watchdog;
        PullupCapture output;
        PlayerErrors errors;
        bool ended = false;
        std::vector<std::unique_ptr<PiecePlayer>> pieces; // while it is played in pieces
        // Pieces played again further, kept till the pass starts again: one may have ended
        // within a signal of its own
        std::vector<std::unique_ptr<PiecePlayer>> replacedPieces;
        // By piece: left out, because the piece before was played on over its share
        std::vector<bool> dropped;
        std::size_t nextRange = 0; // of a spread share: the next range to start
        int repairRounds = 0;
        QList<RunNote> repairs; // the seams repaired so far
        bool wholeAfterPieces = false; // its pieces did not give it: it is played whole
    };

    void startPasses();
    void streamRead();
    void indexEnded();
    void startPass(Pass &pass);
    void launchPass(Pass &pass);
    void launchPieces(Pass &pass);
    void launchPiece(Pass &pass, std::size_t k, qint32 playedFrames);
    bool repairSeams(
        Pass &pass, const StitchedPass &stitched, const std::vector<std::size_t> &planIndex);
    void pieceEnded(Pass &pass, PiecePlayer &piece, bool ranToItsEnd);
    void piecesEnded(Pass &pass);
    void rangesEnded();
    void takeIdetRanges(InsightInputs &inputs);
    bool landedOnKeyframe(const PullupLines &lines, std::size_t k) const;
    void passDone(Pass &pass, SourceRun::Step step);
    void passesTold();
    void insightEnded(SourceRun::Step step);
    void adjustInputs(InsightInputs &inputs, const FieldOrderEvidence *evidence);
    QProcess *newPlayer(PlayerWatchdog &watchdog, const PullupCapture *output = nullptr);
    void readPass(Pass &pass);
    void passEnded(Pass &pass, int exitCode, QProcess::ExitStatus exitStatus);
    void passNotStarted(Pass &pass);
    void passStalled(Pass &pass);
    void stopAll();
    void readProbe();
    void probeEnded(int exitCode, QProcess::ExitStatus exitStatus);
    void probeNotStarted();
    void probeStalled();
    void fieldOrderChecked();
    void stopPlayers();

    double m_percent;
    Player m_player;
    PassOrder m_passOrder = PassOrder::OneAfterTheOther;
    int m_pieceCount = 1;
    QProcess *m_indexer = nullptr; // ffprobe's packet index, for the pieces
    QByteArray m_indexOutput; // what it wrote so far, read as it comes, with a bound
    std::vector<PiecePlan> m_plan; // one piece: the passes are played whole
    int m_spreadCount = 0;
    int m_rangesAtOnce = 1;
    bool m_spreadPossible = false; // asked for, and this source can be spread
    bool m_spreadByDefault = false;
    bool m_spreading = false; // m_plan holds the ranges of a spread share
    bool m_seeksByTime = false; // its ranges are started with -ss, their bytes leading elsewhere
    double m_indexFirstTime = 0.0;
    double m_indexFps = 0.0;
    // Of a spread share: the ranges both passes gave, by their place in m_plan, and where
    // pass 2's joined lines hold them
    std::vector<std::size_t> m_takenRanges;
    QList<SourceRange> m_sourceRanges;

    Stage m_stage = Stage::Idle;
    QProcess *m_probe = nullptr;
    PlayerWatchdog m_probeWatchdog;
    Pass m_passes[2];
    FieldOrderCheck m_fieldOrder;
    QTimer m_fieldOrderDeadline; // FFmpeg is not waited for long once the passes are done

    SourceRun m_run; // the sequence, the log and the result
};
