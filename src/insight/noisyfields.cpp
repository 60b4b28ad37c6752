// Noisy interlaced fields, which the filter's pairing misreads and idet's multi-frame call does
// not

#include "noisyfields.h"

#include "insightrules.h"

#include <algorithm>

namespace {

// idet's witness of noisy fields, and the filter's breaks at least minBreaks, whatever the
// passes' label
bool hasNoisyFigures(const WindowFigures &f, const LabelThresholds &t, double minBreaks)
{
    const insightrules::NoisyFieldThresholds &noisy = insightrules::noisyFields;
    if (f.idetFrames == 0 || f.idetFrames * 2 < f.endFrame - f.firstFrame)
        return false;
    if (f.idetInterlaced < noisy.multiInterlaced || f.idetRepeated > noisy.maxRepeated
        || f.breakShare < minBreaks)
        return false;
    // A cadence the filter finds at its full rate, even in half the window only (a boundary of
    // it), or one repeated field in twelve frames (24p in 50i, combed half the time), is
    // pulldown whatever the noise
    return qMax(f.earlyTelecineShare, f.lateTelecineShare) < t.telecineShare
        && f.telecineShare < t.telecineShare && f.pulldown != Pulldown::TwentyFourInFifty;
}

// Whether the passes' label is one that noise can give: of a cadence read off scattered 3s, a
// weak pairing, or none
bool noiseCanGive(const WindowFigures &f, const LabelThresholds &t)
{
    switch (f.passLabel) {
    case ScanType::Irregular:
    case ScanType::Telecine:
    case ScanType::Undetermined:
        return true;
    case ScanType::Progressive:
        // Fields paired beyond doubt are progressive frames' own
        return f.within < t.strongWithin;
    case ScanType::Interlaced:
    case ScanType::NoMotion:
        break;
    }
    return false;
}

} // namespace

bool showsNoisyInterlace(const WindowFigures &f, const LabelThresholds &t)
{
    return hasNoisyFigures(f, t, insightrules::noisyFields.minBreaks) && noiseCanGive(f, t);
}

void relabelNoisySource(
    QList<WindowFigures> &windows, QList<WindowFigures> &fineWindows, const LabelThresholds &t)
{
    const insightrules::NoisyFieldThresholds &noisy = insightrules::noisyFields;
    const auto noisyWindows = std::count_if(windows.cbegin(), windows.cend(),
        [&t, &noisy](const WindowFigures &w) { return hasNoisyFigures(w, t, noisy.sourceBreaks); });
    if (windows.isEmpty() || double(noisyWindows) < noisy.sourceShare * double(windows.size()))
        return;
    for (QList<WindowFigures> *list : {&windows, &fineWindows}) {
        for (WindowFigures &w : *list) {
            if (w.label != ScanType::Interlaced && hasNoisyFigures(w, t, noisy.sourceBreaks)
                && noiseCanGive(w, t))
                w.label = ScanType::Interlaced;
        }
    }
}
