/*
 * Runs child processes for the end-to-end tests and turns how they ended into plain values. The
 * command-line program's run comes back as exit code, crash flag and texts; the clip makers share
 * one script runner whose error text is empty on success. The truth written for a labelled clip is
 * read back here as well.
 */
#include "clitools.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace TestSupport {

CliRun runCli(const QStringList &arguments, int timeoutMs, const QProcessEnvironment &environment)
{
    QProcess cli;
    cli.setProcessEnvironment(environment);
    cli.start(QStringLiteral(VANTREL_CLI), arguments);
    CliRun run;
    // A program that did not start leaves the exit code at -1, with the reason in err.
    if (!cli.waitForStarted(10000)) {
        run.err = cli.errorString();
        return run;
    }
    if (!cli.waitForFinished(timeoutMs)) {
        // The second wait lets the killed process end, so that its status and what it had written
        // can be read below.
        cli.kill();
        cli.waitForFinished();
        run.err = QStringLiteral("timed out");
    }
    run.exitCode = cli.exitCode();
    run.crashed = cli.exitStatus() == QProcess::CrashExit;
    run.out = QString::fromUtf8(cli.readAllStandardOutput());
    // Appended, so that after a timeout "timed out" stays in front of the program's own messages.
    run.err += QString::fromUtf8(cli.readAllStandardError());
    return run;
}

namespace {

QString runClipScript(const QString &script, const QStringList &arguments,
    const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(script, arguments);
    // A script that did not start ends here too, as the wait then gives false. One still running
    // after three minutes is killed when process goes out of scope.
    if (!process.waitForFinished(180000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return QStringLiteral("making the clips failed: ") + process.errorString() + u' '
            + QString::fromLocal8Bit(process.readAll());
    return QString();
}

} // namespace

QString missingMediaTools()
{
    for (const char *tool : {"mplayer", "ffmpeg", "ffprobe"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            return QLatin1String(tool) + QStringLiteral(" is needed (./test installs it)");
    }
    return QString();
}

QString makeSampleClips(const QString &folder)
{
    return runClipScript(QStringLiteral(SAMPLE_CLIPS_SCRIPT), {folder});
}

QString makeLabelledClips(const QString &folder, const QStringList &names)
{
    return runClipScript(QStringLiteral(LABELLED_CLIPS_SCRIPT), QStringList {folder} + names);
}

QString makeContainerClips(const QString &folder)
{
    // The variable goes into a copy, so it reaches the script but not the test's own environment.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VANTREL_SOFTPULLDOWN"), QStringLiteral(SOFTPULLDOWN));
    return runClipScript(QStringLiteral(CONTAINER_CLIPS_SCRIPT), {folder}, environment);
}

ClipTruth clipTruthOf(const QString &path)
{
    ClipTruth truth;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return truth;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QStringList fields = line.split(u' ');
        // A pulldown's pattern may follow the frames
        if ((fields.size() == 4 || fields.size() == 5) && fields.at(0) == u"segment") {
            const Segment segment {scanTypeNamed(fields.at(1)).value_or(ScanType::Undetermined),
                fields.at(2).toInt(), fields.at(3).toInt()};
            // Rows of one type for frames 0 to 99 and 100 to 199 become one section, 0 to 199:
            // only the end moves.
            if (!truth.sections.isEmpty() && truth.sections.last().type == segment.type)
                truth.sections.last().endFrame = segment.endFrame;
            else
                truth.sections.append(segment);
        } else if (fields.size() == 2 && fields.at(0) == u"break") {
            truth.breaks.append(fields.at(1).toInt());
        }
    }
    return truth;
}

} // namespace TestSupport
