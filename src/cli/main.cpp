// vantrel-cli: the window's analysis for the command line, over files and folders.

#include "interrupts.h"
#include "options.h"
#include "output.h"
#include "progress.h"
#include "run/batchanalysis.h"
#include "run/sourcepaths.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

enum ExitCode
{
    AllVerdicts = 0,
    SomeWithoutVerdict = 1,
    UsageError = 2,
};

int usageError(QTextStream &err, const QString &message)
{
    err << QCoreApplication::applicationName() << ": " << message << "\n"
        << "Try '" << QCoreApplication::applicationName() << " --help'.\n";
    return UsageError;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(u"vantrel-cli"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(VANTREL_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);

    const CommandLine commandLine = parseCommandLine(QCoreApplication::arguments());
    if (commandLine.action == CommandLine::Action::UsageError)
        return usageError(err, commandLine.text);
    if (commandLine.action != CommandLine::Action::Analyse) {
        out << commandLine.text;
        return AllVerdicts;
    }
    const CliOptions &options = commandLine.options;
    const Player player = findPlayer();
    if (!player.isFound()) {
        err << application.applicationName()
            << ": no player found: MPlayer is needed (mplayer2 or mplayer, beside this program "
               "or on PATH)\n";
        return UsageError;
    }
    SourcePaths sources;
    for (const QString &path : options.paths)
        sources.add(path);

    BatchAnalysis batch(sources.paths(), options.percent, options.jobs, player);
    const std::unique_ptr<ResultOutput> output = options.format->make(out);
    ProgressLine progress(err, isTerminal(2));
    bool allVerdicts = true;
    QObject::connect(&batch, &BatchAnalysis::probeReady, [&](const SourceResult &result) {
        progress.clear();
        output->probeReady(result);
    });
    QObject::connect(&batch, &BatchAnalysis::sourceReady, [&](const SourceResult &result) {
        progress.clear();
        output->sourceReady(result);
        allVerdicts = allVerdicts && result.hasVerdict();
    });
    QObject::connect(
        &batch, &BatchAnalysis::positionChanged, [&](int index, int pass, const QString &position) {
            progress.show(index, batch.size(), pass, position, batch.source(index));
        });
    QObject::connect(&batch, &BatchAnalysis::finished, &application, [&] {
        progress.clear();
        output->runEnded();
        application.exit(allVerdicts ? AllVerdicts : SomeWithoutVerdict);
    });
    InterruptWatch interrupts;
    QObject::connect(&interrupts, &InterruptWatch::interrupted, &application, [&](int signal) {
        batch.abort();
        progress.clear();
        application.exit(128 + signal);
    });

    output->runStarted(options.percent);
    batch.start();
    return application.exec();
}
