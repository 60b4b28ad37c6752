#pragma once

// What the decision and the FFmpeg chains of a source's insight both go by

#include "insight.h"

#include <QCoreApplication>

#include <algorithm>
#include <initializer_list>

namespace insightrules {

// Where the content's field order changes inside combed video (orderSegments), from idet's call
// on each frame
struct FieldOrderThresholds
{
    // Windows of this many seconds (at least minWindowFrames) every quarter window name an order
    // where it has this share of their frames and four times the other order's calls
    double windowSeconds = 1.0;
    int minWindowFrames = 10;
    double windowShare = 0.2;
    int dominance = 4;
    // A run of windows naming one order must be this many windows long to stand: fewer are the
    // stray calls of a sharp still picture
    int minRunWindows = 3;
    // A progressive stretch of at most two windows between combed segments of the two orders
    // is theirs where idet calls this share of its frames combed, on their own fields and with
    // the frames before
    double stretchCombed = 0.9;
    // A progressive segment between combed ones is an insert of the other order, its fields
    // paired misled, where idet calls this share of its frames that order, on their own fields
    // and with the frames before
    double misledInsert = 0.9;
    // Frames idet's multi-frame call takes to follow its calls on each frame's own fields where
    // the order changes: the first frames of a short insert still carry the old order there
    int multiFrameLag = 3;
};

// Noisy interlaced fields (noisyfields.h): idet's multi-frame call names at least
// multiInterlaced of the frames interlaced and repeats a field in at most maxRepeated of them,
// and the filter marks breaks in at least minBreaks of its entries (progressive frames, clean or
// noisy, show next to none: 0.14 at most on the labelled clips; noisy interlaced fields 0.1 to
// 0.95, most above 0.3). Where at least sourceShare of a source's windows show them with breaks
// in sourceBreaks of the entries or more, the noise is the source's, and that is enough for each
// of its windows: smooth pictures give the filter fewer breaks to mark throughout.
struct NoisyFieldThresholds
{
    double multiInterlaced = 0.5;
    double maxRepeated = 0.02;
    double minBreaks = 0.2;
    double sourceShare = 0.5;
    double sourceBreaks = 0.05;
};
inline constexpr NoisyFieldThresholds noisyFields {};

// Animation: drawings held two or three film frames give the filter next to no motion, and
// idet's repeated fields are the pulldown's witness
struct HeldDrawingThresholds
{
    // A window the passes find still is telecine where idet finds a field repeated in this
    // share of its frames (the plain idet rule's share): a still picture repeats none alone
    double repeated = 0.2;
    // ... and tells this share of them, combed or not (its multi-frame call): on a still
    // picture, whose coding can repeat fields in a pattern, it calls every frame undetermined
    double told = 0.5;
    // The phase of idet's repeats holds over a frame with this many cycles of it on each side:
    // a break the filter puts there is its stumbling over the held drawings
    int steadyCycles = 2;
    // A title's end moved to the telecine's repeated fields leaves at least this many frames
    // to each side
    int titleFrames = 4;
};
inline constexpr HeldDrawingThresholds heldDrawings {};

inline QString tr(const char *text)
{
    return QCoreApplication::translate("Insight", text);
}

// Seconds as the texts give them
inline QString seconds(double value)
{
    return QString::number(value, 'f', 1);
}

inline bool hasSegment(const Timeline &timeline, std::initializer_list<ScanType> types)
{
    return std::any_of(
        timeline.segments.cbegin(), timeline.segments.cend(), [types](const Segment &s) {
            return std::find(types.begin(), types.end(), s.type) != types.end();
        });
}

inline bool isInterlacedOrder(FieldOrder order)
{
    return order == FieldOrder::TopFirst || order == FieldOrder::BottomFirst;
}

// The order the fields are to be taken in: the content's, else the header's
inline FieldOrder workingOrder(const FieldOrderFinding &f)
{
    if (isInterlacedOrder(f.content))
        return f.content;
    return isInterlacedOrder(f.declared) ? f.declared : FieldOrder::Unknown;
}

// The player takes the header's word on the fields: in the wrong order, or flagged progressive,
// interlaced fields pair inside their frames as progressive ones do. Where FFmpeg sees an
// interlaced order that the header does not declare, no progressive label can stand. Flags
// that change inside the file are taken frame by frame, and the header's first word is not
// the whole file's.
// The order the passes took every frame's fields in, where one is known: top-first for a
// cropped picture, else the header's, unless its flags change inside the file
inline FieldOrder passesOrderOf(const FieldOrderFinding &fieldOrder)
{
    if (fieldOrder.passesTook != FieldOrder::Unknown)
        return fieldOrder.passesTook;
    return isInterlacedOrder(fieldOrder.declared) && !fieldOrder.flagsChange ? fieldOrder.declared
                                                                             : FieldOrder::Unknown;
}

inline bool headerMisleadsThePasses(const FieldOrderFinding &fieldOrder)
{
    if (fieldOrder.passesTook != FieldOrder::Unknown)
        return isInterlacedOrder(fieldOrder.content) && fieldOrder.passesTook != fieldOrder.content;
    return isInterlacedOrder(fieldOrder.content) && fieldOrder.declared != FieldOrder::Unknown
        && fieldOrder.declared != fieldOrder.content && !fieldOrder.flagsChange;
}

// Interlace scaled after weaving (scaledinterlace.h): a standard's height is looked at where the
// picture has more than scaledFromAtMost times its lines (576 in 720, not 480 in 576); the
// picture scaled back must have idet call this share of scaledIdetFrames frames or more
// interlaced, where at its coded size idet calls no more than scaledCodedShare of them interlaced
inline constexpr double scaledFromAtMost = 1.2;
inline constexpr qint64 scaledIdetFrames = 25;
inline constexpr double scaledInterlacedShare = 0.6;
inline constexpr double scaledCodedShare = 0.2;

} // namespace insightrules
