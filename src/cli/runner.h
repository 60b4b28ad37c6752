#pragma once

#include "run/batchanalysis.h"
#include "run/interruptwatch.h"

#include <QObject>

#include <memory>

class FixProgressLine;
class FixQueue;
class ProgressLine;
class TimelinePlotter;
class QTextStream;
class ResultOutput;
struct CliOptions;

enum ExitCode
{
    AllVerdicts = 0,
    SomethingNotAnalysed = 1, // a source without verdict, a folder without files, no source
    UsageError = 2, // and no player found
    OutputFailed = 3, // the results could not be written, or a picture of --plot
    FixNotVerified = 4, // with --fix: a copy not verified, refused or failed
};

// A run of the tool: the batch over the gathered sources, each result written in the chosen
// format as its turn comes, the progress line, and the end: when every source is done, when the
// results cannot be written, or when a signal asks the tool to end.
class CliRunner : public QObject
{
public:
    CliRunner(const CliOptions &options, const QStringList &sources, const Player &player,
        QTextStream &out, QTextStream &err);
    ~CliRunner() override;

    // Runs the event loop until the run has ended; gives the exit code. allGathered: whether
    // every folder given held files
    int exec(bool allGathered);

private:
    // Ends the run at once when standard output cannot take the results (a full disk)
    void checkOutput();
    // Draws the source's timeline for --plot and says where it went; gives the result with it
    SourceResult withPicture(const SourceResult &result);
    // Writes the results out and ends the event loop, once the batch and its fixes are done
    void endWhenDone();

    QTextStream &m_out;
    QTextStream &m_err;
    double m_percent;
    BatchAnalysis m_batch;
    std::unique_ptr<ResultOutput> m_output;
    std::unique_ptr<ProgressLine> m_progress;
    std::unique_ptr<TimelinePlotter> m_plotter; // with --plot only
    std::unique_ptr<FixQueue> m_fixes; // with --fix only
    std::unique_ptr<FixProgressLine> m_fixProgress;
    InterruptWatch m_interrupts;
    int m_sourcesHandedOn = 0; // in the order of the sources
    bool m_allVerdicts = true;
    bool m_ended = false;
    bool m_picturesFailed = false;
    bool m_batchFinished = false;
    bool m_allFixesClean = true;
};
