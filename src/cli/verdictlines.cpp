#include "output.h"

#include "run/sourceanalysis.h"

#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

// A line per source: its path and its verdict, or why it has none
class VerdictLines : public ResultOutput
{
public:
    using ResultOutput::ResultOutput;

    void sourceReady(const SourceResult &result) override
    {
        if (result.hasVerdict())
            m_out << result.source << u": "_s << result.classification->decision.verdict;
        else
            m_out << result.source << u": error: "_s << result.error;
        m_out << '\n' << Qt::flush;
    }
};

} // namespace

std::unique_ptr<ResultOutput> makeVerdictLines(QTextStream &out)
{
    return std::make_unique<VerdictLines>(out);
}
