#include "player.h"

#include "playercommand.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <csignal>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace {

struct Candidate
{
    const char *name;
    Player::Flavour flavour;
};

#ifdef Q_OS_WIN
constexpr Candidate candidates[] = {
    {"mplayer2.exe", Player::Flavour::MPlayer2},
    {"mplayer.exe", Player::Flavour::MPlayer1},
};
#else
constexpr Candidate candidates[] = {
    {"mplayer2", Player::Flavour::MPlayer2},
    {"mplayer", Player::Flavour::MPlayer1},
};
#endif

} // namespace

Player findPlayer()
{
    // A player shipped beside the program wins over one installed on the system. On Windows the
    // current folder comes first, where the window has always looked. The player is started by
    // its whole path: Windows would otherwise look beside the program and in its own folders
    // first, and might start another file than the one found here.
    QList<QStringList> searched;
#ifdef Q_OS_WIN
    searched.append({QDir::currentPath()});
#endif
    searched.append({QCoreApplication::applicationDirPath()});
    searched.append(QStringList {}); // PATH
    for (const QStringList &folders : std::as_const(searched)) {
        for (const Candidate &candidate : candidates) {
            const QString program
                = QStandardPaths::findExecutable(QString::fromLatin1(candidate.name), folders);
            if (!program.isEmpty())
                return Player {QFileInfo(program).absoluteFilePath(), candidate.flavour};
        }
    }
    return Player {};
}

QString playerLookupPlaces()
{
#ifdef Q_OS_WIN
    return QStringLiteral("mplayer2.exe or mplayer.exe, in the current folder, beside this "
                          "program or on PATH");
#else
    return QStringLiteral("mplayer2 or mplayer, beside this program or on PATH");
#endif
}

void makeChildOfThisProgram(QProcess &process, ProcessGroup group)
{
    // Nothing is ever written to a child; one that reads its input (a player given a source
    // named "-", a key press it waits for) gets its end at once instead of waiting forever
    process.setStandardInputFile(QProcess::nullDevice());
    // In a group of its own, a wrapper that starts the real player without exec is ended with
    // it; a kill of the wrapper alone would leave its child running
    const bool ownGroup = group == ProcessGroup::Own;
#ifdef Q_OS_LINUX
    // The child dies with the program, however the program ends: killed, crashed or ended by a
    // signal it does not catch. A player blocked in its open would otherwise stay for ever.
    const pid_t program = ::getpid();
    process.setChildProcessModifier([program, ownGroup] {
        if (ownGroup)
            ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != program)
            ::_exit(127);
    });
#elif defined(Q_OS_UNIX)
    process.setChildProcessModifier([ownGroup] {
        if (ownGroup)
            ::setpgid(0, 0);
    });
#else
    // Windows: the player alone is ended (a job object would take its children too)
    Q_UNUSED(ownGroup)
#endif
}

void killProcessGroup(QProcess &process)
{
#ifdef Q_OS_UNIX
    const qint64 pid = process.processId();
    if (pid > 0)
        ::kill(-pid_t(pid), SIGKILL);
#endif
    process.kill();
}

void stopProcessGroup(QProcess *&process)
{
    if (process && process->state() != QProcess::NotRunning)
        killProcessGroup(*process);
    stopPlayer(process);
}

void startPlayer(
    QProcess &process, const PlayerCommand &command, const Player &player, ErrorOutput errors)
{
    if (errors == ErrorOutput::Dropped)
        process.setStandardErrorFile(QProcess::nullDevice());
    makeChildOfThisProgram(process);
    process.start(command.program(player), command.arguments(player), QIODevice::ReadWrite);
}

PlayerEnd playerEnd(int exitCode, QProcess::ExitStatus exitStatus)
{
    return exitCode < 0 || exitStatus == QProcess::CrashExit ? PlayerEnd::Crashed
                                                             : PlayerEnd::Finished;
}

PassOutcome passOutcome(int exitCode, QProcess::ExitStatus exitStatus, bool wroteFilterLines)
{
    if (playerEnd(exitCode, exitStatus) == PlayerEnd::Crashed)
        return PassOutcome::Crashed;
    return wroteFilterLines ? PassOutcome::Evaluated : PassOutcome::NoFrames;
}

void stopPlayer(QProcess *&process)
{
    if (!process)
        return;
    process->disconnect();
    if (process->state() != QProcess::NotRunning) {
        killProcessGroup(*process);
        process->waitForFinished(5000);
    }
    process->deleteLater();
    process = nullptr;
}
