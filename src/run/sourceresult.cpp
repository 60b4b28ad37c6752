#include "sourceresult.h"

bool SourceResult::verdictDiffers() const
{
    if (!classification || !insight)
        return false;
    const Family verdict = classification->decision.family;
    // The answer's family is a summary's word: "mixed", or a scan type's name
    if (insight->answer.family == u"mixed")
        return verdict != Family::Mixed;
    const std::optional<ScanType> type = scanTypeNamed(insight->answer.family);
    if (!type)
        return false;
    switch (*type) {
    case ScanType::Progressive:
        return verdict != Family::Progressive;
    case ScanType::Interlaced:
        return verdict != Family::Interlaced;
    case ScanType::Telecine:
        return verdict != Family::Telecine;
    case ScanType::Irregular: // a broken cadence, which no verdict names
        return true;
    case ScanType::NoMotion:
    case ScanType::Undetermined:
        return false;
    }
    return false;
}
