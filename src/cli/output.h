#pragma once

#include <QString>

#include <memory>
#include <vector>

class QTextStream;
struct CliOptions;
struct SourceResult;

// One way of writing the results of a run. Each source's result comes when its turn comes, in
// the order of the sources; the probes of all sources come first when durations are probed.
class ResultOutput
{
public:
    explicit ResultOutput(QTextStream &out)
        : m_out(out)
    { }
    virtual ~ResultOutput() = default;

    virtual void runStarted(double percent) { Q_UNUSED(percent) }
    virtual void probeReady(const SourceResult &result) { Q_UNUSED(result) }
    virtual void sourceReady(const SourceResult &result) = 0;
    virtual void runEnded() { }

protected:
    QTextStream &m_out;
};

struct OutputFormat
{
    QString option; // the option that chooses it; empty for the default
    QString description; // for --help
    std::unique_ptr<ResultOutput> (*make)(QTextStream &out, const CliOptions &options);
};

// Every output format, the default first.
const std::vector<OutputFormat> &outputFormats();

std::unique_ptr<ResultOutput> makeVerdictLines(QTextStream &out, const CliOptions &options);
std::unique_ptr<ResultOutput> makeLogOutput(QTextStream &out, const CliOptions &options);
std::unique_ptr<ResultOutput> makeJsonOutput(QTextStream &out, const CliOptions &options);
std::unique_ptr<ResultOutput> makeJsonLinesOutput(QTextStream &out, const CliOptions &options);
std::unique_ptr<ResultOutput> makeCsvOutput(QTextStream &out, const CliOptions &options);
std::unique_ptr<ResultOutput> makeExplanation(QTextStream &out, const CliOptions &options);
