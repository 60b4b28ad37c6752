#include "options.h"
#include "output.h"
#include "report/sourcecsv.h"

#include <QTextStream>

namespace {

// The headings, then a row per source as soon as its turn comes
class CsvOutput : public ResultOutput
{
public:
    using ResultOutput::ResultOutput;

    void runStarted(double) override { m_out << csvHeadings() << Qt::flush; }
    void sourceReady(const SourceResult &result) override { m_out << csvRow(result) << Qt::flush; }
};

} // namespace

std::unique_ptr<ResultOutput> makeCsvOutput(QTextStream &out, QTextStream &err, const CliOptions &)
{
    return std::make_unique<CsvOutput>(out, err);
}
