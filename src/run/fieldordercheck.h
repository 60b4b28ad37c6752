#pragma once

#include "insight/fieldorder.h"
#include "insight/idetframes.h"
#include "insight/idetstitch.h"
#include "insight/scaledinterlace.h"
#include "insight/sourcefacts.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// What FFmpeg tells of a source's fields, for its insight: the order its header declares and
// the flags of its key frames (ffprobe), and the order its content shows (the idet filter).
struct FieldOrderEvidence
{
    std::optional<FieldOrder> declared;
    StreamFacts stream; // what ffprobe tells of the stream besides its field order
    std::optional<IdetSummary> idet; // none without FFmpeg
    IdetFrames idetFrames; // idet's call on each frame; empty without FFmpeg
    QList<FieldOrder> keyFrameFlags;
    // idet over the first seconds scaled back to the interlaced standards' heights below the
    // picture's (scaledinterlace.h); empty for a picture of SD size or where FFmpeg did not end
    QList<ScaledIdet> scaledIdet;
    QString stopped; // the tool that wrote past its bound and was stopped, and why
    // Why idet was run over the whole source after all, where it was run in pieces
    QString piecesFailure;
    // Where idet looked at ranges spread across the source (setRanges): each range's calls with
    // their times, as FFmpeg gave them; empty for a range whose FFmpeg did not end well
    std::vector<IdetFrames> idetRanges;
};

// One piece of idet's look at a long source: where FFmpeg starts it (-ss, from the source's
// start), how long it reads (0: to the end), and the frame from which its calls are taken
struct IdetPieceRange
{
    double seekSeconds = 0.0;
    double durationSeconds = 0.0;
    qint32 seamFrame = 0;
    int decoderThreads = 0; // 0: FFmpeg's own choice
};

// How long FFmpeg's look may go on once the passes have ended, when they played playedSeconds
// of the source: a deadline scaled to the share's length alone, the stall timeout (60 s where
// none is set) for each 15 s played, and at least once. How long the passes took counts for
// nothing: a busy machine slows FFmpeg more than it slows them, and the answer must not change
// with the load. A tool that sleeps for ever is given up on, the longer the share the later.
std::chrono::milliseconds fieldOrderGrace(double playedSeconds);
// What a pass played, in seconds: its frames at its rate (0 where the rate is unknown)
double playedSeconds(int frames, std::optional<double> fps);

// Where FFmpeg's tool of this name ("ffprobe", "ffmpeg") is found: on Windows beside the
// programs first, then on PATH; empty where it is found nowhere
QString ffmpegTool(const QString &name);

// Runs ffprobe and FFmpeg's idet over a source and gathers what they tell: the header's probe,
// then idet, and beside them the key frames' flags, whose decoding (every frame of an intra-only
// codec) must not hold idet back. FFmpeg is optional: where it is not on PATH the evidence stays
// empty, and nothing fails. Each tool runs in a process group of its own, which abort() ends whole
// (a wrapper's children too), and what it writes is read with a bound: the few lines that are
// needed, idet's call on each frame, and the end of its standard error, which holds its counts. A
// tool that writes more is stopped, and the evidence says so.
class FieldOrderCheck : public QObject
{
    Q_OBJECT

public:
    explicit FieldOrderCheck(QObject *parent = nullptr);
    ~FieldOrderCheck() override;

    // Whether ffprobe and ffmpeg are both found (ffmpegTool)
    static bool toolsFound();

    // Before start(): runs idet as these pieces at once, beside ffprobe, and joins their calls
    // (stitchIdetPieces); where they do not join, idet is run over the whole source after all.
    // Fewer than two pieces: idet runs whole.
    void setPieces(std::vector<IdetPieceRange> pieces);
    // Before start(): runs idet over these ranges of a share spread across the source, so many
    // at a time beside ffprobe, and keeps each one's calls as they are
    // (FieldOrderEvidence::idetRanges), to be joined by the run, which knows which of the passes'
    // ranges were kept
    void setRanges(std::vector<IdetPieceRange> ranges, std::size_t atOnce = 1);

    // endSeconds: where the passes stop, if they stop before the end. finished() follows, at
    // once without FFmpeg.
    void start(const QString &source, std::optional<int> endSeconds);
    // Kills a tool that still runs; no signal follows.
    void abort();

    bool isDone() const { return m_done; }
    // Whether ffprobe has told the stream's codec and size (FieldOrderEvidence::stream), failed
    // to, or took too long; at once without FFmpeg. The players wait for it: their decoder
    // threads follow the codec.
    bool streamIsRead() const { return m_streamRead; }
    const FieldOrderEvidence &evidence() const { return m_evidence; }

signals:
    void finished();
    // The stream has been read (streamIsRead), before finished()
    void streamRead();

private:
    enum class Step
    {
        DeclaredOrder,
        Idet,
        ScaledIdet,
    };

    // One piece of idet and its FFmpeg
    struct IdetPieceProcess
    {
        QProcess *process = nullptr;
        IdetFrames frames;
        bool ended = false;
        bool good = false; // it ran to its end, within its bound
    };

    void runNext();
    // A tool that runs beside the steps, its standard error dropped: read as it writes, and
    // ended (good: by itself, with exit code 0) once, also where it cannot be started
    QProcess *startBeside(const ToolCommand &command, std::function<void()> read,
        std::function<void(bool good)> ended);
    void startFlags(const ToolCommand &command);
    void readFlags();
    void flagsEnded(bool good);
    void markStreamRead();
    void toolFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void readOutput();
    void readErrors();
    void startPieces(const QString &ffmpeg);
    void startPiece(const IdetPieceRange &range);
    void readPiece(IdetPieceProcess &piece);
    void pieceEnded(IdetPieceProcess &piece, bool good);
    void joinPieces();
    void stopPieces();

    std::vector<std::pair<Step, ToolCommand>> m_steps;
    size_t m_next = 0;
    QProcess *m_process = nullptr;
    QByteArray m_output; // the tool's standard output, up to its bound
    QByteArray m_errors; // the end of its standard error
    FieldOrderEvidence m_evidence;
    QProcess *m_flags = nullptr; // ffprobe at the key frames' flags, beside the steps
    QByteArray m_flagsOutput;
    bool m_flagsEnded = true;
    bool m_done = false;
    bool m_streamRead = false;
    QTimer m_streamDeadline; // an ffprobe that hangs holds no player for long
    bool m_stepsIdle = false; // the steps have run, and only the pieces may still run
    std::vector<IdetPieceRange> m_pieceRanges;
    // Kept till the next start: one may still be ending while another's signal is handled
    std::vector<std::unique_ptr<IdetPieceProcess>> m_pieces;
    bool m_piecesJoined = false;
    bool m_rangesOnly = false; // the pieces are ranges, kept and not joined
    std::size_t m_rangesAtOnce = 1;
    QString m_ffmpeg;
    QString m_source;
    std::optional<int> m_endSeconds;
};
