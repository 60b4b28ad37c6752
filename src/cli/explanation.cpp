#include "output.h"
#include "report/explaintext.h"

#include "fix/fixjob.h"
#include "run/shellcommand.h"
#include "run/sourceanalysis.h"
#include "terminaltext.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

// For people: per source its verdict, then its timeline as a table of segments with timecodes,
// its field order, the warnings and the suggested command
class Explanation : public ResultOutput
{
public:
    using ResultOutput::ResultOutput;

    void sourceReady(const SourceResult &result) override { write(result, nullptr); }

    // The fix's section after the rest
    void sourceFixed(const SourceResult &result, const FixOutcome &fix) override
    {
        write(result, &fix);
    }

private:
    void write(const SourceResult &result, const FixOutcome *fix)
    {
        if (m_sources++ > 0)
            m_out << '\n';
        const QString source = escapedForTerminal(result.source);
        if (result.insight) {
            m_out << explainText(source, result.classification->decision.verdict, *result.insight,
                suggestedCommand(result.source, result.insight->suggestion));
        } else if (result.hasVerdict()) {
            m_out << source << "\n  " << tr("verdict:") << ' '
                  << result.classification->decision.verdict << '\n';
        } else {
            m_out << source << "\n  " << tr("error:") << ' ' << escapedForTerminal(result.error)
                  << '\n';
        }
        // A line at a time: a name may hold what drives the terminal, never a line end
        if (fix) {
            for (const QString &line : fixExplainText(*fix).split(u'\n', Qt::SkipEmptyParts))
                m_out << escapedForTerminal(line) << '\n';
        }
        m_out << Qt::flush;
    }

    static QString tr(const char *text) { return QCoreApplication::translate("Vantrel", text); }

    int m_sources = 0;
};

} // namespace

std::unique_ptr<ResultOutput> makeExplanation(
    QTextStream &out, QTextStream &err, const CliOptions &)
{
    return std::make_unique<Explanation>(out, err);
}
