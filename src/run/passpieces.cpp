// What SourceAnalysis adds to a source's run: its passes played as pieces of the source at once,
// from keyframes of ffprobe's packet index, and its share spread across the source as ranges;
// each stitched or joined into the whole pass that SourceRun is given.

#include "sourceanalysis.h"

#include "run/playercommand.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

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

void SourceAnalysis::indexEnded()
{
    if (m_stage != Stage::Indexing || !m_indexer)
        return;
    m_indexOutput += m_indexer->readAllStandardOutput();
    const KeyframeIndex index = keyframeIndexOf(m_indexOutput);
    m_indexOutput.clear();
    m_indexer->disconnect(this);
    m_indexer->deleteLater();
    m_indexer = nullptr;
    // The share the passes play, in frames: all of it, or up to where -endpos stops them
    qint32 endFrame = index.frames;
    if (const std::optional<int> end = endPosition(m_percent, m_run.length()))
        endFrame = qMin(endFrame, qint32(qMin(2e9, *end * index.fps)));
    m_run.setIndexCodec(index.codec);
    const std::optional<int> end = endPosition(m_percent, m_run.length());
    if (m_spreadPossible) {
        m_plan = planSpread(index, m_spreadCount, endFrame);
        if (!m_plan.empty()) {
            m_spreading = true;
            // MPlayer counts -ss from the source's start, which the probe found
            if (m_seeksByTime) {
                for (PiecePlan &range : m_plan)
                    range.seekSeconds += index.firstTime - m_run.streamStart();
            }
            m_indexFirstTime = index.firstTime;
            m_indexFps = index.fps;
            m_run.result().spreadRanges = int(m_plan.size());
            m_fieldOrder.setRanges(idetRangesOf(index, m_plan), std::size_t(m_rangesAtOnce));
            m_fieldOrder.start(m_run.source(), end);
            startPasses();
            return;
        }
        m_run.result().spreadNotes.append(RunNote::of(RunNote::Kind::TooShortToSpread));
    }
    // Pieces start on a keyframe's byte only
    m_plan = startsOnKeyframeBytes(m_run.source()) ? planPieces(index, m_pieceCount, endFrame)
                                                   : std::vector<PiecePlan>();
    if (m_plan.size() > 1)
        m_run.result().pieces = int(m_plan.size());
    else
        m_plan.clear();
    // idet in the same pieces, over a whole source; a share ends where FFmpeg's own reading
    // stops, so idet runs whole there
    if (!m_plan.empty() && !end)
        m_fieldOrder.setPieces(idetPiecesOf(index, m_plan));
    m_fieldOrder.start(m_run.source(), end);
    startPasses();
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
    pass.pieces[k] = std::make_unique<PiecePlayer>();
    PiecePlayer &piece = *pass.pieces[k];
    piece.playedFrames = playedFrames;
    PlayerCommand command = m_run.command(pass.number);
    if (m_spreading && m_seeksByTime)
        command.startSeconds = m_plan[k].seekSeconds;
    else
        command.startByte = m_plan[k].bytePosition;
    command.playedFrames = playedFrames;
    command.endsByFrames = m_spreading;
    piece.process = newPlayer(piece.watchdog, &piece.output);
    piece.process->setStandardErrorFile(QProcess::nullDevice());
    connect(piece.process, &QProcess::readyReadStandardOutput, this, [this, &pass, &piece, k] {
        const std::optional<QString> position
            = piece.output.feed(piece.process->readAllStandardOutput());
        // A piece that fills its capture ends as a failed one: the pass is played whole
        if (piece.output.isFull())
            killProcessGroup(*piece.process);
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
// it right, or may hold other fields than the whole pass: the piece before is played again, on
// over the later piece's share and its overlap, and the later piece is left out. Seams that did
// not line up one after another are repaired at once, by one piece played on over all of them.
// Then the piece played further meets the next one. A round for each seam at most; false when
// there is nothing to repair.
bool SourceAnalysis::repairSeams(
    Pass &pass, const StitchedPass &stitched, const std::vector<std::size_t> &planIndex)
{
    if (pass.repairRounds >= int(m_plan.size()))
        return false;
    bool repairing = false;
    for (std::size_t s = 0; s < stitched.seams.size(); ++s) {
        if (stitched.seams[s].matched)
            continue;
        // The seams [s, last) that did not line up, one after another
        std::size_t last = s + 1;
        while (last < stitched.seams.size() && !stitched.seams[last].matched)
            ++last;
        for (std::size_t k = s; k < last; ++k) {
            pass.repairs.append(
                RunNote::ofSeam(RunNote::Kind::SeamRepaired, pass.number, stitched.seams[k].frame));
            pass.dropped[planIndex[k + 1]] = true;
        }
        // The earlier piece is played as far as the last piece left out was, which may be
        // further than its own share already
        const std::size_t earlier = planIndex[s];
        const std::size_t covered = planIndex[last];
        const qint32 played = pass.pieces[covered]->playedFrames;
        const qint32 frames
            = played == 0 ? 0 : m_plan[covered].firstFrame + played - m_plan[earlier].firstFrame;
        launchPiece(pass, earlier, frames);
        repairing = true;
        s = last - 1;
    }
    if (repairing)
        ++pass.repairRounds;
    return repairing;
}

void SourceAnalysis::pieceEnded(Pass &pass, PiecePlayer &piece, bool ranToItsEnd)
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
    for (const std::unique_ptr<PiecePlayer> &other : pass.pieces) {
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
        for (const std::unique_ptr<PiecePlayer> &piece : pass.pieces) {
            if (!piece || !piece->ended)
                return;
        }
    }
    m_takenRanges.clear();
    for (std::size_t k = 0; k < m_plan.size(); ++k) {
        bool taken = true;
        for (const Pass &pass : m_passes) {
            const PiecePlayer &piece = *pass.pieces[k];
            if (!piece.good
                || (m_plan[k].firstFrame > 0 && !landedOnKeyframe(piece.output.lines(), k)))
                taken = false;
        }
        if (taken) {
            m_takenRanges.push_back(k);
        } else {
            m_run.result().spreadNotes.append(
                RunNote::ofRange(int(k + 1), int(m_plan.size()), m_plan[k].seamFrame / m_indexFps));
        }
    }
    if (m_takenRanges.empty()) {
        // A player that cannot be started, or a source it must be mended for (a picture it
        // must crop, a demuxer of its own): the share is played from its start, where the
        // whole pass tells why or is mended, and idet looks at the same share
        m_run.result().spreadNotes.append(RunNote::of(RunNote::Kind::NoRangeGaveLines));
        m_spreading = false;
        m_plan.clear();
        m_run.result().spreadRanges = 0;
        m_fieldOrder.setRanges({});
        m_fieldOrder.start(m_run.source(), endPosition(m_percent, m_run.length()));
        for (Pass &pass : m_passes) {
            for (const std::unique_ptr<PiecePlayer> &piece : pass.pieces)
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
        for (const std::unique_ptr<PiecePlayer> &piece : pass.pieces)
            piece->output.clear();
        pass.output.keepRetained(joined.lines, header);
        passDone(pass, m_run.passGiven(pass.number, pass.output));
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
    for (const std::unique_ptr<PiecePlayer> &piece : pass.pieces)
        piece->output.clear();
    if (fallback) {
        m_run.result().pieceFallbacks.append(*fallback);
        pass.wholeAfterPieces = true;
        launchPass(pass);
        return;
    }
    m_run.result().pieceRepairs += pass.repairs;
    pass.output.keepRetained(stitched.lines, header);
    passDone(pass, m_run.passGiven(pass.number, pass.output));
}

// What the pieces and the ranges add to the insight's inputs: FFmpeg's word on its own pieces,
// and the ranges of a spread share with idet's calls over them
void SourceAnalysis::adjustInputs(InsightInputs &inputs, const FieldOrderEvidence *evidence)
{
    if (evidence && !evidence->piecesFailure.isEmpty()) {
        m_run.result().pieceFallbacks.append(
            RunNote::ofIdet(RunNote::Kind::IdetNotJoined, evidence->piecesFailure));
        sortRunNotes(m_run.result().pieceFallbacks);
    }
    if (m_spreading) {
        inputs.settings.ranges = m_sourceRanges;
        if (evidence)
            takeIdetRanges(inputs);
    }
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
    m_run.result().spreadNotes.append(
        RunNote::ofIdet(RunNote::Kind::IdetRangesNotJoined, joined.failure));
    if (!all.empty())
        inputs.idet = idetSummaryFromCalls(IdetFrames::of(std::move(all)));
}
