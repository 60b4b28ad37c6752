#pragma once

// Interlaced fields that each carry noise of their own, as an analog capture's do

#include "timeline.h"

// Whether a window's figures are those of noisy interlaced fields that the filter's pairing
// misreads: idet's multi-frame call names most frames interlaced and finds no field repeated,
// the filter marks breaks between fields (which progressive frames, clean or noisy, do not
// show) and no 3:2 steps at a cadence's rate. The noise lets the filter pair fields at random,
// so that its label (irregular, a pattern read off scattered 3s, a weak progressive pairing or
// none) tells nothing of the scan.
bool showsNoisyInterlace(const WindowFigures &figures, const LabelThresholds &thresholds);

// In a source where at least a share of the windows (insightrules::noisyFields.sourceShare) show
// such fields, if with fewer breaks (a smooth picture gives the filter less to mark), the noise
// is the source's: its windows and short windows with that witness are interlaced
void relabelNoisySource(
    QList<WindowFigures> &windows, QList<WindowFigures> &fineWindows, const LabelThresholds &t);
