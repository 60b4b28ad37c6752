#include "sourceresult.h"

bool SourceResult::verdictDiffers() const
{
    if (!classification || !insight || !namesTheVideo(insight->answer.family))
        return false;
    // A family that no verdict names, such as a broken cadence, differs from every verdict
    return verdictFamilyOf(insight->answer.family) != classification->decision.family;
}
