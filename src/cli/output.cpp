#include "output.h"

using namespace Qt::StringLiterals;

const std::vector<OutputFormat> &outputFormats()
{
    static const std::vector<OutputFormat> formats {
        {QString(), QString(), makeVerdictLines},
        {u"log"_s, u"Print the whole log the window would show."_s, makeLogOutput},
        {u"json"_s,
            u"Print one JSON array: verdict, step, family, statistics and figures per source."_s,
            makeJsonOutput},
    };
    return formats;
}
