#pragma once

// What the suites of --fix share

#include <QProcess>
#include <QString>
#include <QStringList>

namespace TestSupport {

// Runs a program to its end; gives its standard output, or an empty text and the reason
inline QByteArray runTool(const QString &program, const QStringList &arguments, QString *failure)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished();
        *failure
            = program + QStringLiteral(": ") + QString::fromUtf8(process.readAllStandardError());
        return {};
    }
    return process.readAllStandardOutput();
}

} // namespace TestSupport
