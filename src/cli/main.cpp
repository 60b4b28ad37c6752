// vantrel-cli: the window's analysis for the command line, over files and folders.

#include "options.h"
#include "run/playerwatchdog.h"
#include "run/sourcepaths.h"
#include "runner.h"
#include "terminaltext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#ifdef Q_OS_WIN
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

using namespace Qt::StringLiterals;

namespace {

int usageError(QTextStream &err, const QString &message)
{
    err << QCoreApplication::applicationName() << ": " << message << "\n"
        << "Try '" << QCoreApplication::applicationName() << " --help'.\n";
    return UsageError;
}

#ifdef Q_OS_WIN
// The arguments from the wide command line: argv holds the ANSI code page's bytes, which cannot
// name every file
QStringList carriedArguments(int, char *[])
{
    int count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    QStringList arguments;
    for (int i = 0; i < count; ++i)
        arguments.append(QString::fromWCharArray(wide[i]));
    LocalFree(wide);
    return arguments;
}
#else
// The arguments as the file system's bytes give them: a name that is no UTF-8 would come
// decoded into replacement characters, which name no file
QStringList carriedArguments(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(carriedPath(QByteArray(argv[i])));
    return arguments;
}
#endif

// Gathers the sources as drops on the window's list are gathered, and says which folder gave
// none; gives whether every folder gave some
bool gatherSources(const QStringList &paths, SourcePaths &sources, QTextStream &err)
{
    bool everyFolderGaveFiles = true;
    for (const QString &path : paths) {
        if (!QFileInfo(path).isDir()) {
            sources.addFile(path);
            continue;
        }
        bool found = false;
        bool readable = false;
        sources.addFolder(path, &found, &readable);
        if (!found) {
            err << QCoreApplication::applicationName() << ": " << escapedForTerminal(path)
                << (readable ? ": no files in this folder\n" : ": the folder cannot be read\n");
            everyFolderGaveFiles = false;
        }
    }
    return everyFolderGaveFiles;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(u"vantrel-cli"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(VANTREL_VERSION));
#ifdef Q_OS_WIN
    // The same bytes on every system: line ends stay LF in the results and the messages
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    const CommandLine commandLine = parseCommandLine(carriedArguments(argc, argv));
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    if (commandLine.action == CommandLine::Action::UsageError)
        return usageError(err, commandLine.text);
    if (commandLine.action != CommandLine::Action::Analyse) {
        out << commandLine.text << Qt::flush;
        return out.status() == QTextStream::Ok ? AllVerdicts : OutputFailed;
    }
    const CliOptions &options = commandLine.options;
    // What a killed run left behind goes before this run makes its own
    sweepStaleLinkFolders();
    const Player player = findPlayer();
    if (!player.isFound()) {
        err << QCoreApplication::applicationName() << ": no player found: MPlayer is needed ("
            << playerLookupPlaces() << ")\n";
        return UsageError;
    }
    SourcePaths sources;
    const bool allGathered = gatherSources(options.paths, sources, err);
    if (sources.paths().isEmpty()) {
        err << QCoreApplication::applicationName() << ": no sources to analyse\n";
        return SomethingNotAnalysed;
    }

    if (!options.plotFolder.isEmpty() && !QDir().mkpath(options.plotFolder)) {
        err << QCoreApplication::applicationName()
            << ": the folder for the pictures cannot be made: "
            << escapedForTerminal(options.plotFolder) << "\n";
        return OutputFailed;
    }

    if (!options.fixFolder.isEmpty() && !QDir().mkpath(options.fixFolder)) {
        err << QCoreApplication::applicationName()
            << ": the folder for the progressive copies cannot be made: "
            << escapedForTerminal(options.fixFolder) << "\n";
        return OutputFailed;
    }

    PlayerWatchdog::setStallTimeout(options.stallTimeout);
    CliRunner run(options, sources.paths(), player, out, err);
    return run.exec(allGathered);
}
