#pragma once

#include <QString>

#include <memory>
#include <vector>

class QTextStream;
struct CliOptions;
struct FixOutcome;
struct SourceResult;

// One way of writing the results of a run. Each source's result comes when its turn comes, in
// the order of the sources; the probes of all sources come first when durations are probed.
class ResultOutput
{
public:
    // err takes what is said of a source beside its result (the default output's errors)
    ResultOutput(QTextStream &out, QTextStream &err)
        : m_out(out)
        , m_err(err)
    { }
    virtual ~ResultOutput() = default;

    virtual void runStarted(double percent) { Q_UNUSED(percent) }
    virtual void probeReady(const SourceResult &result) { Q_UNUSED(result) }
    virtual void sourceReady(const SourceResult &result) = 0;
    // With --fix: the source's result and what became of its fix; formats that show no fix
    // write the result alone
    virtual void sourceFixed(const SourceResult &result, const FixOutcome &fix)
    {
        Q_UNUSED(fix)
        sourceReady(result);
    }
    virtual void runEnded() { }

protected:
    QTextStream &m_out;
    QTextStream &m_err;
};

struct OutputFormat
{
    QString option; // the option that chooses it; empty for the default
    QString description; // for --help
    std::unique_ptr<ResultOutput> (*make)(
        QTextStream &out, QTextStream &err, const CliOptions &options);
};

// Every output format, the default first.
const std::vector<OutputFormat> &outputFormats();

std::unique_ptr<ResultOutput> makeVerdictLines(
    QTextStream &out, QTextStream &err, const CliOptions &options);
std::unique_ptr<ResultOutput> makeLogOutput(
    QTextStream &out, QTextStream &err, const CliOptions &options);
std::unique_ptr<ResultOutput> makeJsonOutput(
    QTextStream &out, QTextStream &err, const CliOptions &options);
std::unique_ptr<ResultOutput> makeJsonLinesOutput(
    QTextStream &out, QTextStream &err, const CliOptions &options);
std::unique_ptr<ResultOutput> makeCsvOutput(
    QTextStream &out, QTextStream &err, const CliOptions &options);
std::unique_ptr<ResultOutput> makeExplanation(
    QTextStream &out, QTextStream &err, const CliOptions &options);
