#include "clitools.h"

#include <QProcess>

namespace TestSupport {

CliRun runCli(const QStringList &arguments, int timeoutMs, const QProcessEnvironment &environment)
{
    QProcess cli;
    cli.setProcessEnvironment(environment);
    cli.start(QStringLiteral(VANTREL_CLI), arguments);
    CliRun run;
    if (!cli.waitForStarted(10000)) {
        run.err = cli.errorString();
        return run;
    }
    if (!cli.waitForFinished(timeoutMs)) {
        cli.kill();
        cli.waitForFinished();
        run.err = QStringLiteral("timed out");
    }
    run.exitCode = cli.exitCode();
    run.crashed = cli.exitStatus() == QProcess::CrashExit;
    run.out = QString::fromUtf8(cli.readAllStandardOutput());
    run.err += QString::fromUtf8(cli.readAllStandardError());
    return run;
}

QString makeSampleClips(const QString &folder)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral(SAMPLE_CLIPS_SCRIPT), {folder});
    if (!script.waitForFinished(120000) || script.exitStatus() != QProcess::NormalExit
        || script.exitCode() != 0)
        return QStringLiteral("making the sample clips failed: ") + script.errorString() + u' '
            + QString::fromLocal8Bit(script.readAll());
    return QString();
}

} // namespace TestSupport
