/*
 * Ties each output option to its help text and to the function that makes its writer, so that a
 * run picks one entry and calls its make.
 */
#include "output.h"

using namespace Qt::StringLiterals;

const std::vector<OutputFormat> &outputFormats()
{
    // Built once, at the first call, and const from then on: a reference or pointer to an entry
    // stays valid while the program runs.
    static const std::vector<OutputFormat> formats {
        {QString(), QString(), makeVerdictLines},
        {u"log"_s, u"Print the whole log the window would show."_s, makeLogOutput},
        {u"json"_s,
            u"Print one JSON array: verdict, step, family, statistics and figures per source."_s,
            makeJsonOutput},
        {u"jsonl"_s,
            u"Print one JSON object per source, a line each, as soon as the source's turn comes."_s,
            makeJsonLinesOutput},
        {u"csv"_s,
            u"Print a CSV table: path, answer, family, verdict, step, field order, summary and "
            "error, a row per source."_s,
            makeCsvOutput},
        {u"explain"_s,
            u"Explain each source for people: its verdict, its timeline as segments with "
            "timecodes, its field order, warnings and the suggested FFmpeg command."_s,
            makeExplanation},
    };
    return formats;
}
