#include "output.h"

#include "fix/fixjob.h"
#include "report/answertext.h"
#include "run/sourceanalysis.h"
#include "terminaltext.h"

#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

// A line per source: its path and its answer, marked where the verdict names another family,
// or why it has none, which goes to standard error; a name is escaped so that it can neither
// split its line nor drive the terminal
class VerdictLines : public ResultOutput
{
public:
    using ResultOutput::ResultOutput;

    void sourceReady(const SourceResult &result) override { write(result, QString()); }

    // "fixed: PATH (verified)" after the answer, or why there is no copy
    void sourceFixed(const SourceResult &result, const FixOutcome &fix) override
    {
        const QString line = fixLineText(fix);
        write(result, line.isEmpty() ? line : u"; "_s + escapedForTerminal(line));
    }

private:
    void write(const SourceResult &result, const QString &fixText)
    {
        QTextStream &stream = result.hasVerdict() ? m_out : m_err;
        // An empty argument is shown as the shell writes it
        stream << (result.source.isEmpty() ? u"\"\""_s : escapedForTerminal(result.source));
        if (result.hasVerdict() && result.insight) {
            m_out << u": "_s << answerText(result.insight->answer) << partNote(result);
            // The verdict only where it names another family: --explain says why
            if (result.verdictDiffers())
                m_out << u" [verdict differs: "_s << result.classification->decision.verdict
                      << u']';
            m_out << fixText;
        } else if (result.hasVerdict()) {
            m_out << u": "_s << result.classification->decision.verdict;
        } else {
            m_err << u": error: "_s << escapedForTerminal(result.error);
        }
        stream << '\n' << Qt::flush;
    }

    // An answer on a part of the source says so, "(first 2:00 of 20:00)", and a share spread
    // across it, "(2:00 of 20:00 in 10 ranges)"
    static QString partNote(const SourceResult &result)
    {
        if (!result.insight || result.insight->share.isWhole())
            return QString();
        return u" ("_s + partText(result.insight->share) + u')';
    }
};

} // namespace

std::unique_ptr<ResultOutput> makeVerdictLines(
    QTextStream &out, QTextStream &err, const CliOptions &)
{
    return std::make_unique<VerdictLines>(out, err);
}
