// vantrel-cli: the window's analysis for the command line, over files and folders.

#include "app/sourcepaths.h"
#include "batchanalysis.h"
#include "jsonreport.h"
#include "run/runlog.h"
#include "sourceanalysis.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QTextStream>

#include <cmath>
#include <memory>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

enum ExitCode
{
    AllVerdicts = 0,
    SomeWithoutVerdict = 1,
    UsageError = 2,
};

enum class OutputMode
{
    Verdicts,
    Log,
    Json
};

#ifdef Q_OS_UNIX
int signalPipe[2] = {-1, -1};

void forwardSignal(int signalNumber)
{
    const char byte = char(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// Ctrl-C and a termination request reach the event loop through a pipe, so that the players
// are killed before the program ends
bool catchInterrupts()
{
    if (::pipe(signalPipe) != 0)
        return false;
    ::fcntl(signalPipe[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(signalPipe[1], F_SETFD, FD_CLOEXEC);
    struct sigaction action = {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGINT, &action, nullptr) == 0
        && ::sigaction(SIGTERM, &action, nullptr) == 0;
}

bool isTerminal(int fd)
{
    return ::isatty(fd) == 1;
}
#else
bool isTerminal(int)
{
    return false;
}
#endif

// The lines of a log entry as the window's log view shows them: CR LF and a lone CR end a line
// there as "\n" does.
QString asLogLines(QString entry)
{
    entry.replace(u"\r\n"_s, u"\n"_s);
    entry.replace(u'\r', u'\n');
    return entry + u'\n';
}

QString verdictLine(const SourceAnalysis &source)
{
    if (source.hasVerdict())
        return source.source() + u": "_s + source.classification().decision.verdict + u'\n';
    return source.source() + u": error: "_s + source.error() + u'\n';
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(u"vantrel-cli"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(VANTREL_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Tells for each video whether it is progressive, interlaced, telecined (3:2 pulldown), "
        "mixed or field-blended, from two passes of MPlayer's pullup filter.\n"
        "PATHs are files or folders (walked at all depths); each source is analysed once, in "
        "the order given."_s);
    const QCommandLineOption percentOption(u"percent"_s,
        u"Share of each source to analyse, 0.01 to 100 (two decimals; default 10). Below 100 "
        "the durations are probed first."_s,
        u"P"_s, u"10"_s);
    const QCommandLineOption jobsOption(u"jobs"_s,
        u"Sources analysed at the same time, one player each (default 1)."_s, u"N"_s, u"1"_s);
    const QCommandLineOption logOption(u"log"_s, u"Print the whole log the window would show."_s);
    const QCommandLineOption jsonOption(
        u"json"_s, u"Print one JSON array: verdict, rule, statistics and figures per source."_s);
    parser.addOptions({percentOption, jobsOption, logOption, jsonOption});
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(u"PATH"_s, u"Video files or folders."_s, u"PATH..."_s);

    QTextStream out(stdout);
    QTextStream err(stderr);
    auto usageError = [&](const QString &message) {
        err << application.applicationName() << ": " << message << "\n"
            << "Try '" << application.applicationName() << " --help'.\n";
        return UsageError;
    };

    if (!parser.parse(application.arguments()))
        return usageError(parser.errorText());
    if (parser.isSet(u"help"_s))
        parser.showHelp(AllVerdicts);
    if (parser.isSet(u"version"_s))
        parser.showVersion();

    bool ok = false;
    double percent = parser.value(percentOption).toDouble(&ok);
    // The window's field holds two decimals
    percent = std::round(percent * 100.0) / 100.0;
    if (!ok || !(percent >= 0.01 && percent <= 100.0))
        return usageError(u"--percent must be a number from 0.01 to 100"_s);
    const int jobs = parser.value(jobsOption).toInt(&ok);
    if (!ok || jobs < 1)
        return usageError(u"--jobs must be a whole number of at least 1"_s);
    if (parser.isSet(logOption) && parser.isSet(jsonOption))
        return usageError(u"--log and --json cannot be combined"_s);
    if (parser.positionalArguments().isEmpty())
        return usageError(u"no PATH given"_s);
    const OutputMode mode = parser.isSet(logOption) ? OutputMode::Log
        : parser.isSet(jsonOption)                  ? OutputMode::Json
                                                    : OutputMode::Verdicts;

    const Player player = findPlayer();
    if (!player.isFound()) {
        err << application.applicationName()
            << ": no player found: MPlayer is needed (mplayer2 or mplayer, beside this program "
               "or on PATH)\n";
        return UsageError;
    }

    SourcePaths sources;
    for (const QString &path : parser.positionalArguments())
        sources.add(path);

    BatchAnalysis batch(sources.paths(), percent, jobs, player);
    const bool showProgress = isTerminal(2);
    auto clearProgress = [&] {
        if (showProgress)
            err << "\r\x1b[K" << Qt::flush;
    };

    if (mode == OutputMode::Log)
        out << asLogLines(RunLog::goingToAnalyse(percent)) << Qt::flush;
    QObject::connect(&batch, &BatchAnalysis::probeReady, [&](int index) {
        if (mode != OutputMode::Log)
            return;
        clearProgress();
        for (const QString &entry : batch.at(index).probeLog())
            out << asLogLines(entry);
        out << Qt::flush;
    });
    QObject::connect(&batch, &BatchAnalysis::sourceReady, [&](int index) {
        clearProgress();
        if (mode == OutputMode::Log) {
            for (const QString &entry : batch.at(index).passLog())
                out << asLogLines(entry);
        } else if (mode == OutputMode::Verdicts) {
            out << verdictLine(batch.at(index));
        }
        out << Qt::flush;
    });
    if (showProgress) {
        QObject::connect(&batch, &BatchAnalysis::positionChanged,
            [&](int index, int pass, const QString &position) {
                err << "\r\x1b[K"
                    << "[" << index + 1 << "/" << batch.size() << "] pass " << pass << " at "
                    << position << " s: " << batch.at(index).source() << Qt::flush;
            });
    }
    QObject::connect(&batch, &BatchAnalysis::finished, &application, [&] {
        clearProgress();
        if (mode == OutputMode::Json)
            out << QJsonDocument(jsonReport(batch)).toJson(QJsonDocument::Indented) << Qt::flush;
        bool allVerdicts = true;
        for (int i = 0; i < batch.size(); ++i)
            allVerdicts = allVerdicts && batch.at(i).hasVerdict();
        application.exit(allVerdicts ? AllVerdicts : SomeWithoutVerdict);
    });

    std::unique_ptr<QSocketNotifier> interrupts;
#ifdef Q_OS_UNIX
    if (catchInterrupts()) {
        interrupts = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
        QObject::connect(interrupts.get(), &QSocketNotifier::activated, &application, [&] {
            char signalNumber = 0;
            if (::read(signalPipe[0], &signalNumber, 1) != 1)
                return;
            batch.abort();
            clearProgress();
            application.exit(128 + signalNumber);
        });
    }
#endif

    batch.start();
    return application.exec();
}
