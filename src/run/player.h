#pragma once

#include <QProcess>
#include <QString>

// The media player that decodes and filters for us, as the lookup found it.
struct Player
{
    enum class Flavour
    {
        MPlayer2,
        MPlayer1, // MPlayer 1.x: its linear-blend deinterlacer is the postprocessing filter pp=lb
    };

    QString program; // what is started: an absolute path, or on Windows the bare name
    Flavour flavour = Flavour::MPlayer2;

    bool isFound() const { return !program.isEmpty(); }
};

// Looks for the player in the folder of the running program, then on PATH, under the names
// mplayer2 and then mplayer (MPlayer 1.x) in each place. On Windows, where the names are
// mplayer2.exe and mplayer.exe, the current folder is looked in first. Gives a Player that is
// not found when there is none.
Player findPlayer();
// Where findPlayer looks, in its order, for a message that says so ("mplayer2 or mplayer,
// beside this program or on PATH")
QString playerLookupPlaces();

struct PlayerCommand;

// Whether a child gets a process group of its own, so that it can be ended with everything it
// starts (a wrapper script's children)
enum class ProcessGroup
{
    Shared,
    Own,
};

// Readies a process of this program's (a player, FFmpeg): its standard input is the null
// device, on Unix it leads a process group of its own unless told otherwise, and on Linux it is
// killed when the program ends, however that happens.
void makeChildOfThisProgram(QProcess &process, ProcessGroup group = ProcessGroup::Own);

// Kills a child that has a process group of its own with that whole group; on a platform
// without process groups, the child alone
void killProcessGroup(QProcess &process);
// stopPlayer for such a child: its group is killed first
void stopProcessGroup(QProcess *&process);

// What becomes of a player's standard error. Left in its channel and not read, it would pile up
// in memory for a whole pass: who keeps it reads it as it comes (PlayerErrors).
enum class ErrorOutput
{
    Dropped,
    Kept,
};

// Starts the player with the command's program and argument list, never through a shell.
// It is a child of this program, as makeChildOfThisProgram makes it.
void startPlayer(QProcess &process, const PlayerCommand &command, const Player &player,
    ErrorOutput errors = ErrorOutput::Dropped);

// How an invocation of the player ended.
enum class PlayerEnd
{
    Finished, // whatever went wrong inside: its output is evaluated
    Crashed,
};

// A player killed by a signal ends with a crash exit and a non-negative code on Unix, so the exit
// status counts as well as a negative code.
PlayerEnd playerEnd(int exitCode, QProcess::ExitStatus exitStatus);

// What an analysis pass comes to once its player has ended.
enum class PassOutcome
{
    Crashed, // no statistics are taken
    NoFrames, // it ended normally but wrote no filter line: the player could not read the source
    Evaluated,
};

PassOutcome passOutcome(int exitCode, QProcess::ExitStatus exitStatus, bool wroteFilterLines);

// Ends a player for good, also from within one of its own notifications: disconnects everything
// it sends, kills it if it still runs, with its process group where it leads one, and waits for
// it, so that no notification of it reaches
// anyone any more and no zombie is left, then releases the object by deferred deletion and sets
// the pointer to null. Does nothing for a null pointer.
void stopPlayer(QProcess *&process);
