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
    QString filter; // the chain to encode with
};

// A progressive answer or summary (but frames repeated 2:2:2:4) and soft pulldown are skipped; an
// answer with too little to tell, or one that rests on doubtful evidence (an order only the header
// or only idet names, stretches the signals leave undetermined, blended fields), is refused unless
// anyway; else the whole file's chain is encoded
FixDecision fixDecisionOf(const Insight &insight, bool anyway);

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
