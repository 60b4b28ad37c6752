#include "standin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>

namespace TestSupport {

StandinPlayer::StandinPlayer(Lookup lookup, Ffmpeg ffmpeg)
    : m_oldPath(qgetenv("PATH"))
    , m_oldLog(qgetenv("VANTREL_STANDIN_LOG"))
    , m_oldScript(qgetenv("VANTREL_STANDIN_SCRIPT"))
    , m_oldToolLog(qgetenv("VANTREL_STANDIN_TOOL_LOG"))
{
    if (lookup == Lookup::OnPath)
        QFile::link(QStringLiteral(STANDIN_PLAYER), m_folder.filePath(QStringLiteral("mplayer2")));
    if (ffmpeg == Ffmpeg::Standin) {
        for (const char *tool : {"ffprobe", "ffmpeg"})
            QFile::link(QStringLiteral(STANDIN_PLAYER), m_folder.filePath(QLatin1String(tool)));
    }
    if (lookup == Lookup::OnPath && ffmpeg == Ffmpeg::Standin)
        qputenv("PATH", QFile::encodeName(m_folder.path()) + ':' + m_oldPath);
    else
        qputenv("PATH", QFile::encodeName(m_folder.path()));
    qputenv("VANTREL_STANDIN_LOG", QFile::encodeName(m_folder.filePath(QStringLiteral("log"))));
    qputenv("VANTREL_STANDIN_TOOL_LOG",
        QFile::encodeName(m_folder.filePath(QStringLiteral("tool-log"))));
    qunsetenv("VANTREL_STANDIN_SCRIPT");
}

StandinPlayer::~StandinPlayer()
{
    qputenv("PATH", m_oldPath);
    qputenv("VANTREL_STANDIN_LOG", m_oldLog);
    qputenv("VANTREL_STANDIN_SCRIPT", m_oldScript);
    qputenv("VANTREL_STANDIN_TOOL_LOG", m_oldToolLog);
}

void StandinPlayer::setDefaultScript(const QString &script)
{
    const QString path = m_folder.filePath(QStringLiteral("default.script"));
    writeFile(path, script.toUtf8());
    qputenv("VANTREL_STANDIN_SCRIPT", QFile::encodeName(path));
}

namespace {

QList<StandinPlayer::Invocation> invocationsIn(const QString &logPath)
{
    QFile log(logPath);
    QList<StandinPlayer::Invocation> invocations;
    if (!log.open(QIODevice::ReadOnly))
        return invocations;
    const QStringList lines = QString::fromUtf8(log.readAll()).split(u'\n');
    StandinPlayer::Invocation *current = nullptr;
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("begin "))) {
            invocations.append(StandinPlayer::Invocation {line.mid(6).toLongLong(), {}});
            current = &invocations.last();
        } else if (line == QLatin1String("end")) {
            current = nullptr;
        } else if (current) {
            current->arguments.append(line);
        }
    }
    return invocations;
}

} // namespace

QList<StandinPlayer::Invocation> StandinPlayer::invocations() const
{
    return invocationsIn(m_folder.filePath(QStringLiteral("log")));
}

QList<StandinPlayer::Invocation> StandinPlayer::toolInvocations() const
{
    return invocationsIn(m_folder.filePath(QStringLiteral("tool-log")));
}

void StandinPlayer::writeScript(const QString &source, const QString &mode, const QString &script)
{
    writeFile(source + u'.' + mode, script.toUtf8());
}

QString maskElapsedTimes(QString log)
{
    static const QRegularExpression elapsed(
        QStringLiteral(
            "^(mplayer finished \\(\\d+\\) after )\\d\\d+:\\d\\d:\\d\\d\\.\\d{1,3}(hrs)$"),
        QRegularExpression::MultilineOption);
    return log.replace(elapsed, QStringLiteral("\\1{time}\\2"));
}

QString writeFile(const QString &path, const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(contents);
    return path;
}

bool processExists(qint64 pid)
{
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

QString outCommand(QByteArrayView bytes)
{
    QString command = QStringLiteral("out ");
    for (const char c : bytes) {
        switch (c) {
        case '\n':
            command += QLatin1String("\\n");
            break;
        case '\r':
            command += QLatin1String("\\r");
            break;
        case '\t':
            command += QLatin1String("\\t");
            break;
        case '\0':
            command += QLatin1String("\\0");
            break;
        case '\\':
            command += QLatin1String("\\\\");
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
                command += QStringLiteral("\\x%1").arg(
                    int(static_cast<unsigned char>(c)), 2, 16, QLatin1Char('0'));
            else
                command += QLatin1Char(c);
        }
    }
    return command + QLatin1Char('\n');
}

} // namespace TestSupport
