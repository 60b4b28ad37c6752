#include "output.h"

#include "run/sourceanalysis.h"
#include "terminaltext.h"

#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

// A line per source: its path and its answer with the verdict beside it, or why it has none; a
// name is escaped so that it can neither split its line nor drive the terminal
class VerdictLines : public ResultOutput
{
public:
    using ResultOutput::ResultOutput;

    void sourceReady(const SourceResult &result) override
    {
        // An empty argument is shown as the shell writes it
        m_out << (result.source.isEmpty() ? u"\"\""_s : escapedForTerminal(result.source));
        if (result.hasVerdict() && result.insight) {
            m_out << u": "_s << result.insight->answer.text() << u" (verdict: "_s
                  << result.classification->decision.verdict;
            // A share asked to be spread says whether it was, and over how many ranges
            if (result.spreadRanges > 0)
                m_out << u"; "_s << result.spreadRanges << u" ranges across the source"_s;
            else if (!result.spreadNotes.isEmpty())
                m_out << u"; the share from the start"_s;
            m_out << u')';
        } else if (result.hasVerdict()) {
            m_out << u": "_s << result.classification->decision.verdict;
        } else {
            m_out << u": error: "_s << escapedForTerminal(result.error);
        }
        m_out << partNote(result) << '\n' << Qt::flush;
    }

private:
    // An answer on a part of the source says so: " (first 2:00 of 20:00)"
    static QString partNote(const SourceResult &result)
    {
        if (!result.insight || result.insight->share.isWhole())
            return QString();
        return u" ("_s + partText(result.insight->share) + u')';
    }
};

} // namespace

std::unique_ptr<ResultOutput> makeVerdictLines(QTextStream &out, const CliOptions &)
{
    return std::make_unique<VerdictLines>(out);
}
