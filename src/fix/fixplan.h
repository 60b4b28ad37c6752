#pragma once

#include "fix/mediafacts.h"
#include "insight/insight.h"

#include <QString>
#include <QStringList>

#include <optional>

// The encoder a progressive copy is written with
enum class FixCodec
{
    X264, // libx264 -crf 16 -preset medium
    Ffv1, // lossless, for archives
    X265,
};
// "x264", "ffv1", "x265": the names --fix-codec takes and the JSON gives
QString fixCodecName(FixCodec codec);
std::optional<FixCodec> fixCodecNamed(QStringView name);

// A stretch of the source's frames that a copy takes through a chain of its own
struct FixPiece
{
    qint64 firstFrame = 0; // counted from the source's first, as FFmpeg's n counts them
    qint64 endFrame = -1; // one past its last; -1 to the source's end
    QString filter;

    friend bool operator==(const FixPiece &a, const FixPiece &b)
    {
        return a.firstFrame == b.firstFrame && a.endFrame == b.endFrame && a.filter == b.filter;
    }
};

// The chain a copy is made with: the filter FFmpeg is given, and where the source's segments
// each go through their own chain (a mixed source whose film is decimated beside video that is
// not), those pieces, which the filter splits the frames into and joins again
struct FixChain
{
    QString filter;
    QList<FixPiece> pieces; // empty: one chain for every frame

    FixChain() = default;
    FixChain(const QString &wholeFilter)
        : filter(wholeFilter)
    { }
};

// What to do with a source whose answer has come
struct FixDecision
{
    enum class Kind
    {
        Encode,
        Skip, // nothing to undo
        Refuse, // the answer cannot be trusted to make a clean copy
    };
    Kind kind = Kind::Refuse;
    QString reason; // why it is skipped or refused; empty to encode
    FixChain chain; // what to encode with
};

// A progressive answer or summary (but frames repeated 2:2:2:4) and soft pulldown are skipped; an
// answer with too little to tell, or one that rests on doubtful evidence (an order only the header
// or only idet names, stretches the signals leave undetermined, blended fields), is refused unless
// anyway. A mixed source analysed whole whose segments' chains keep different shares of their
// frames is encoded segment by segment (fixChainOfSegments); else the whole file's chain is.
FixDecision fixDecisionOf(const Insight &insight, bool anyway);

// The segments' chains as one filter: consecutive segments of the same chain joined, each piece
// trimmed out of the frames, through its chain, and the pieces concatenated (at a rate of their
// own each: the copy's frame rate varies). Empty where the segments do not call for it: no two
// pieces, or every piece keeping all its frames, which the whole file's chain does as well.
FixChain fixChainOfSegments(const Suggestion &suggestion, const FrameClock &clock);

// The share of the frames a chain keeps: 4/5 for each decimate of the default cycle, 24/25 for
// one of cycle=25; 1 for a chain that drops none
double keptShareOf(const QString &filter);

// DIR/NAME.progressive.mkv for a source NAME.EXT, named after the path the source was given as
QString fixOutputPath(const QString &source, const QString &folder);

// FFmpeg's arguments that write the source's progressive copy to output (as Matroska, whatever
// its name): the first video stream through the chain (turned upright after it where the source
// is shown rotated, as Matroska keeps no rotation), its pixel format, sample aspect ratio and
// colour tags kept; every audio, subtitle and attachment stream copied (a QuickTime text track
// as SubRip, which Matroska takes), with the chapters and the tags. The progress comes as
// FFmpeg's key=value lines on standard output.
QStringList fixArguments(const QString &source, const QString &output, const QString &filter,
    FixCodec codec, const MediaFacts &facts);
