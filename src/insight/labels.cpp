// The names of the timeline's types and pulldowns, and the labels that a window's figures give:
// the passes', idet's and both together

#include "insightrules.h"
#include "noisyfields.h"
#include "timeline.h"

using namespace Qt::StringLiterals;

QString scanTypeName(ScanType type)
{
    switch (type) {
    case ScanType::Progressive:
        return u"progressive"_s;
    case ScanType::Interlaced:
        return u"interlaced"_s;
    case ScanType::Telecine:
        return u"telecine"_s;
    case ScanType::Irregular:
        return u"irregular"_s;
    case ScanType::NoMotion:
        return u"no-motion"_s;
    case ScanType::Undetermined:
        break;
    }
    return u"undetermined"_s;
}

bool isCombed(ScanType type)
{
    return type == ScanType::Interlaced || type == ScanType::Telecine
        || type == ScanType::Irregular;
}

std::optional<ScanType> scanTypeNamed(QStringView name)
{
    for (const ScanType type : {ScanType::Progressive, ScanType::Interlaced, ScanType::Telecine,
             ScanType::Irregular, ScanType::NoMotion, ScanType::Undetermined}) {
        if (scanTypeName(type) == name)
            return type;
    }
    return std::nullopt;
}

ScanType labelOf(const WindowFigures &f, const LabelThresholds &t)
{
    if (f.firstPassEntries == 0 || f.secondPassEntries == 0)
        return ScanType::Undetermined;
    if (f.motion < t.minMotion)
        return ScanType::NoMotion;
    // A whole frame repeated (2:2:2:4) leaves progressive frames: its pattern is named, but
    // nothing combed is there to match
    if (f.telecineShare >= t.telecineShare || f.pulldown == Pulldown::ThreeTwo
        || f.pulldown == Pulldown::TwoThreeThreeTwo || f.pulldown == Pulldown::TwentyFourInFifty)
        return ScanType::Telecine;
    if (f.telecineShare >= t.irregularShare && f.breakShare >= t.irregularBreaks) {
        const double lower = qMin(f.earlyTelecineShare, f.lateTelecineShare);
        const double higher = qMax(f.earlyTelecineShare, f.lateTelecineShare);
        if (higher >= t.telecineShare && lower < t.irregularShare)
            return ScanType::Undetermined;
        return ScanType::Irregular;
    }
    if (f.within >= t.progressiveWithin && f.across <= t.acrossRatio * f.within)
        return ScanType::Progressive;
    if ((f.within < t.interlacedSilence && f.across < t.interlacedSilence)
        || f.across > t.acrossRatio * f.within)
        return ScanType::Interlaced;
    return ScanType::Undetermined;
}

std::optional<ScanType> idetLabelOf(const WindowFigures &f, const LabelThresholds &t)
{
    // A window that idet saw less than half of has no call of its
    if (f.idetFrames * 2 < f.endFrame - f.firstFrame || f.idetFrames == 0)
        return std::nullopt;
    if (f.idetRepeated >= t.idetRuleRepeated)
        return ScanType::Telecine;
    if (f.idetInterlaced >= t.idetRuleMajority)
        return ScanType::Interlaced;
    if (f.idetProgressive >= t.idetRuleMajority)
        return ScanType::Progressive;
    return ScanType::Undetermined;
}

ScanType fusedLabelOf(const WindowFigures &f, const LabelThresholds &t, bool pairingMisled)
{
    ScanType pass = f.passLabel;
    // Fields that a misleading header let the filter pair show nothing of the scan
    if (pairingMisled && pass == ScanType::Progressive)
        pass = ScanType::Undetermined;
    if (!idetLabelOf(f, t))
        return pass;
    // Fields with noise of their own: the filter pairs them at random, idet still tells them
    if (showsNoisyInterlace(f, t))
        return ScanType::Interlaced;
    // Drawings held over film frames: the filter sees them still, idet the pulldown's repeats
    if (pass == ScanType::NoMotion && f.idetRepeated >= insightrules::heldDrawings.repeated
        && f.idetInterlaced + f.idetProgressive >= insightrules::heldDrawings.told)
        return ScanType::Telecine;
    // Fields of one frame that idet finds combed come from two moments: motion, where the
    // filter saw too little (slight motion over a large picture) to pair fields
    if (pass == ScanType::NoMotion && f.idetSureInterlaced >= t.idetSure)
        return f.idetRepeated >= t.idetRepeated ? ScanType::Telecine : ScanType::Interlaced;
    // idet calls still frames as it calls moving ones; the filter finds the cadence of any
    // pulldown, whatever the picture
    if (pass == ScanType::NoMotion || pass == ScanType::Telecine)
        return pass;
    // Only pulldown repeats fields this often; the filter misses it where the header calls
    // the video progressive and where smooth pictures give it nothing to pair
    if (f.idetRepeated >= t.idetRepeated)
        return ScanType::Telecine;
    const bool idetInterlaced = f.idetSureInterlaced >= t.idetSure;
    const bool idetProgressive = f.idetSureProgressive >= t.idetSure;
    // Fields that a misleading header let the filter pair are left to idet, above
    const bool idetUntold
        = f.idetInterlaced <= t.oneMomentTold && f.idetProgressive <= t.oneMomentTold;
    if (!pairingMisled && idetUntold && f.breakShare <= t.oneMomentBreaks
        && f.across <= t.oneMomentAcross
        && (pass == ScanType::Undetermined || pass == ScanType::Interlaced))
        return ScanType::Progressive;
    switch (pass) {
    case ScanType::Progressive:
        // Sharp still edges look combed to idet; weakly paired fields are what a header that
        // lies about the order lets the filter pair
        return idetInterlaced && f.within < t.strongWithin ? ScanType::Interlaced
                                                           : ScanType::Progressive;
    case ScanType::Interlaced: {
        // Smooth pictures fool the filter's pairing, not idet's comparison of the lines
        if (idetProgressive)
            return ScanType::Progressive;
        // Nothing paired at all is as much fine detail as interlacing: idet must agree, if
        // only by its multi-frame call (noise leaves its single-frame calls undetermined)
        const bool silent = f.within < t.interlacedSilence && f.across < t.interlacedSilence;
        return silent && f.idetInterlaced < t.idetSure ? ScanType::Undetermined
                                                       : ScanType::Interlaced;
    }
    case ScanType::Undetermined:
        return idetInterlaced ? ScanType::Interlaced
            : idetProgressive ? ScanType::Progressive
                              : ScanType::Undetermined;
    case ScanType::Irregular:
    case ScanType::Telecine:
    case ScanType::NoMotion:
        break;
    }
    return pass;
}

QString pulldownName(Pulldown pulldown)
{
    switch (pulldown) {
    case Pulldown::ThreeTwo:
        return u"3:2"_s;
    case Pulldown::TwoThreeThreeTwo:
        return u"2:3:3:2"_s;
    case Pulldown::TwoTwoTwoFour:
        return u"2:2:2:4"_s;
    case Pulldown::TwentyFourInFifty:
        return u"2:2:2:2:2:2:2:2:2:2:2:3"_s;
    case Pulldown::TwoTwo:
        return u"2:2"_s;
    case Pulldown::None:
        break;
    }
    return QString();
}
