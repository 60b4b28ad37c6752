#pragma once

#include <QString>

#include <chrono>

// The texts that a run writes to its log, its status label and its message boxes, shared by the
// window and the command-line tool so that both tell a run alike.
namespace RunLog {

QString goingToAnalyse(double percent);
QString passStarted(int pass, const QString &source);
QString passFinished(int pass, qint64 elapsedMs);
QString grabbingLength(const QString &probeCommand);
QString lengthFound(double seconds);
QString noFramesAnalysed(const QString &source);
// The same with the player's own words for why, if it gave any
QString noFramesAnalysed(const QString &source, const QString &playerSaid);
QString noVideoStream(const QString &source);
// The player decoded the source, but too few frames for the filter to put out one
QString tooShortForCadence(const QString &source);

enum class FileKind
{
    Fifo,
    CharacterDevice,
    BlockDevice,
    Socket,
};
QString notARegularFile(const QString &source, FileKind kind);
// "a FIFO", "a character device", ...
QString fileKindName(FileKind kind);
// A source given as an empty argument
QString emptySource();
// A source that is not there, that cannot be opened (reason says why), or that holds nothing
QString missingSource(const QString &source);
QString unreadableSource(const QString &source, const QString &reason);
QString emptyFile(const QString &source);
// A source whose name Qt cannot carry, and whose link could not be made
QString linkNotMade(const QString &source, const QString &reason);
QString linkFolderNotMade(const QString &source, const QString &base, const QString &reason);
QString playerNotStarted(const QString &error);
// The player wrote nothing for the stall timeout and was stopped
QString probeStalled(const QString &source, std::chrono::milliseconds timeout);
QString passStalled(int pass, const QString &source, std::chrono::milliseconds timeout);
// FFmpeg's look at the field order was given up on, its grace after the passes had ended
QString fieldOrderTimedOut(std::chrono::milliseconds grace);
// A pass's player wrote more filter lines than a pass keeps, and was stopped
QString passOutputFull(const QString &source);
// A tool of FFmpeg's wrote past its bound and was stopped
QString toolStopped(const QString &tool);
QString analyseFinished();

QString crashedTitle();
QString crashed(int exitCode, int exitStatus);
QString errorTitle();
QString playerMissing();
// Where the player was looked for, for the missing player's box
QString playerLookedFor();

// The report as the log receives it: the source's report with an empty line behind it
QString reportEntry(const QString &report);

// "hh:mm:ss.z" with the milliseconds written without leading zeros.
QString formatElapsedTime(int ms);

} // namespace RunLog
