#pragma once

#include "fix/fixplan.h"

#include <QString>
#include <QStringList>

#include <chrono>

struct OutputFormat;

// What the command line asks for.
struct CliOptions
{
    double percent = 10.0; // of each source, rounded to two decimals as the window's field holds it
    int jobs = 1; // sources analysed at the same time
    int pieces = 1; // pieces each pass of a long source is played in; 0: as the processors allow
    // Ranges the share of each source is spread across it in, where it is cut short; 1: from
    // its start. Ten, unless asked: one range in the middle of each tenth of the source, and
    // ranges of at least 10 s, since a share cut short is over 100 s
    int spread = 10;
    bool spreadAsked = false; // given with --spread, rather than the default
    std::chrono::milliseconds stallTimeout {60000}; // a player without output is given up; 0: never
    const OutputFormat *format = nullptr;
    bool windows = false; // the JSON outputs give the figures of every window of the timeline
    QString plotFolder; // where each source's timeline picture goes; empty: none are drawn
    QString fixFolder; // where each source's progressive copy goes; empty: none are made
    FixCodec fixCodec = FixCodec::X264;
    bool fixAnyway = false; // a copy of what rests on doubtful evidence too
    bool overwrite = false; // a copy replaces one that is there already
    QStringList paths; // files and folders, in the order given
};

struct CommandLine
{
    enum class Action
    {
        Analyse,
        ShowHelp, // text holds the help
        ShowVersion, // text holds the version line
        UsageError, // text says what is wrong
    };

    Action action = Action::UsageError;
    CliOptions options;
    QString text;
};

// Reads the arguments (the program's name first); never exits the program itself.
CommandLine parseCommandLine(const QStringList &arguments);
