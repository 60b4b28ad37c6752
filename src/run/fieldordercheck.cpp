#include "fieldordercheck.h"

#include "run/player.h"
#include "run/playercommand.h"
#include "run/playerwatchdog.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

#include <limits>

using namespace Qt::StringLiterals;

QString ffmpegTool(const QString &name)
{
#ifdef Q_OS_WIN
    // The release ships ffprobe.exe and ffmpeg.exe beside the programs; they win over PATH's
    const QString beside
        = QStandardPaths::findExecutable(name, {QCoreApplication::applicationDirPath()});
    if (!beside.isEmpty())
        return beside;
#endif
    return QStandardPaths::findExecutable(name);
}

namespace {

// ffprobe's field order is a line, the key frames' flags a line each (a few thousand for hours
// of video): far below this
constexpr qsizetype maxProbeOutput = 16 * 1024 * 1024;
// idet's counts come in the last lines of its standard error, after its progress lines
constexpr qsizetype keptErrorOutput = 64 * 1024;
// A call a frame: 20 hours at 60 frames a second
constexpr int maxIdetFrames = 20 * 3600 * 60;
// FFmpeg's deadline after the passes: one stall timeout for each so many seconds played. At
// 60 s that is 4 s for each second, beyond idet's pace on a machine far busier than any that
// still plays the passes.
constexpr double playedPerStall = 15.0;
// How much of the source idet looks at scaled back, for interlace scaled after weaving: an
// upload's fault is the whole file's
constexpr int scaledLookSeconds = 30;
// ffprobe reads a stream's header in a fraction of a second; the players wait no longer than
// this for it, and are then started as for a codec not known
constexpr std::chrono::milliseconds maxStreamReadTime {20000};

} // namespace

std::chrono::milliseconds fieldOrderGrace(double playedSeconds)
{
    using std::chrono::milliseconds;
    // A share beyond any real source (or no number) counts as none
    const double played = playedSeconds >= 0.0 && playedSeconds < 1e7 ? playedSeconds : 0.0;
    const milliseconds stall = PlayerWatchdog::stallTimeout();
    const milliseconds unit = stall.count() > 0 ? stall : milliseconds(60000);
    return milliseconds(qRound64(unit.count() * qMax(1.0, played / playedPerStall)));
}

double playedSeconds(int frames, std::optional<double> fps)
{
    return fps && *fps > 0.0 ? frames / *fps : 0.0;
}

FieldOrderCheck::FieldOrderCheck(QObject *parent)
    : QObject(parent)
{
    m_streamDeadline.setSingleShot(true);
    connect(&m_streamDeadline, &QTimer::timeout, this, &FieldOrderCheck::markStreamRead);
}

FieldOrderCheck::~FieldOrderCheck()
{
    abort();
}

bool FieldOrderCheck::toolsFound()
{
    return !ffmpegTool(u"ffprobe"_s).isEmpty() && !ffmpegTool(u"ffmpeg"_s).isEmpty();
}

void FieldOrderCheck::setPieces(std::vector<IdetPieceRange> pieces)
{
    m_pieceRanges = pieces.size() > 1 ? std::move(pieces) : std::vector<IdetPieceRange>();
    m_rangesOnly = false;
}

void FieldOrderCheck::setRanges(std::vector<IdetPieceRange> ranges, std::size_t atOnce)
{
    m_pieceRanges = std::move(ranges);
    m_rangesOnly = !m_pieceRanges.empty();
    m_rangesAtOnce = qMax<std::size_t>(1, atOnce);
}

void FieldOrderCheck::start(const QString &source, std::optional<int> endSeconds)
{
    abort();
    m_evidence = FieldOrderEvidence();
    m_done = false;
    m_stepsIdle = false;
    m_steps.clear();
    m_next = 0;
    m_source = source;
    m_endSeconds = endSeconds;
    m_pieces.clear();
    m_piecesJoined = false;
    m_streamRead = false;
    const QString ffprobe = ffmpegTool(u"ffprobe"_s);
    const QString ffmpeg = ffmpegTool(u"ffmpeg"_s);
    if (!ffprobe.isEmpty() && !ffmpeg.isEmpty()) {
        m_steps = {{Step::DeclaredOrder, fieldOrderProbeCommand(ffprobe, source)}};
        startFlags(keyFrameFlagsCommand(ffprobe, source, endSeconds));
        if (m_pieceRanges.empty())
            m_steps.push_back({Step::Idet, idetCommand(ffmpeg, source, endSeconds)});
        else
            startPieces(ffmpeg);
        m_streamDeadline.start(maxStreamReadTime);
    } else {
        m_streamRead = true;
    }
    // From the event loop, so that whoever started the check is never re-entered
    QTimer::singleShot(0, this, &FieldOrderCheck::runNext);
}

void FieldOrderCheck::abort()
{
    m_streamDeadline.stop();
    stopProcessGroup(m_process);
    stopProcessGroup(m_flags);
    m_flagsEnded = true;
    m_steps.clear();
    m_piecesJoined = true; // nothing is joined, started or run after all
    stopPieces();
}

QProcess *FieldOrderCheck::startBeside(
    const ToolCommand &command, std::function<void()> read, std::function<void(bool good)> ended)
{
    auto *process = new QProcess(this);
    process->setStandardErrorFile(QProcess::nullDevice());
    connect(process, &QProcess::readyReadStandardOutput, this, read);
    connect(process, &QProcess::finished, this,
        [read, ended](int exitCode, QProcess::ExitStatus exitStatus) {
            read();
            ended(exitStatus == QProcess::NormalExit && exitCode == 0);
        });
    connect(process, &QProcess::errorOccurred, this, [ended](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            ended(false);
    });
    makeChildOfThisProgram(*process, ProcessGroup::Own);
    process->start(command.program, command.arguments, QIODevice::ReadOnly);
    return process;
}

void FieldOrderCheck::startFlags(const ToolCommand &command)
{
    m_flagsOutput.clear();
    m_flagsEnded = false;
    m_flags = startBeside(
        command, [this] { readFlags(); }, [this](bool good) { flagsEnded(good); });
}

void FieldOrderCheck::readFlags()
{
    if (m_flagsEnded || !m_flags)
        return;
    const QByteArray chunk = m_flags->readAllStandardOutput();
    if (m_flagsOutput.size() + chunk.size() <= maxProbeOutput) {
        m_flagsOutput.append(chunk);
        return;
    }
    // A tool that writes on and on is no tool that answers: stopped, and said so
    m_evidence.stopped = QFileInfo(m_flags->program()).fileName();
    m_flagsOutput.clear();
    flagsEnded(false);
}

void FieldOrderCheck::flagsEnded(bool good)
{
    if (m_flagsEnded)
        return;
    m_flagsEnded = true;
    if (good)
        m_evidence.keyFrameFlags = keyFrameFlagsOf(m_flagsOutput);
    m_flagsOutput.clear();
    stopProcessGroup(m_flags);
    if (m_stepsIdle)
        runNext();
}

void FieldOrderCheck::stopPieces()
{
    // The runs stay: this may be called within a signal of one of theirs
    for (const std::unique_ptr<IdetPieceProcess> &piece : m_pieces) {
        stopProcessGroup(piece->process);
        piece->ended = true;
    }
}

void FieldOrderCheck::startPieces(const QString &ffmpeg)
{
    m_ffmpeg = ffmpeg;
    // Ranges take turns, so many at a time; pieces all start at once
    const std::size_t first
        = m_rangesOnly ? qMin(m_pieceRanges.size(), m_rangesAtOnce) : m_pieceRanges.size();
    for (std::size_t k = 0; k < first; ++k)
        startPiece(m_pieceRanges[k]);
}

// One piece over the check's source, with the FFmpeg startPieces found
void FieldOrderCheck::startPiece(const IdetPieceRange &range)
{
    auto run = std::make_unique<IdetPieceProcess>();
    IdetPieceProcess &piece = *run;
    m_pieces.push_back(std::move(run));
    piece.frames.keepTimestamps();
    piece.process = startBeside(
        idetPieceCommand(
            m_ffmpeg, m_source, range.seekSeconds, range.durationSeconds, range.decoderThreads),
        [this, &piece] { readPiece(piece); },
        [this, &piece](bool good) { pieceEnded(piece, good); });
}

void FieldOrderCheck::readPiece(IdetPieceProcess &piece)
{
    if (piece.ended || !piece.process)
        return;
    piece.frames.feed(piece.process->readAllStandardOutput());
    // A piece that writes on and on is no piece of this source: the whole run decides
    if (piece.frames.count() > maxIdetFrames) {
        piece.frames = IdetFrames();
        pieceEnded(piece, false);
    }
}

void FieldOrderCheck::pieceEnded(IdetPieceProcess &piece, bool good)
{
    if (piece.ended)
        return;
    piece.frames.finish();
    piece.good = good;
    piece.ended = true;
    stopProcessGroup(piece.process);
    if (!m_piecesJoined && m_pieces.size() < m_pieceRanges.size()) {
        startPiece(m_pieceRanges[m_pieces.size()]);
        return;
    }
    if (m_stepsIdle)
        runNext();
}

// The pieces' calls joined into the whole run's; where they do not join, idet runs whole
void FieldOrderCheck::joinPieces()
{
    if (m_rangesOnly) {
        m_piecesJoined = true;
        for (const std::unique_ptr<IdetPieceProcess> &piece : m_pieces)
            m_evidence.idetRanges.push_back(piece->good ? std::move(piece->frames) : IdetFrames());
        return;
    }
    std::vector<IdetPiece> pieces;
    QString failure;
    for (std::size_t k = 0; k < m_pieces.size() && failure.isEmpty(); ++k) {
        if (!m_pieces[k]->good)
            failure
                = u"idet: piece %1 of %2 did not run to its end"_s.arg(k + 1).arg(m_pieces.size());
        else
            pieces.push_back({std::move(m_pieces[k]->frames), m_pieceRanges.at(k).seamFrame});
    }
    m_piecesJoined = true;
    StitchedIdet stitched;
    if (failure.isEmpty()) {
        stitched = stitchIdetPieces(pieces);
        failure = stitched.failure;
    }
    if (!failure.isEmpty()) {
        m_evidence.piecesFailure = failure;
        const QString ffmpeg = ffmpegTool(u"ffmpeg"_s);
        if (!ffmpeg.isEmpty())
            m_steps.push_back({Step::Idet, idetCommand(ffmpeg, m_source, m_endSeconds)});
        return;
    }
    m_evidence.idet = stitched.summary;
    m_evidence.idetFrames = std::move(stitched.frames);
}

void FieldOrderCheck::runNext()
{
    if (m_next >= m_steps.size()) {
        m_stepsIdle = true;
        if (!m_flagsEnded)
            return; // the flags' end comes back here
        for (const std::unique_ptr<IdetPieceProcess> &piece : m_pieces) {
            if (!piece->ended)
                return; // the last piece's end comes back here
        }
        if (!m_pieces.empty() && !m_piecesJoined) {
            joinPieces();
            if (m_next < m_steps.size()) {
                runNext();
                return;
            }
        }
        m_done = true;
        emit finished();
        return;
    }
    m_stepsIdle = false;
    stopProcessGroup(m_process);
    m_output.clear();
    m_errors.clear();
    m_process = new QProcess(this);
    connect(m_process, &QProcess::finished, this, &FieldOrderCheck::toolFinished);
    connect(m_process, &QProcess::readyReadStandardOutput, this, &FieldOrderCheck::readOutput);
    connect(m_process, &QProcess::readyReadStandardError, this, &FieldOrderCheck::readErrors);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        // What a tool that cannot be started would have told stays unknown
        const bool stream = m_steps.at(m_next).first == Step::DeclaredOrder;
        ++m_next;
        QTimer::singleShot(0, this, &FieldOrderCheck::runNext);
        if (stream)
            markStreamRead();
    });
    makeChildOfThisProgram(*m_process, ProcessGroup::Own);
    const ToolCommand &command = m_steps.at(m_next).second;
    m_process->start(command.program, command.arguments, QIODevice::ReadOnly);
}

// Read as it comes: a frame's calls as it is filtered, a byte a frame; the probes' lines up to
// their bound
void FieldOrderCheck::readOutput()
{
    const QByteArray chunk = m_process->readAllStandardOutput();
    if (m_steps.at(m_next).first == Step::Idet) {
        m_evidence.idetFrames.feed(chunk);
        if (m_evidence.idetFrames.count() <= maxIdetFrames)
            return;
    } else if (m_output.size() + chunk.size() <= maxProbeOutput) {
        m_output.append(chunk);
        return;
    }
    // A tool that writes on and on is no tool that answers: stopped, and said so
    m_evidence.stopped = QFileInfo(m_steps.at(m_next).second.program).fileName();
    if (m_steps.at(m_next).first == Step::Idet)
        m_evidence.idetFrames = IdetFrames();
    m_output.clear();
    m_steps.resize(m_next + 1);
    killProcessGroup(*m_process);
}

void FieldOrderCheck::readErrors()
{
    m_errors.append(m_process->readAllStandardError());
    if (m_errors.size() > 2 * keptErrorOutput)
        m_errors = m_errors.last(keptErrorOutput);
}

void FieldOrderCheck::toolFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    readOutput();
    readErrors();
    const Step step = m_steps.at(m_next).first;
    ++m_next;
    const bool ended = exitStatus == QProcess::NormalExit && exitCode == 0;
    switch (step) {
    case Step::DeclaredOrder:
        if (ended) {
            m_evidence.declared = declaredFieldOrderOf(m_output);
            m_evidence.stream = streamFactsOf(m_output);
            // idet's calls do not follow its threads: a slice-threaded decoder is given one,
            // as the players are
            const int threads = decoderThreadsFor(m_evidence.stream.codec);
            for (auto &[next, command] : m_steps) {
                if (next == Step::Idet && threads == 1)
                    command = idetCommand(ffmpegTool(u"ffmpeg"_s), m_source, m_endSeconds, 1);
            }
            const QList<int> heights = interlacedHeightsBelow(m_evidence.stream.size.height());
            const QString ffmpeg = ffmpegTool(u"ffmpeg"_s);
            if (!heights.isEmpty() && !ffmpeg.isEmpty() && m_evidence.stopped.isEmpty()) {
                const int seconds = qMin(
                    scaledLookSeconds, m_endSeconds.value_or(std::numeric_limits<int>::max()));
                m_steps.push_back(
                    {Step::ScaledIdet, scaledIdetCommand(ffmpeg, m_source, heights, seconds)});
            }
        }
        break;
    case Step::ScaledIdet:
        if (ended)
            m_evidence.scaledIdet = scaledIdetOf(m_errors);
        break;
    case Step::Idet:
        // Its counts come on standard error, at its end; what FFmpeg could not read has none
        if (m_evidence.stopped.isEmpty()) {
            m_evidence.idet = idetSummaryOf(m_errors);
            m_evidence.idetFrames.finish();
        }
        break;
    }
    runNext();
    // After the next tool has started: whoever waits for the stream may start its players, or
    // give the source up and abort this check
    if (step == Step::DeclaredOrder)
        markStreamRead();
}

void FieldOrderCheck::markStreamRead()
{
    m_streamDeadline.stop();
    if (m_streamRead)
        return;
    m_streamRead = true;
    emit streamRead();
}
