/*
 * Reads ffprobe's packet listing into an index of keyframes, and plans from it which stretches of
 * a source get a player of their own. keyframeIndexOf comes first, as both planners need its rate
 * and its keyframes in frame order. planPieces cuts the share into adjoining pieces that overlap
 * for stitching, while planSpread sets separate ranges across the source. Frames are counted from
 * the earliest packet time throughout. Where no division is possible, planPieces gives one whole
 * piece and planSpread an empty plan.
 */
#include "pieceplan.h"

#include "cadence/lineassembler.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

std::optional<double> numberOf(QByteArrayView text)
{
    bool ok = false;
    const double value = QByteArray(text.data(), text.size()).toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// "30000/1001" or "25/1"
std::optional<double> rateOf(QByteArrayView text)
{
    // Text without a slash is taken over 1, so "25" reads as 25. A codec's name fails as a number,
    // which is how keyframeIndexOf tells it from the rate.
    const qsizetype slash = text.indexOf('/');
    const std::optional<double> numerator = numberOf(slash < 0 ? text : text.first(slash));
    const std::optional<double> denominator
        = slash < 0 ? std::optional<double>(1.0) : numberOf(text.sliced(slash + 1));
    if (!numerator || !denominator || !(*denominator > 0.0) || !(*numerator > 0.0))
        return std::nullopt;
    return *numerator / *denominator;
}

} // namespace

KeyframeIndex keyframeIndexOf(QByteArrayView output)
{
    struct Packet
    {
        double time;
        qint64 position;
    };
    KeyframeIndex index;
    std::vector<Packet> keyPackets;
    double firstTime = std::numeric_limits<double>::infinity();
    double lastTime = -std::numeric_limits<double>::infinity();
    for (QByteArrayView line : QByteArray(output.data(), output.size()).split('\n')) {
        line = trimmedLatin1(line);
        const QList<QByteArray> fields = QByteArray(line.data(), line.size()).split(',');
        // The first usable rate is kept: once it is set, further stream lines are passed over.
        if (fields.value(0) == "stream" && index.fps == 0.0) {
            // The codec's name, then the rate
            for (qsizetype i = 1; i < fields.size() && index.fps == 0.0; ++i) {
                if (const std::optional<double> rate = rateOf(fields.at(i)))
                    index.fps = *rate;
                else if (index.codec.isEmpty())
                    index.codec = fields.at(i);
            }
            continue;
        }
        if (fields.value(0) != "packet" || fields.size() < 4)
            continue;
        const std::optional<double> time = numberOf(fields.at(1));
        if (!time)
            continue;
        // Every packet with a time counts here, not just keyframes, and the order of the lines
        // does not matter.
        firstTime = std::min(firstTime, *time);
        lastTime = std::max(lastTime, *time);
        const std::optional<double> position = numberOf(fields.at(2));
        if (fields.at(3).startsWith('K') && position && *position >= 0.0)
            keyPackets.push_back({*time, qint64(*position)});
    }
    // The codec and the rate may be filled in here while the keyframes are still empty, so the
    // planners test for both.
    if (!(index.fps > 0.0) || keyPackets.empty())
        return index;
    for (const Packet &packet : keyPackets) {
        const double frame = std::round((packet.time - firstTime) * index.fps);
        // The bound keeps the number within qint32, as casting a larger double would be undefined.
        if (frame >= 0.0 && frame < 2e9)
            index.keyframes.push_back({qint32(frame), packet.position, packet.time});
    }
    // The planners search this list with upper_bound, which needs it sorted by frame.
    std::sort(index.keyframes.begin(), index.keyframes.end(),
        [](const Keyframe &a, const Keyframe &b) { return a.frame < b.frame; });
    // One is added because the last packet is a frame too: times from 0 to 9.96 at 25 frames a
    // second give 249 + 1 = 250.
    index.frames = qint32(std::min(2e9, std::round((lastTime - firstTime) * index.fps) + 1.0));
    index.firstTime = firstTime;
    return index;
}

std::vector<PiecePlan> planPieces(
    const KeyframeIndex &index, int count, qint32 endFrame, const PieceRules &rules)
{
    PiecePlan whole;
    whole.endFrame = endFrame;
    if (count <= 1 || !(index.fps > 0.0) || index.keyframes.empty() || endFrame <= 0)
        return {whole};
    const auto framesOf
        = [&index](double seconds) { return qint32(std::ceil(seconds * index.fps)); };
    const qint32 lead = framesOf(rules.leadSeconds);
    const qint32 overlap = framesOf(rules.overlapSeconds);
    const qint32 shortest = qMax<qint32>(1, framesOf(rules.shortestSeconds));
    // No share may be shorter than the shortest allowed: 1000 frames with a shortest of 300 make 3
    // shares, even if 8 were asked for.
    const int shares = int(qBound(qint64(1), qint64(endFrame) / shortest, qint64(count)));
    if (shares == 1)
        return {whole};

    std::vector<PiecePlan> pieces;
    for (int k = 0; k < shares; ++k) {
        // Multiplied in 64 bits, as the product may pass qint32. With 1000 frames in 3 shares the
        // seams are 0, 333 and 666.
        const qint32 seam = qint32(qint64(endFrame) * k / shares);
        PiecePlan piece;
        piece.seamFrame = seam;
        piece.endFrame = qint32(qint64(endFrame) * (k + 1) / shares);
        if (k > 0) {
            // The last keyframe at least the lead before the seam, where there is one
            auto after = std::upper_bound(index.keyframes.begin(), index.keyframes.end(),
                seam - lead, [](qint32 frame, const Keyframe &key) { return frame < key.frame; });
            if (after == index.keyframes.begin())
                continue; // no keyframe early enough: the piece before plays on
            const Keyframe &key = *(after - 1);
            // Two seams may find the same keyframe, and a second piece from there would only
            // repeat the first. Skipping it lets the piece before cover both shares. The first
            // piece is always kept, so back() is valid.
            if (key.frame <= pieces.back().firstFrame)
                continue;
            piece.firstFrame = key.frame;
            piece.bytePosition = key.bytePosition;
            piece.time = key.time;
        }
        pieces.push_back(piece);
    }
    // Each piece's share runs to the next one's seam; the last one plays to the end
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        if (k + 1 < pieces.size()) {
            pieces[k].endFrame = pieces[k + 1].seamFrame;
            // Counted from the piece's keyframe, not its seam: from frame 280 to an end of 666
            // with an overlap of 50, it plays 436 frames.
            pieces[k].playedFrames = pieces[k].endFrame + overlap - pieces[k].firstFrame;
        } else {
            pieces[k].endFrame = endFrame;
            pieces[k].playedFrames = 0;
        }
    }
    return pieces;
}

std::vector<PiecePlan> planSpread(
    const KeyframeIndex &index, int count, qint32 shareFrames, const SpreadRules &rules)
{
    // A share as long as the source leaves no gaps to spread ranges over.
    if (count < 2 || !(index.fps > 0.0) || index.keyframes.empty() || shareFrames <= 0
        || index.frames <= shareFrames)
        return {};
    const auto framesOf
        = [&index](double seconds) { return qint32(std::ceil(seconds * index.fps)); };
    const qint32 shortest = qMax<qint32>(1, framesOf(rules.shortestSeconds));
    const qint32 warmUp = framesOf(rules.warmUpSeconds);
    const qint32 tail = framesOf(rules.tailSeconds);
    const int ranges = int(qMin(qint64(count), qint64(shareFrames) / shortest));
    if (ranges < 2)
        return {};
    const qint32 rangeFrames = shareFrames / ranges;
    std::vector<PiecePlan> plan;
    for (int k = 0; k < ranges; ++k) {
        const qint64 sliceStart = qint64(index.frames) * k / ranges;
        const qint64 sliceEnd = qint64(index.frames) * (k + 1) / ranges;
        // Centres the range in its slice: 10000 frames and a share of 1000 in 4 ranges give slices
        // of 2500 and ranges of 250, so the first seam is 1125 and the next 3625.
        const qint32 seam = qint32(sliceStart + (sliceEnd - sliceStart - rangeFrames) / 2);
        // The last keyframe the warm-up before the range, or the first one there is
        auto after = std::upper_bound(index.keyframes.begin(), index.keyframes.end(), seam - warmUp,
            [](qint32 frame, const Keyframe &key) { return frame < key.frame; });
        const auto keyAt = after == index.keyframes.begin() ? after : after - 1;
        const Keyframe &key = *keyAt;
        PiecePlan range;
        range.firstFrame = key.frame;
        range.bytePosition = key.bytePosition;
        range.time = key.time;
        double seekLead = rules.seekLeadSeconds;
        // At most half the gap to the keyframe before, so that the time sought stays at least as
        // near to this keyframe as to that one.
        if (keyAt != index.keyframes.begin())
            seekLead = qMin(seekLead, (key.time - (keyAt - 1)->time) / 2.0);
        range.seekSeconds = qMax(0.0, key.time - index.firstTime - seekLead);
        // Moves the seam only where the first keyframe had to be taken although it came too late;
        // the warm-up is then still played in full.
        range.seamFrame = qMax(seam, key.frame + warmUp);
        range.endFrame = qMin(range.seamFrame + rangeFrames, index.frames);
        // A range whose keyframe lies far before it would be played mostly for nothing
        if (range.seamFrame - key.frame > qMax(rangeFrames, framesOf(10.0)))
            continue;
        // Keyframes far apart may push a range into the one before: it is left out
        if (!plan.empty() && range.seamFrame < plan.back().endFrame)
            continue;
        // The source's end may have cut the range short.
        if (range.endFrame - range.seamFrame < shortest)
            continue;
        // Covers the warm-up, the range and a tail, counted from the keyframe.
        range.playedFrames = range.endFrame + tail - range.firstFrame;
        plan.push_back(range);
    }
    // One range left is no spread, so the caller gets the same empty plan as when none was
    // possible.
    if (plan.size() < 2)
        return {};
    return plan;
}
