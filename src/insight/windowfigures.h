#pragma once

#include "timeline.h"
#include "windowtotals.h"

// The figures and labels of the window of frames [firstFrame, endFrame), from the running totals
WindowFigures windowFiguresOf(const PassTotals &first, const PassTotals &second,
    const IdetTotals &idet, int firstFrame, int endFrame, const LabelThresholds &thresholds,
    bool pairingMisled = false);
