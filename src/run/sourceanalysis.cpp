#include "sourceanalysis.h"

#include "classification/report.h"
#include "run/insightinputs.h"
#include "run/passend.h"
#include "run/playercommand.h"
#include "run/runlog.h"
#include "run/sourcepaths.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// ffprobe reads a two-hour transport stream's packets in seconds
constexpr std::chrono::milliseconds maxIndexTime {60000};

// How long past its keyframe FFmpeg is started: its -ss lands on the keyframe at or after the
// time asked on some containers (H.264 in TS), so it is asked a little before
constexpr double idetSeekMargin = 0.05;
// How much longer than the pass's piece an idet piece reads, so that it overlaps the next one
constexpr double idetReadMargin = 0.5;

// idet over the pass's pieces: each from its keyframe to past the next seam, the last to the end
std::vector<IdetPieceRange> idetPiecesOf(
    const KeyframeIndex &index, const std::vector<PiecePlan> &plan)
{
    std::vector<IdetPieceRange> pieces;
    for (std::size_t k = 0; k < plan.size(); ++k) {
        const PiecePlan &piece = plan[k];
        IdetPieceRange range;
        if (k > 0)
            range.seekSeconds = qMax(0.0, piece.time - index.firstTime - idetSeekMargin);
        if (piece.playedFrames > 0)
            range.durationSeconds
                = piece.playedFrames / index.fps + idetSeekMargin + idetReadMargin;
        range.seamFrame = piece.seamFrame;
        // The pieces fill the processors between them; idet's calls do not depend on threads
        // idet's calls do not follow its threads: those of the players
        range.decoderThreads = decoderThreadsFor(QString::fromLatin1(index.codec));
        pieces.push_back(range);
    }
    return pieces;
}

// idet over the ranges of a spread share: each from its keyframe to past its end
std::vector<IdetPieceRange> idetRangesOf(
    const KeyframeIndex &index, const std::vector<PiecePlan> &plan)
{
    std::vector<IdetPieceRange> ranges;
    for (const PiecePlan &range : plan) {
        IdetPieceRange piece;
        piece.seekSeconds = qMax(0.0, range.time - index.firstTime - idetSeekMargin);
        piece.durationSeconds = range.playedFrames / index.fps + idetSeekMargin + idetReadMargin;
        piece.seamFrame = range.seamFrame;
        piece.decoderThreads = decoderThreadsFor(QString::fromLatin1(index.codec));
        ranges.push_back(piece);
    }
    return ranges;
}

} // namespace

SourceAnalysis::SourceAnalysis(
    const QString &source, double percent, const Player &player, double length, QObject *parent)
    : QObject(parent)
    , m_percent(percent)
    , m_player(player)
    , m_length(length)
{
    m_result.source = source;
    connect(&m_probeWatchdog, &PlayerWatchdog::stalled, this, &SourceAnalysis::probeStalled);
    for (int i = 0; i < 2; ++i) {
        Pass &pass = m_passes[i];
        pass.number = i + 1;
        connect(
            &pass.watchdog, &PlayerWatchdog::stalled, this, [this, &pass] { passStalled(pass); });
    }
    connect(&m_fieldOrder, &FieldOrderCheck::finished, this, &SourceAnalysis::fieldOrderChecked);
    connect(&m_fieldOrder, &FieldOrderCheck::streamRead, this, &SourceAnalysis::streamRead);
    m_fieldOrderDeadline.setSingleShot(true);
    connect(&m_fieldOrderDeadline, &QTimer::timeout, this, &SourceAnalysis::finishInsight);
}

SourceAnalysis::~SourceAnalysis()
{
    abort();
}

bool SourceResult::verdictDiffers() const
{
    if (!classification || !insight || !namesTheVideo(insight->answer.family))
        return false;
    // A family that no verdict names, such as a broken cadence, differs from every verdict
    return verdictFamilyOf(insight->answer.family) != classification->decision.family;
}

void SourceAnalysis::probe()
{
    // A source that no player may open, or that holds nothing to play, gets no probe; its
    // passes say why
    if (unanalysableSource(m_result.source)) {
        emit probeFinished();
        return;
    }
    m_stage = Stage::Probing;
    const PlayerCommand command = grabLengthCommand(m_result.source);
    m_result.probeLog.append(RunLog::grabbingLength(command.text()));
    m_probeOutput.clear();
    stopPlayer(m_probe);
    m_probe = newPlayer(m_probeWatchdog);
    connect(m_probe, &QProcess::readyReadStandardOutput, this, &SourceAnalysis::readProbe);
    connect(m_probe, &QProcess::finished, this, &SourceAnalysis::probeEnded);
    connect(m_probe, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            probeNotStarted();
    });
    startPlayer(*m_probe, command, m_player);
}

void SourceAnalysis::analyse()
{
    if (const std::optional<QString> why = unanalysableSource(m_result.source)) {
        fail(*why);
        emit finished();
        return;
    }
    const QString ffprobe = ffmpegTool(u"ffprobe"_s);
    m_spreadPossible = false;
    const bool byBytes = startsOnKeyframeBytes(m_result.source);
    // Measured with MPlayer 1.x's use of libavformat's demuxers only
    m_seeksByTime = !byBytes && startsOnKeyframeTimes(m_result.source)
        && m_player.flavour == Player::Flavour::MPlayer1;
    if (m_spreadCount > 1) {
        std::optional<RunNote::Kind> why;
        if (!endPosition(m_percent, m_length))
            why = RunNote::Kind::WholeShare;
        else if (m_passOrder != PassOrder::Together)
            why = RunNote::Kind::PassesInTurn;
        else if (ffprobe.isEmpty())
            why = RunNote::Kind::NoFfprobe;
        else if (!byBytes && !m_seeksByTime)
            why = RunNote::Kind::NoKeyframeStart;
        if (!why)
            m_spreadPossible = true;
        else if (!m_spreadByDefault || endPosition(m_percent, m_length))
            m_result.spreadNotes.append(RunNote::of(*why));
    }
    if (((m_pieceCount > 1 && byBytes) || m_spreadPossible) && !ffprobe.isEmpty()) {
        // The keyframes first: ffprobe reads them from the container in a fraction of a pass
        m_stage = Stage::Indexing;
        const ToolCommand command = keyframeIndexCommand(ffprobe, m_result.source);
        m_indexer = new QProcess(this);
        m_indexer->setStandardErrorFile(QProcess::nullDevice());
        makeChildOfThisProgram(*m_indexer);
        connect(m_indexer, &QProcess::finished, this, &SourceAnalysis::indexEnded);
        connect(m_indexer, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                indexEnded();
        });
        m_indexer->start(command.program, command.arguments, QIODevice::ReadOnly);
        // An ffprobe that never ends must not hold the passes: they are then played whole
        QTimer::singleShot(maxIndexTime, m_indexer, [this] {
            m_result.pieceFallbacks.append(
                RunNote::indexTooSlow(double(maxIndexTime.count()) / 1000.0));
            stopPlayer(m_indexer);
            m_fieldOrder.start(m_result.source, endPosition(m_percent, m_length));
            startPasses();
        });
        return;
    }
    m_fieldOrder.start(m_result.source, endPosition(m_percent, m_length));
    startPasses();
}

void SourceAnalysis::indexEnded()
{
    if (m_stage != Stage::Indexing || !m_indexer)
        return;
    const KeyframeIndex index = keyframeIndexOf(m_indexer->readAllStandardOutput());
    m_indexer->disconnect(this);
    m_indexer->deleteLater();
    m_indexer = nullptr;
    // The share the passes play, in frames: all of it, or up to where -endpos stops them
    qint32 endFrame = index.frames;
    if (const std::optional<int> end = endPosition(m_percent, m_length))
        endFrame = qMin(endFrame, qint32(qMin(2e9, *end * index.fps)));
    m_codec = index.codec;
    const std::optional<int> end = endPosition(m_percent, m_length);
    if (m_spreadPossible) {
        m_plan = planSpread(index, m_spreadCount, endFrame);
        if (!m_plan.empty()) {
            m_spreading = true;
            // MPlayer counts -ss from the source's start, which the probe found
            if (m_seeksByTime) {
                for (PiecePlan &range : m_plan)
                    range.seekSeconds += index.firstTime - m_streamStart;
            }
            m_indexFirstTime = index.firstTime;
            m_indexFps = index.fps;
            m_result.spreadRanges = int(m_plan.size());
            m_fieldOrder.setRanges(idetRangesOf(index, m_plan), std::size_t(m_rangesAtOnce));
            m_fieldOrder.start(m_result.source, end);
            startPasses();
            return;
        }
        m_result.spreadNotes.append(RunNote::of(RunNote::Kind::TooShortToSpread));
    }
    // Pieces start on a keyframe's byte only
    m_plan = startsOnKeyframeBytes(m_result.source) ? planPieces(index, m_pieceCount, endFrame)
                                                    : std::vector<PiecePlan>();
    if (m_plan.size() > 1)
        m_result.pieces = int(m_plan.size());
    else
        m_plan.clear();
    // idet in the same pieces, over a whole source; a share ends where FFmpeg's own reading
    // stops, so idet runs whole there
    if (!m_plan.empty() && !end)
        m_fieldOrder.setPieces(idetPiecesOf(index, m_plan));
    m_fieldOrder.start(m_result.source, end);
    startPasses();
}

void SourceAnalysis::startPasses()
{
    if (!m_fieldOrder.streamIsRead()) {
        m_stage = Stage::ReadingStream;
        return;
    }
    // The index's codec where it was read, else ffprobe's of the stream (none without FFmpeg)
    const QString codec
        = m_codec.isEmpty() ? m_fieldOrder.evidence().stream.codec : QString::fromLatin1(m_codec);
    m_decoderThreads = decoderThreadsFor(codec);
    m_stage = Stage::Passes;
    // A player that cannot be started ends the analysis before the next one would start
    for (Pass &pass : m_passes) {
        if (m_stage != Stage::Passes)
            return;
        startPass(pass);
        if (m_passOrder == PassOrder::OneAfterTheOther)
            return;
    }
}

void SourceAnalysis::streamRead()
{
    if (m_stage == Stage::ReadingStream)
        startPasses();
}

void SourceAnalysis::abort()
{
    stopPlayers();
    m_fieldOrder.abort();
    m_fieldOrderDeadline.stop();
}

void SourceAnalysis::stopPlayers()
{
    m_probeWatchdog.stop();
    stopPlayer(m_probe);
    stopPlayer(m_indexer);
    for (Pass &pass : m_passes) {
        pass.watchdog.stop();
        stopPlayer(pass.process);
        // The pieces themselves stay: this may run within a signal of one of theirs
        for (const std::unique_ptr<PieceRun> &piece : pass.pieces) {
            if (!piece)
                continue; // a range of a spread share that had not started
            piece->watchdog.stop();
            stopPlayer(piece->process);
            piece->output.clear();
        }
    }
}

// A player process of this source's, watched for stalls from its start
QProcess *SourceAnalysis::newPlayer(PlayerWatchdog &watchdog)
{
    auto *process = new QProcess(this);
    watchdog.watch(process);
    return process;
}

void SourceAnalysis::startPass(Pass &pass)
{
    pass.started = true;
    pass.log.append(RunLog::passStarted(pass.number, m_result.source));
    pass.command
        = analyseCommand(m_result.source, pass.number, m_percent, m_length, decoderThreadCount());
    pass.command.decoderThreads = m_decoderThreads;
    pass.command.streamStart = m_streamStart;
    pass.log.append(pass.command.text());
    pass.timer.start();
    launchPass(pass);
}

// The pass's player, started anew when it refused the source in a way that can be mended
void SourceAnalysis::launchPass(Pass &pass)
{
    if (!m_plan.empty() && !pass.wholeAfterPieces) {
        launchPieces(pass);
        return;
    }
    pass.output.clear();
    pass.errors.clear();
    pass.process = newPlayer(pass.watchdog);
    connect(
        pass.process, &QProcess::readyReadStandardOutput, this, [this, &pass] { readPass(pass); });
    connect(pass.process, &QProcess::readyReadStandardError, this,
        [&pass] { pass.errors.feed(pass.process->readAllStandardError()); });
    connect(pass.process, &QProcess::finished, this,
        [this, &pass](int exitCode, QProcess::ExitStatus exitStatus) {
            passEnded(pass, exitCode, exitStatus);
        });
    connect(
        pass.process, &QProcess::errorOccurred, this, [this, &pass](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                passNotStarted(pass);
        });
    startPlayer(*pass.process, pass.command, m_player, ErrorOutput::Kept);
}

// Every piece of the pass at once, each with the pass's own command from its keyframe on
void SourceAnalysis::launchPieces(Pass &pass)
{
    pass.output.clear();
    pass.pieces.clear();
    pass.replacedPieces.clear();
    pass.pieces.resize(m_plan.size());
    pass.dropped.assign(m_plan.size(), false);
    pass.repairRounds = 0;
    pass.repairs.clear();
    // The ranges of a spread share take turns, so many at a time
    pass.nextRange = m_spreading ? qMin(m_plan.size(), std::size_t(m_rangesAtOnce)) : m_plan.size();
    for (std::size_t k = 0; k < pass.nextRange; ++k)
        launchPiece(pass, k, m_plan[k].playedFrames);
}

// Piece k of the pass, started anew in the place of the one that ran before, if one did
void SourceAnalysis::launchPiece(Pass &pass, std::size_t k, qint32 playedFrames)
{
    if (pass.pieces[k])
        pass.replacedPieces.push_back(std::move(pass.pieces[k]));
    pass.pieces[k] = std::make_unique<PieceRun>();
    PieceRun &piece = *pass.pieces[k];
    PlayerCommand command = pass.command;
    if (m_spreading && m_seeksByTime)
        command.startSeconds = m_plan[k].seekSeconds;
    else
        command.startByte = m_plan[k].bytePosition;
    command.playedFrames = playedFrames;
    command.endsByFrames = m_spreading;
    piece.process = newPlayer(piece.watchdog);
    piece.process->setStandardErrorFile(QProcess::nullDevice());
    connect(piece.process, &QProcess::readyReadStandardOutput, this, [this, &pass, &piece, k] {
        const std::optional<QString> position
            = piece.output.feed(piece.process->readAllStandardOutput());
        // The first piece shows the position, as the whole pass would at its start
        if (position && k == 0)
            emit positionChanged(pass.number, *position);
    });
    connect(piece.process, &QProcess::finished, this,
        [this, &pass, &piece](int exitCode, QProcess::ExitStatus exitStatus) {
            pieceEnded(pass, piece, playerEnd(exitCode, exitStatus) == PlayerEnd::Finished);
        });
    connect(piece.process, &QProcess::errorOccurred, this,
        [this, &pass, &piece](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                pieceEnded(pass, piece, false);
        });
    connect(&piece.watchdog, &PlayerWatchdog::stalled, this,
        [this, &pass, &piece] { pieceEnded(pass, piece, false); });
    startPlayer(*piece.process, command, m_player, ErrorOutput::Dropped);
}

// Where a seam did not line up, the later piece may have paired its fields one field off the
// whole pass's, as a pullup filter started within interlaced video does until an odd field sets
// it right: the piece before is played again, on over the later piece's share and its overlap,
// and the later piece is left out. Then the piece before meets the next one. A round for each
// seam at most; false when there is nothing to repair.
bool SourceAnalysis::repairSeams(
    Pass &pass, const StitchedPass &stitched, const std::vector<std::size_t> &planIndex)
{
    if (pass.repairRounds >= int(m_plan.size()))
        return false;
    bool repairing = false;
    for (std::size_t s = 0; s < stitched.seams.size(); ++s) {
        const std::size_t earlier = planIndex[s];
        const std::size_t later = planIndex[s + 1];
        // Of two seams in a row, the first is repaired first: the second then joins the
        // piece played further, in the next round
        if (stitched.seams[s].matched || pass.dropped[earlier])
            continue;
        const PiecePlan &next = m_plan[later];
        const qint32 frames = next.playedFrames == 0
            ? 0
            : next.firstFrame + next.playedFrames - m_plan[earlier].firstFrame;
        pass.dropped[later] = true;
        pass.repairs.append(
            RunNote::ofSeam(RunNote::Kind::SeamRepaired, pass.number, stitched.seams[s].frame));
        launchPiece(pass, earlier, frames);
        repairing = true;
    }
    if (repairing)
        ++pass.repairRounds;
    return repairing;
}

void SourceAnalysis::pieceEnded(Pass &pass, PieceRun &piece, bool ranToItsEnd)
{
    if (piece.ended)
        return;
    piece.output.feed(piece.process->readAllStandardOutput());
    piece.output.finish();
    piece.watchdog.stop();
    stopPlayer(piece.process);
    piece.ended = true;
    piece.good = ranToItsEnd && piece.output.lines().hasFilterLines();
    if (m_spreading) {
        if (pass.nextRange < m_plan.size()) {
            const std::size_t k = pass.nextRange++;
            launchPiece(pass, k, m_plan[k].playedFrames);
            return;
        }
        rangesEnded();
        return;
    }
    for (const std::unique_ptr<PieceRun> &other : pass.pieces) {
        if (!other->ended)
            return;
    }
    piecesEnded(pass);
}

// Where a piece's player landed: one whose first status line is a second or more away from its
// keyframe's time started elsewhere
bool SourceAnalysis::landedOnKeyframe(const PullupLines &lines, std::size_t k) const
{
    std::optional<StatusUpdate> landed;
    for (qsizetype i = 0; i < lines.size() && !landed; ++i)
        landed = statusUpdateOf(lines.at(i));
    if (!landed)
        return false;
    const double offset = landed->tenths / 10.0 - m_plan[k].time;
    // A seek by time that missed lands on another keyframe: the first status line, of the
    // second frame shown, rounded to a tenth, must lie with the keyframe's first frames
    if (m_spreading && m_seeksByTime)
        return offset >= -0.15 && offset <= 0.15 + 2.0 / m_indexFps;
    return std::abs(offset) <= 1.0;
}

// The ranges of a spread share, once every one of both passes has ended: those that both passes
// gave are joined, each pass's in its order, and the others are left out and said so
void SourceAnalysis::rangesEnded()
{
    if (m_passes[0].ended || m_passes[1].ended)
        return;
    for (const Pass &pass : m_passes) {
        if (pass.nextRange < m_plan.size())
            return;
        for (const std::unique_ptr<PieceRun> &piece : pass.pieces) {
            if (!piece || !piece->ended)
                return;
        }
    }
    m_takenRanges.clear();
    for (std::size_t k = 0; k < m_plan.size(); ++k) {
        bool taken = true;
        for (const Pass &pass : m_passes) {
            const PieceRun &piece = *pass.pieces[k];
            if (!piece.good
                || (m_plan[k].firstFrame > 0 && !landedOnKeyframe(piece.output.lines(), k)))
                taken = false;
        }
        if (taken) {
            m_takenRanges.push_back(k);
        } else {
            m_result.spreadNotes.append(
                RunNote::ofRange(int(k + 1), int(m_plan.size()), m_plan[k].seamFrame / m_indexFps));
        }
    }
    if (m_takenRanges.empty()) {
        // A player that cannot be started, or a source it must be mended for (a picture it
        // must crop, a demuxer of its own): the share is played from its start, where the
        // whole pass tells why or is mended, and idet looks at the same share
        m_result.spreadNotes.append(RunNote::of(RunNote::Kind::NoRangeGaveLines));
        m_spreading = false;
        m_plan.clear();
        m_result.spreadRanges = 0;
        m_fieldOrder.setRanges({});
        m_fieldOrder.start(m_result.source, endPosition(m_percent, m_length));
        for (Pass &pass : m_passes) {
            for (const std::unique_ptr<PieceRun> &piece : pass.pieces)
                piece->output.clear();
            pass.wholeAfterPieces = true;
            launchPass(pass);
        }
        return;
    }
    // Pass 2 first: pass 1's end tells both, and may end the analysis
    for (int i = 1; i >= 0; --i) {
        Pass &pass = m_passes[i];
        std::vector<RangePiece> ranges;
        for (const std::size_t k : m_takenRanges) {
            const PiecePlan &plan = m_plan[k];
            ranges.push_back(
                {pass.pieces[k]->output.lines(), plan.firstFrame, plan.seamFrame, plan.endFrame});
        }
        const JoinedRanges joined = joinRanges(ranges);
        if (pass.number == 2) {
            m_sourceRanges.clear();
            for (std::size_t r = 0; r < m_takenRanges.size(); ++r) {
                m_sourceRanges.append({joined.joinedFirstFrames[r],
                    m_plan[m_takenRanges[r]].seamFrame, joined.frames[r]});
            }
        }
        const PlayerHeader header = pass.pieces[m_takenRanges.front()]->output.header();
        for (const std::unique_ptr<PieceRun> &piece : pass.pieces)
            piece->output.clear();
        pass.output.keepRetained(joined.lines, header);
        finishPass(pass, PassEnd());
    }
}

// The pieces stitched into the pass; where one failed or a seam did not line up, the pass is
// played whole instead, so that its result is the whole pass's whatever happened
void SourceAnalysis::piecesEnded(Pass &pass)
{
    std::vector<PassPiece> pieces;
    std::vector<std::size_t> planIndex;
    std::optional<RunNote> fallback;
    for (std::size_t k = 0; k < pass.pieces.size(); ++k) {
        if (pass.dropped[k])
            continue;
        if (!pass.pieces[k]->good) {
            fallback = RunNote::ofPiece(
                RunNote::Kind::PieceGaveNoLines, pass.number, int(k + 1), int(pass.pieces.size()));
            break;
        }
        const PullupLines &lines = pass.pieces[k]->output.lines();
        if (k > 0 && !landedOnKeyframe(lines, k)) {
            fallback = RunNote::ofPiece(RunNote::Kind::PieceMissedKeyframe, pass.number, int(k + 1),
                int(pass.pieces.size()));
            break;
        }
        pieces.push_back({lines, m_plan[k].firstFrame});
        planIndex.push_back(k);
    }
    StitchedPass stitched;
    if (!fallback) {
        stitched = stitchPieces(pieces);
        if (repairSeams(pass, stitched, planIndex))
            return; // the pieces played further come back here
        for (const PieceSeam &seam : stitched.seams) {
            if (!seam.matched) {
                fallback = RunNote::ofSeam(RunNote::Kind::SeamMissed, pass.number, seam.frame);
                break;
            }
        }
    }
    const PlayerHeader header = pass.pieces.front()->output.header();
    // The pieces stay till the pass starts again or the analysis ends: this runs within a
    // signal of one of theirs
    for (const std::unique_ptr<PieceRun> &piece : pass.pieces)
        piece->output.clear();
    if (fallback) {
        m_result.pieceFallbacks.append(*fallback);
        pass.wholeAfterPieces = true;
        launchPass(pass);
        return;
    }
    m_result.pieceRepairs += pass.repairs;
    pass.output.keepRetained(stitched.lines, header);
    finishPass(pass, PassEnd());
}

void SourceAnalysis::readPass(Pass &pass)
{
    if (const std::optional<QString> position
        = pass.output.feed(pass.process->readAllStandardOutput()))
        emit positionChanged(pass.number, *position);
}

void SourceAnalysis::passEnded(Pass &pass, int exitCode, QProcess::ExitStatus exitStatus)
{
    // Whatever output is still unread belongs to the pass, and so does its unfinished last line
    readPass(pass);
    if (const std::optional<QString> position = pass.output.finish())
        emit positionChanged(pass.number, *position);
    pass.errors.feed(pass.process->readAllStandardError());
    pass.errors.finish();
    pass.watchdog.stop();
    stopPlayer(pass.process);

    const PassEnd end
        = passEndOf(pass.command, exitCode, exitStatus, pass.output, pass.errors, m_result.source);
    if (end.step == PassEnd::Step::Again) {
        pass.command = end.mend->command;
        pass.notes.append(end.mend->note);
        launchPass(pass);
        return;
    }
    finishPass(pass, end);
}

void SourceAnalysis::finishPass(Pass &pass, const PassEnd &end)
{
    pass.log.append(RunLog::passFinished(pass.number, pass.timer.elapsed()));
    if (end.step == PassEnd::Step::Evaluated) {
        pass.stats = pass.output.stats();
        pass.frames = pass.output.takeFrames();
        pass.fps = pass.output.header().fps;
        pass.picture = pass.output.header().picture;
    } else {
        pass.failure = end.failure;
    }
    pass.output.clear();
    pass.errors.clear();
    pass.ended = true;
    settle();
}

// A player that cannot be started sends no finished notification
void SourceAnalysis::passNotStarted(Pass &pass)
{
    pass.failure = RunLog::playerNotStarted(pass.process->errorString());
    pass.watchdog.stop();
    stopPlayer(pass.process);
    pass.ended = true;
    settle();
}

// A player that writes nothing any more is given up on: the source has no verdict, and the run
// goes on without it
void SourceAnalysis::passStalled(Pass &pass)
{
    stopPlayer(pass.process);
    pass.failure
        = RunLog::passStalled(pass.number, m_result.source, PlayerWatchdog::stallTimeout());
    pass.ended = true;
    settle();
}

// Tells the passes in their order, each once it has ended, as a run of one after the other
// would: pass 1 ending badly decides, whenever pass 2 ended and however; pass 2 starts here when
// it waits for pass 1
void SourceAnalysis::settle()
{
    if (m_stage != Stage::Passes)
        return;
    while (m_passesTold < 2) {
        Pass &pass = m_passes[m_passesTold];
        if (!pass.started) {
            startPass(pass);
            return;
        }
        if (!pass.ended)
            return;
        m_result.passLog += pass.log;
        ++m_passesTold;
        if (pass.failure) {
            fail(*pass.failure);
            emit finished();
            return;
        }
    }

    const Pass &first = m_passes[0];
    const Pass &second = m_passes[1];
    // The passes' pieces end in either order: pass 1's word first
    sortRunNotes(m_result.pieceFallbacks);
    sortRunNotes(m_result.pieceRepairs);
    m_result.firstPass = first.stats;
    m_result.secondPass = second.stats;
    m_result.classification = classify(*first.stats, *second.stats);
    m_result.passLog.append(
        RunLog::reportEntry(reportText(*first.stats, *second.stats, *m_result.classification)));
    if (m_fieldOrder.isDone()) {
        finishInsight();
        return;
    }
    m_stage = Stage::WaitingForFieldOrder;
    // The passes ran beside each other: the longer one is the time they took
    m_fieldOrderGrace = fieldOrderGrace(
        std::chrono::milliseconds(qMax(first.timer.elapsed(), second.timer.elapsed())),
        playedSeconds(first.frames.frames(), first.fps ? first.fps : second.fps));
    m_fieldOrderDeadline.start(m_fieldOrderGrace);
}

void SourceAnalysis::fieldOrderChecked()
{
    if (m_stage == Stage::WaitingForFieldOrder)
        finishInsight();
}

// The insight of the source from both passes, frame by frame, and what FFmpeg told; when FFmpeg
// is still at work its grace after the passes (fieldOrderGrace), its field order stays unknown
void SourceAnalysis::finishInsight()
{
    const bool checked = m_fieldOrder.isDone();
    m_fieldOrder.abort();
    m_fieldOrderDeadline.stop();
    Pass &first = m_passes[0];
    Pass &second = m_passes[1];
    const FieldOrderEvidence *evidence = checked ? &m_fieldOrder.evidence() : nullptr;
    if (evidence && !evidence->piecesFailure.isEmpty()) {
        m_result.pieceFallbacks.append(
            RunNote::ofIdet(RunNote::Kind::IdetNotJoined, evidence->piecesFailure));
        sortRunNotes(m_result.pieceFallbacks);
    }
    GatheredRun run;
    run.fps = first.fps ? *first.fps : second.fps.value_or(0.0);
    run.picture = first.picture.isValid() ? first.picture : second.picture;
    run.evidence = evidence;
    run.verdict = m_result.classification->decision;
    run.notes = first.notes;
    for (const InsightWarning &note : second.notes) {
        if (!run.notes.contains(note))
            run.notes.append(note);
    }
    run.percent = m_percent;
    run.length = m_length;
    run.indexCodec = m_codec;
    if (m_spreading && m_indexFps > 0.0) {
        for (const SourceRange &range : m_sourceRanges)
            run.spread.append(
                {range.sourceFrame / m_indexFps, (range.sourceFrame + range.frames) / m_indexFps});
    }
    InsightInputs inputs = insightInputsOf(run);
    if (m_spreading) {
        inputs.settings.ranges = m_sourceRanges;
        if (checked)
            takeIdetRanges(inputs);
    }
    m_result.insight = insightOf(first.frames, second.frames, inputs);
    const QString note = fieldOrderEvidenceNote(
        evidence, checked ? QString() : RunLog::fieldOrderTimedOut(m_fieldOrderGrace));
    if (!note.isEmpty())
        m_result.insight->fieldOrder.evidence = note;
    first.frames.clear();
    second.frames.clear();
    m_stage = Stage::Done;
    emit finished();
}

// idet's calls over the ranges both passes gave, each as far as pass 2 holds it; where they do
// not join, the timeline goes without them, and idet's counts are those of all its ranges
void SourceAnalysis::takeIdetRanges(InsightInputs &inputs)
{
    const std::vector<IdetFrames> &calls = m_fieldOrder.evidence().idetRanges;
    std::vector<IdetRange> ranges;
    std::vector<IdetFrame> all;
    for (qsizetype r = 0; r < m_sourceRanges.size(); ++r) {
        const std::size_t k = m_takenRanges[std::size_t(r)];
        const IdetFrames none;
        const IdetFrames &range = k < calls.size() ? calls[k] : none;
        const SourceRange &taken = m_sourceRanges[r];
        ranges.push_back({range, taken.sourceFrame, taken.sourceFrame + taken.frames});
        all.insert(all.end(), range.frames().begin(), range.frames().end());
    }
    StitchedIdet joined = joinIdetRanges(ranges, m_indexFirstTime, m_indexFps);
    if (joined.joined()) {
        inputs.idet = joined.summary;
        inputs.idetFrames = std::move(joined.frames);
        return;
    }
    m_result.spreadNotes.append(
        RunNote::ofIdet(RunNote::Kind::IdetRangesNotJoined, joined.failure));
    if (!all.empty())
        inputs.idet = idetSummaryFromCalls(IdetFrames::of(std::move(all)));
}

void SourceAnalysis::readProbe()
{
    recordLength(m_probeOutput.feed(m_probe->readAllStandardOutput()));
}

void SourceAnalysis::recordLength(std::optional<double> length)
{
    if (!length)
        return;
    m_result.probeLog.append(RunLog::lengthFound(*length));
    m_length = *length;
}

void SourceAnalysis::probeEnded(int exitCode, QProcess::ExitStatus exitStatus)
{
    readProbe();
    recordLength(m_probeOutput.finish());
    m_streamStart = m_probeOutput.startTime().value_or(0.0);
    m_probeWatchdog.stop();
    stopPlayer(m_probe);
    if (playerEnd(exitCode, exitStatus) == PlayerEnd::Crashed)
        fail(RunLog::crashed(exitCode, int(exitStatus)));
    else
        m_stage = Stage::Idle;
    emit probeFinished();
}

void SourceAnalysis::probeNotStarted()
{
    fail(RunLog::playerNotStarted(m_probe->errorString()));
    emit probeFinished();
}

void SourceAnalysis::probeStalled()
{
    fail(RunLog::probeStalled(m_result.source, PlayerWatchdog::stallTimeout()));
    emit probeFinished();
}

// The source gets no verdict: whatever still runs for it is stopped
void SourceAnalysis::fail(const QString &message)
{
    stopPlayers();
    m_fieldOrder.abort();
    (m_stage == Stage::Probing ? m_result.probeLog : m_result.passLog).append(message);
    m_result.error = message;
    m_stage = Stage::Done;
}
