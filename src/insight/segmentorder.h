#pragma once

#include "insightrules.h"
#include "timeline.h"

// Gives each segment the content's field order that idet's calls on its frames show, and splits
// a combed segment (interlaced, telecined, irregular) where that order changes inside it: a
// bottom-first insert in a top-first programme is combed video all along, and only the order
// tells the two apart. Each boundary lies where the calls change sides. Progressive segments are
// progressive; without idet's calls every order stays unknown.
// passesOrder: the order the passes took every frame's fields in, where one is known. An insert
// of the other order between combed segments had its fields paired inside their frames, as
// progressive ones are: a progressive segment there that idet calls the other order throughout
// is combed.
void orderSegments(Timeline &timeline, const IdetFrames &idet,
    FieldOrder passesOrder = FieldOrder::Unknown,
    const insightrules::FieldOrderThresholds &thresholds = {});

// Where the order changes from one combed segment to the next that names one
QList<FieldOrderChange> fieldOrderChangesOf(const Timeline &timeline);

// A time as HH:MM:SS, to the nearest second, as an answer names where the order changes
QString clockTimecode(double seconds);
