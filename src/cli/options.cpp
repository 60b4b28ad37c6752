/*
 * Turns the argument list into a CommandLine that says what to do next. The options are declared
 * and parsed first, then help and version are answered, and only after that are the values checked
 * one at a time, ending at the first that is wrong. Nothing here prints or exits; the caller acts
 * on the action and the text.
 */
#include "options.h"

#include "output.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The first argument that starts with a dash but names no option, as QCommandLineParser reads
// them: a long option's name up to its "=", each letter of a short one, the value that an option
// takes in the argument after it; none after "--"
QString unknownOptionIn(const QStringList &arguments, const QList<QCommandLineOption> &options)
{
    // The pointer given back points into the caller's list, so it holds only as long as that list
    // does.
    const auto optionNamed = [&options](const QString &name) -> const QCommandLineOption * {
        for (const QCommandLineOption &option : options) {
            if (option.names().contains(name))
                return &option;
        }
        return nullptr;
    };
    // Starts at 1 because the program's name comes first.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == u"--")
            break;
        // A lone dash counts as a path, not as an option.
        if (!argument.startsWith(u'-') || argument == u"-")
            continue;
        if (argument.startsWith(u"--")) {
            // "--percent=5" is looked up as "percent".
            const QString name = argument.sliced(2).section(u'=', 0, 0);
            const QCommandLineOption *option = optionNamed(name);
            if (!option)
                return argument;
            // With "--percent 5" the value is the next argument and is stepped over, or a value
            // that starts with a dash would be reported as an unknown option.
            if (!option->valueName().isEmpty() && !argument.contains(u'='))
                ++i;
            continue;
        }
        // One unknown letter is enough to give back the whole argument, so the message names what
        // the user typed.
        for (const QChar letter : argument.sliced(1)) {
            if (!optionNamed(QString(letter)))
                return argument;
        }
    }
    return QString();
}

} // namespace

CommandLine parseCommandLine(const QStringList &arguments)
{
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
        u"Sources analysed at the same time, each with its two players and FFmpeg beside them "
        "(default 1)."_s,
        u"N"_s, u"1"_s);
    const QCommandLineOption piecesOption(u"pieces"_s,
        u"Play each pass of a long source as up to N pieces at once, started on keyframes and "
        "joined by frame, or as many as the processors allow (auto); default 1, whole. A pass "
        "whose pieces do not join is played whole."_s,
        u"N|auto"_s, u"1"_s);
    const QCommandLineOption spreadOption(u"spread"_s,
        u"Take the share of each source (--percent) as N ranges of equal length spread evenly "
        "across it, each at least 5 s long (default 10; 1: the share from its start); the JSON "
        "and --explain outputs say which ranges were analysed. Needs a share that is cut short, "
        "ffprobe, and a container the player can start on a keyframe (MPEG-PS, TS by byte; MP4, "
        "MOV, Matroska by time)."_s,
        u"N"_s);
    const QCommandLineOption stallOption(u"stall-timeout"_s,
        u"Give up on a player that writes nothing for this long; the source gets no verdict "
        "(default 60; 0: never)."_s,
        u"SECONDS"_s, u"60"_s);
    parser.addOptions({percentOption, jobsOption, piecesOption, spreadOption, stallOption});
    // Holds pointers to the entries of outputFormats() themselves, so the chosen one can go
    // straight into options.format.
    std::vector<const OutputFormat *> chosenBy; // the format each further option chooses
    for (const OutputFormat &format : outputFormats()) {
        if (!format.option.isEmpty()) {
            parser.addOption(QCommandLineOption(format.option, format.description));
            chosenBy.push_back(&format);
        }
    }
    // Qt's own help option would offer --help-all, for options of Qt that this tool has none of
    // --windows, its first name, read as the operating system in a tool that has a Windows build
    const QCommandLineOption windowsOption({u"window-figures"_s, u"windows"_s},
        u"With --json or --jsonl: give the figures of every window of the timeline too."_s);
    parser.addOption(windowsOption);
    const QCommandLineOption plotOption(u"plot"_s,
        u"Draw each source's timeline as an SVG picture into DIR (made if missing), named after "
        "the source; where each went is said on standard error. Goes with any output."_s,
        u"DIR"_s);
    parser.addOption(plotOption);
    const QCommandLineOption fixOption(u"fix"_s,
        u"Write a progressive copy of each source that is not progressive into DIR (made if "
        "missing) as NAME.progressive.mkv, through its answer's chain over the whole source, "
        "audio, subtitles and chapters copied; then analyse the copy whole and say whether it "
        "is verified. Goes with any output."_s,
        u"DIR"_s);
    const QCommandLineOption fixCodecOption(u"fix-codec"_s,
        u"The encoder of the copies: x264 (-crf 16 -preset medium, the default), ffv1 "
        "(lossless) or x265."_s,
        u"CODEC"_s, u"x264"_s);
    const QCommandLineOption fixAnywayOption(u"fix-anyway"_s,
        u"With --fix: copy sources whose answer rests on doubtful evidence too (an order only "
        "one witness names, undetermined stretches, blended fields)."_s);
    const QCommandLineOption overwriteOption(
        u"overwrite"_s, u"With --fix: replace a copy that is there already."_s);
    parser.addOptions({fixOption, fixCodecOption, fixAnywayOption, overwriteOption});
    const QCommandLineOption helpOption(
        {u"h"_s, u"help"_s}, u"Displays help on commandline options."_s);
    parser.addOption(helpOption);
    const QCommandLineOption versionOption = parser.addVersionOption();
    // This only feeds the help text: the parser does not insist on a path, so an empty list is
    // refused further down.
    parser.addPositionalArgument(u"PATH"_s, u"Video files or folders."_s, u"PATH..."_s);

    CommandLine commandLine;
    // Fills the outer commandLine and returns a copy of it, so each check can report and leave in
    // one statement.
    auto usageError = [&commandLine](const QString &message) {
        commandLine.action = CommandLine::Action::UsageError;
        commandLine.text = message;
        return commandLine;
    };
    // parse() only reports failure, where process() would print and end the program by itself.
    if (!parser.parse(arguments)) {
        // Qt takes "-dash.mpg" for the short options d, a, s...: the argument is named whole
        QList<QCommandLineOption> options {percentOption, jobsOption, piecesOption, spreadOption,
            stallOption, windowsOption, plotOption, fixOption, fixCodecOption, fixAnywayOption,
            overwriteOption, helpOption, versionOption};
        // The formats' options take no value, so the name alone is enough for the lookup.
        for (const OutputFormat *format : chosenBy)
            options.append(QCommandLineOption(format->option));
        const QString unknown = unknownOptionIn(arguments, options);
        // Both must agree, since parsing also fails for other reasons: "--jobs" as the last
        // argument is a known option without its value, and then Qt's own text is used.
        if (!parser.unknownOptionNames().isEmpty() && !unknown.isEmpty()) {
            return usageError(u"unknown option '%1' (to analyse a file of that name, write ./%1 "
                              "or put -- before it)"_s.arg(unknown));
        }
        return usageError(parser.errorText());
    }
    // Comes before the values are checked, so "--help --jobs 0" still shows the help. Help also
    // wins over version when both are given.
    if (parser.isSet(helpOption)) {
        commandLine.action = CommandLine::Action::ShowHelp;
        // The options are read before the application object exists, whose arguments would
        // give the program's name: the help names it itself
        commandLine.text = parser.helpText().replace(
            u"<executable_name>"_s, QCoreApplication::applicationName());
        return commandLine;
    }
    if (parser.isSet(versionOption)) {
        commandLine.action = CommandLine::Action::ShowVersion;
        commandLine.text = QCoreApplication::applicationName() + u' '
            + QCoreApplication::applicationVersion() + u'\n';
        return commandLine;
    }

    CliOptions &options = commandLine.options;
    bool ok = false;
    // Rounded before the range is checked: 33.337 becomes 3333.7, then 3334, then 33.34, while
    // 0.004 becomes 0 and is refused. The range is written as a negated condition so that "nan",
    // for which every comparison is false, is refused too.
    options.percent = std::round(parser.value(percentOption).toDouble(&ok) * 100.0) / 100.0;
    if (!ok || !(options.percent >= 0.01 && options.percent <= 100.0))
        return usageError(u"--percent must be a number from 0.01 to 100"_s);
    // toInt clears ok for text that is no whole number and for one too large for an int.
    options.jobs = parser.value(jobsOption).toInt(&ok);
    if (!ok || options.jobs < 1)
        return usageError(u"--jobs must be a whole number of at least 1"_s);
    // 0 stands for auto inside the options, and a typed 0 is refused below, so the two cannot be
    // confused.
    if (parser.value(piecesOption) == u"auto"_s) {
        options.pieces = 0;
    } else {
        options.pieces = parser.value(piecesOption).toInt(&ok);
        if (!ok || options.pieces < 1 || options.pieces > 64)
            return usageError(u"--pieces must be auto or a whole number from 1 to 64"_s);
    }

    // Without --spread the default of CliOptions stays and is not checked against the share, so
    // "--percent 100" alone is accepted. Asking for more than one range of a whole source is an
    // error.
    if (parser.isSet(spreadOption)) {
        options.spread = parser.value(spreadOption).toInt(&ok);
        options.spreadAsked = true;
        if (!ok || options.spread < 1 || options.spread > 100)
            return usageError(u"--spread must be a whole number from 1 to 100"_s);
        if (options.spread > 1 && options.percent >= 100.0)
            return usageError(u"--spread goes with a --percent below 100"_s);
    }

    const double stallSeconds = parser.value(stallOption).toDouble(&ok);
    if (!ok || !(stallSeconds >= 0.0 && stallSeconds <= 86400.0))
        return usageError(u"--stall-timeout must be a number of seconds from 0 to 86400"_s);
    // The timer counts whole milliseconds: a shorter wait would round to 0, which means never
    if (stallSeconds > 0.0 && stallSeconds < 0.001)
        return usageError(u"--stall-timeout below 0.001 s is shorter than the timer's step; 0 "
                          "means never"_s);
    // 1.5 s becomes 1500 ms. The limit of 86400 s keeps the product far inside the range of
    // qint64.
    options.stallTimeout = std::chrono::milliseconds(qRound64(stallSeconds * 1000.0));

    // The first format is the default and also marks that none has been chosen yet. A second
    // chosen format finds the pointer moved and is refused, while the same option given twice
    // passes, as each format is visited once.
    options.format = &outputFormats().front();
    for (const OutputFormat *format : chosenBy) {
        if (!parser.isSet(format->option))
            continue;
        if (options.format != &outputFormats().front())
            return usageError(
                u"--%1 and --%2 cannot be combined"_s.arg(options.format->option, format->option));
        options.format = format;
    }

    options.windows = parser.isSet(windowsOption);
    if (options.windows && options.format->option != u"json"_s
        && options.format->option != u"jsonl"_s)
        return usageError(u"--window-figures goes with --json or --jsonl"_s);

    // An empty folder name means that no pictures are drawn, so an empty value has to be refused
    // here or the option would be silently ignored. The same holds for --fix below.
    if (parser.isSet(plotOption)) {
        options.plotFolder = parser.value(plotOption);
        if (options.plotFolder.isEmpty())
            return usageError(u"--plot needs a folder"_s);
    }

    if (parser.isSet(fixOption)) {
        options.fixFolder = parser.value(fixOption);
        if (options.fixFolder.isEmpty())
            return usageError(u"--fix needs a folder"_s);
    }
    // Checked even without --fix: the option's default gives x264 then, and a wrong name is
    // reported before the missing --fix is.
    const std::optional<FixCodec> codec = fixCodecNamed(parser.value(fixCodecOption));
    if (!codec)
        return usageError(u"--fix-codec must be x264, ffv1 or x265"_s);
    options.fixCodec = *codec;
    options.fixAnyway = parser.isSet(fixAnywayOption);
    options.overwrite = parser.isSet(overwriteOption);
    // isSet is false for a value that comes from the default, so the codec's preset x264 does not
    // demand --fix.
    for (const QCommandLineOption *option : {&fixCodecOption, &fixAnywayOption, &overwriteOption}) {
        if (parser.isSet(*option) && options.fixFolder.isEmpty())
            return usageError(u"--%1 goes with --fix"_s.arg(option->names().constFirst()));
    }

    options.paths = parser.positionalArguments();
    if (options.paths.isEmpty())
        return usageError(u"no PATH given"_s);
    // Set only after every check has passed; until then the action keeps its initial UsageError,
    // so a half-read command line never starts an analysis.
    commandLine.action = CommandLine::Action::Analyse;
    return commandLine;
}
