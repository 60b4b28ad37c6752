#include "piecestitch.h"

#include "lineassembler.h"
#include "passframes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

// One output frame of the filter in a piece: its lines, the fields before it, and what it showed
struct Unit
{
    qsizetype firstLine = 0;
    qint64 fields = 0; // the piece's fields before it
    QByteArrayView affinity;
    QByteArrayView breaks;
    int duration = 0;
    std::optional<StatusUpdate> status; // the player's last status line before it
    qsizetype statusLine = -1; // where that line is

    bool showsTheSameAs(const Unit &other) const
    {
        return duration == other.duration && affinity == other.affinity && breaks == other.breaks;
    }
};

struct PieceUnits
{
    std::vector<Unit> units;
    qsizetype tailLine = 0; // the lines after the last duration line start here
};

PieceUnits unitsOf(const PullupLines &lines)
{
    PieceUnits piece;
    Unit open;
    std::optional<StatusUpdate> status;
    qsizetype statusLine = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArrayView line = lines.at(i);
        if (const std::optional<StatusUpdate> update = statusUpdateOf(line)) {
            status = update;
            statusLine = i;
        } else if (beginsWith(line, "affinity:")) {
            open.affinity = line;
        } else if (beginsWith(line, "breaks:")) {
            open.breaks = line;
        } else if (beginsWith(line, "duration:")) {
            open.duration = PassFrames::durationOf(line);
            open.status = status;
            open.statusLine = statusLine;
            piece.units.push_back(open);
            const qint64 fields = open.fields + PassFrames::fieldsOf(open.duration);
            open = Unit {};
            open.firstLine = i + 1;
            open.fields = fields;
        }
    }
    piece.tailLine = open.firstLine;
    return piece;
}

// The player's counter at the last status line before a line, if one came
std::optional<int> counterBefore(const PullupLines &lines, qsizetype end)
{
    for (qsizetype i = end - 1; i >= 0; --i) {
        if (const auto update = statusUpdateOf(lines.at(i)))
            return update->decodedFrames;
    }
    return std::nullopt;
}

// The unit that starts at a field, by a search over the units' rising fields
const Unit *unitAtField(const std::vector<Unit> &units, qint64 fields)
{
    auto at = std::lower_bound(units.begin(), units.end(), fields,
        [](const Unit &unit, qint64 wanted) { return unit.fields < wanted; });
    return at != units.end() && at->fields == fields ? &*at : nullptr;
}

struct Agreement
{
    std::size_t laterUnit = 0; // the first agreeing unit of the later piece
    int agreeing = 0;
};

// Whether the later piece, put at fields of the earlier piece's count, agrees with it from one of
// its first entries past the warm-up to the end of the overlap: every entry there shows the same,
// after a status line of the same position in the source, and the player had decoded as many
// frames from the source's start at it in both pieces (each counter goes on from its piece's
// keyframe, frameDistance frames apart). Where every entry looks alike (progressive video, a
// still) only the status lines tell the places apart.
std::optional<Agreement> agreementAt(const std::vector<Unit> &earlier,
    const std::vector<Unit> &later, qint64 fieldShift, qint32 frameDistance,
    const StitchRules &rules)
{
    if (earlier.empty())
        return std::nullopt;
    const std::size_t first = std::size_t(qMax(0, rules.warmUpEntries));
    // A longer warm-up is allowed, as far again
    const std::size_t lastStart = first * 2 + 1;
    const qint64 earlierEnd = earlier.back().fields + PassFrames::fieldsOf(earlier.back().duration);
    std::optional<std::size_t> start;
    std::size_t end = first;
    for (std::size_t i = first; i < later.size() && later[i].fields + fieldShift < earlierEnd;
         ++i) {
        end = i + 1;
        const Unit *there = unitAtField(earlier, later[i].fields + fieldShift);
        const bool agrees = there && there->showsTheSameAs(later[i]) && there->status
            && later[i].status && there->status->tenths == later[i].status->tenths
            && there->status->decodedFrames == later[i].status->decodedFrames + frameDistance;
        if (!agrees)
            start.reset();
        else if (!start)
            start = i;
        if (!start && i >= lastStart)
            return std::nullopt;
    }
    if (!start || int(end - *start) < rules.agreeingEntries)
        return std::nullopt;
    return Agreement {*start, int(end - *start)};
}

// A status line with its counter moved on, in the player's own layout
QByteArray renumbered(QByteArrayView line, int counterOffset)
{
    const std::optional<StatusUpdate> update = statusUpdateOf(line);
    if (!update || counterOffset == 0)
        return line.toByteArray();
    const int counter = update->decodedFrames + counterOffset;
    const int tenths = update->tenths;
    char text[64];
    std::snprintf(text, sizeof text, "V:%s%d.%d %4d/%4d", tenths < 0 ? " -" : " ",
        std::abs(tenths) / 10, std::abs(tenths) % 10, counter, counter);
    return QByteArray(text);
}

// Appends lines [from, end) of a piece to the lines joined so far, its status lines' counters
// moved on by counterOffset
void appendRenumbered(
    PullupLines &joined, const PullupLines &lines, qsizetype from, qsizetype end, int counterOffset)
{
    for (qsizetype i = from; i < end; ++i) {
        const QByteArrayView line = lines.at(i);
        if (beginsWith(line, "V:"))
            joined.append(renumbered(line, counterOffset));
        else
            joined.append(line);
    }
}

// Appends lines [from, end) of a piece so that the counter goes on from the one the joined lines
// reached, as one pass's would (the piece's own counter starts again); the first piece's lines
// go in as they are
void appendGoingOn(PullupLines &joined, const PullupLines &lines, qsizetype from, qsizetype end)
{
    const std::optional<int> reached = counterBefore(joined, joined.size());
    const std::optional<int> ownCounter = counterBefore(lines, from);
    appendRenumbered(joined, lines, from, end, reached && ownCounter ? *reached - *ownCounter : 0);
}

} // namespace

StitchedPass stitchPieces(const std::vector<PassPiece> &pieces, const StitchRules &rules)
{
    StitchedPass stitched;
    if (pieces.empty())
        return stitched;
    std::vector<PieceUnits> units;
    units.reserve(pieces.size());
    for (const PassPiece &piece : pieces)
        units.push_back(unitsOf(piece.lines));

    // Each piece's fields in the source's count, and the unit it is taken from
    std::vector<qint64> fieldOffsets(pieces.size(), 2 * qint64(pieces.front().expectedFirstFrame));
    std::vector<std::size_t> takenFrom(pieces.size(), 0);
    for (std::size_t k = 1; k < pieces.size(); ++k) {
        const std::vector<Unit> &earlier = units[k - 1].units;
        const std::vector<Unit> &later = units[k].units;
        // The fields the filter dropped before the earlier piece's keyframe, it drops before
        // the later one's too
        const qint32 frameDistance
            = pieces[k].expectedFirstFrame - pieces[k - 1].expectedFirstFrame;
        const qint64 expected = fieldOffsets[k - 1] + 2 * qint64(frameDistance);
        PieceSeam seam;
        std::optional<Agreement> found;
        int places = 0;
        // Nearest the expected place first: 0, -1, +1, -2, +2 ... fields. A seam that two places
        // fit is not taken at either.
        for (int step = 0; step <= 4 * rules.maxShift; ++step) {
            const int shift = step % 2 == 0 ? step / 2 : -(step + 1) / 2;
            const std::optional<Agreement> there = agreementAt(
                earlier, later, expected + shift - fieldOffsets[k - 1], frameDistance, rules);
            if (!there)
                continue;
            if (++places == 1) {
                found = there;
                seam.shift = shift;
            }
        }
        if (places > 1) {
            found.reset();
            seam.shift = 0;
        }
        // The filter holds the fields it has not yet put out, two to five, and each duration it
        // decides depends on how many it holds. A later piece that lines up away from the
        // expected place holds other fields than the earlier one at the seam: its lines may
        // agree all through the overlap and part from the whole pass's hundreds of frames on,
        // at the next change of content. So only the expected place is taken; a place moved by
        // fields the filter dropped between the keyframes is refused too, as the lines cannot
        // tell it from one moved by the filter's hold
        if (found && seam.shift != 0)
            found.reset();
        if (found) {
            seam.matched = true;
            seam.agreeing = found->agreeing;
            fieldOffsets[k] = expected + seam.shift;
            takenFrom[k] = found->laterUnit;
        } else {
            fieldOffsets[k] = expected;
            takenFrom[k] = std::min(later.size(), std::size_t(qMax(0, rules.warmUpEntries)));
        }
        const qint64 seamFields = takenFrom[k] < later.size()
            ? later[takenFrom[k]].fields + fieldOffsets[k]
            : fieldOffsets[k] + (later.empty() ? 0 : later.back().fields);
        seam.frame = qint32(seamFields / 2);
        stitched.seams.push_back(seam);
    }

    // Each piece's lines from its first taken unit to the one the next piece takes over at. Its
    // counter goes on from the first piece's by their keyframes' distance, as the overlap
    // showed (a piece's own counter starts again).
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const PullupLines &lines = pieces[k].lines;
        const std::vector<Unit> &ownUnits = units[k].units;
        const int counterOffset = pieces[k].expectedFirstFrame - pieces.front().expectedFirstFrame;
        const qsizetype from = k == 0        ? 0
            : takenFrom[k] < ownUnits.size() ? ownUnits[takenFrom[k]].firstLine
                                             : units[k].tailLine;
        // The first unit taken goes in after the status line it came after. That line may lie
        // before a unit of the warm-up put out for the same frame, where the whole pass, which
        // put out that unit a frame earlier, wrote it just before the unit taken.
        if (k > 0 && takenFrom[k] < ownUnits.size()) {
            const Unit &first = ownUnits[takenFrom[k]];
            if (first.statusLine >= 0 && first.statusLine < from)
                appendRenumbered(
                    stitched.lines, lines, first.statusLine, first.statusLine + 1, counterOffset);
        }
        qsizetype end = lines.size();
        if (k + 1 < pieces.size()) {
            const qint64 seamFields = 2 * qint64(stitched.seams[k].frame);
            end = units[k].tailLine;
            for (const Unit &unit : ownUnits) {
                if (unit.fields + fieldOffsets[k] >= seamFields) {
                    end = unit.firstLine;
                    break;
                }
            }
            end = qMax(end, from);
        }
        appendRenumbered(stitched.lines, lines, from, end, counterOffset);
    }
    return stitched;
}

JoinedRanges joinRanges(const std::vector<RangePiece> &ranges)
{
    JoinedRanges joined;
    qint64 joinedFields = 0;
    for (std::size_t k = 0; k < ranges.size(); ++k) {
        const RangePiece &range = ranges[k];
        const PieceUnits piece = unitsOf(range.lines);
        const qint64 offset = 2 * qint64(range.expectedFirstFrame);
        const qint64 firstField = 2 * qint64(range.firstFrame);
        const qint64 endField = 2 * qint64(range.endFrame);
        std::size_t first = 0;
        while (first < piece.units.size() && piece.units[first].fields + offset < firstField)
            ++first;
        std::size_t end = first;
        while (end < piece.units.size() && piece.units[end].fields + offset < endField)
            ++end;
        joined.joinedFirstFrames.push_back(qint32(joinedFields / 2));
        if (first == end) {
            joined.frames.push_back(0);
            continue;
        }
        const qint64 fields = piece.units[end - 1].fields
            + PassFrames::fieldsOf(piece.units[end - 1].duration) - piece.units[first].fields;
        joined.frames.push_back(qint32(fields / 2));
        joinedFields += fields;
        const qsizetype fromLine = piece.units[first].firstLine;
        const qsizetype endLine
            = end < piece.units.size() ? piece.units[end].firstLine : piece.tailLine;
        appendGoingOn(joined.lines, range.lines, fromLine, endLine);
    }
    return joined;
}
