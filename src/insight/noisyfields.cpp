// Noisy interlaced fields, which the filter's pairing misreads and idet's multi-frame call does
// not

#include "noisyfields.h"

#include "insightrules.h"

bool showsNoisyInterlace(const WindowFigures &f, const LabelThresholds &t)
{
    const insightrules::NoisyFieldThresholds &noisy = insightrules::noisyFields;
    if (f.idetFrames == 0 || f.idetFrames * 2 < f.endFrame - f.firstFrame)
        return false;
    if (f.idetInterlaced < noisy.multiInterlaced || f.idetRepeated > noisy.maxRepeated
        || f.breakShare < noisy.minBreaks)
        return false;
    // A cadence the filter finds at its full rate, or one repeated field in twelve frames (24p
    // in 50i, combed half the time), is pulldown whatever the noise
    if (f.telecineShare >= t.telecineShare || f.pulldown == Pulldown::TwentyFourInFifty)
        return false;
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
