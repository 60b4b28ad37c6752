#pragma once

#include "timeline.h"
#include "windowtotals.h"

// The figures and labels of the window of frames [firstFrame, endFrame), from the running totals.
// passesOrder: the order the passes took every frame's fields in, where one is known; a window
// that idet calls the other order was paired misled, as pairingMisled says of all of them.
WindowFigures windowFiguresOf(const PassTotals &first, const PassTotals &second,
    const IdetTotals &idet, int firstFrame, int endFrame, const LabelThresholds &thresholds,
    bool pairingMisled = false, FieldOrder passesOrder = FieldOrder::Unknown);
