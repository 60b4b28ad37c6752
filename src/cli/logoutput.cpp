#include "output.h"

#include "run/runlog.h"
#include "run/sourceanalysis.h"

#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

// The log the window would show for the same run, line for line
class LogOutput : public ResultOutput
{
public:
    using ResultOutput::ResultOutput;

    void runStarted(double percent) override { write({RunLog::goingToAnalyse(percent)}); }
    void probeReady(const SourceResult &result) override { write(result.probeLog); }
    void sourceReady(const SourceResult &result) override { write(result.passLog); }

private:
    // Each entry as the window's log view shows it: CR LF and a lone CR end a line there as
    // "\n" does
    void write(const QStringList &entries)
    {
        for (QString entry : entries) {
            entry.replace(u"\r\n"_s, u"\n"_s);
            entry.replace(u'\r', u'\n');
            m_out << entry << '\n';
        }
        m_out << Qt::flush;
    }
};

} // namespace

std::unique_ptr<ResultOutput> makeLogOutput(QTextStream &out, QTextStream &err, const CliOptions &)
{
    return std::make_unique<LogOutput>(out, err);
}
