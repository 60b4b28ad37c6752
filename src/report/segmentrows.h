#pragma once

#include "insight/insight.h"

#include <QList>
#include <QString>

// A segment of a source's timeline as the JSON, --explain and the details window show it: in the
// source's frames and at the clock's times
struct SegmentRow
{
    ScanType type = ScanType::Undetermined;
    int firstFrame = 0; // in the source
    int endFrame = 0; // one past its last frame, in the source
    double start = 0.0; // seconds
    double end = 0.0; // where its last frame ends, in seconds
    Pulldown pulldown = Pulldown::None;
    FieldOrder fieldOrder = FieldOrder::Unknown; // the content's, in this segment
    IdetCounts fieldOrderCounts; // idet's multi-frame counts over its frames
    QString chain; // the segment's FFmpeg chain; empty: nothing to do, or no chains by segment
};

QList<SegmentRow> segmentRows(const Insight &insight);

// A cadence break as the same three show it
struct BreakRow
{
    int frame = 0; // in the source
    double at = 0.0; // seconds
};

QList<BreakRow> breakRows(const Timeline &timeline);
