#include "standin.h"

#include "run/playercommand.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace TestSupport {

namespace {

// The stand-in under another name: a link where links are cheap, a copy on Windows, where the
// program it runs is chosen by its name (and the player is mplayer2.exe)
void placeStandin(const QString &folder, const QString &name)
{
#ifdef Q_OS_WIN
    QFile::copy(QStringLiteral(STANDIN_PLAYER), folder + u'/' + name + QLatin1String(".exe"));
#else
    QFile::link(QStringLiteral(STANDIN_PLAYER), folder + u'/' + name);
#endif
}

} // namespace

// The old values are saved in the initializer list, before the body overwrites them.
StandinPlayer::StandinPlayer(Lookup lookup, Ffmpeg ffmpeg)
    : m_oldPath(qgetenv("PATH"))
    , m_oldLog(qgetenv("VANTREL_STANDIN_LOG"))
    , m_oldScript(qgetenv("VANTREL_STANDIN_SCRIPT"))
    , m_oldToolLog(qgetenv("VANTREL_STANDIN_TOOL_LOG"))
    , m_oldCurrentFolder(QDir::currentPath())
{
    if (lookup == Lookup::OnPath)
        placeStandin(m_folder.path(), QStringLiteral("mplayer2"));
    if (ffmpeg == Ffmpeg::Standin) {
        for (const char *tool : {"ffprobe", "ffmpeg"})
            placeStandin(m_folder.path(), QLatin1String(tool));
    }
#ifdef Q_OS_WIN
    // Windows programs look for mplayer2.exe in the current folder only
    QDir::setCurrent(m_folder.path());
    const char pathSeparator = ';';
#else
    const char pathSeparator = ':';
#endif
    // With both stood in for, their names are found in this folder first and the old PATH can
    // follow. Otherwise PATH is this folder alone, or a real player or FFmpeg installed on the
    // machine would be found in place of the one left out.
    if (lookup == Lookup::OnPath && ffmpeg == Ffmpeg::Standin)
        qputenv("PATH",
            QFile::encodeName(QDir::toNativeSeparators(m_folder.path())) + pathSeparator
                + m_oldPath);
    else
        qputenv("PATH", QFile::encodeName(QDir::toNativeSeparators(m_folder.path())));
    qputenv("VANTREL_STANDIN_LOG", QFile::encodeName(m_folder.filePath(QStringLiteral("log"))));
    qputenv("VANTREL_STANDIN_TOOL_LOG",
        QFile::encodeName(m_folder.filePath(QStringLiteral("tool-log"))));
    // A script left in the environment from outside would otherwise play for each source without
    // its own.
    qunsetenv("VANTREL_STANDIN_SCRIPT");
}

StandinPlayer::~StandinPlayer()
{
    // Done in the body, so the current folder is no longer m_folder's when that member is
    // destroyed.
    QDir::setCurrent(m_oldCurrentFolder);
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

// The program gives the player 8.3 short paths on Windows: a test compares the long ones
QString longPathOf(const QString &argument)
{
#ifdef Q_OS_WIN
    const std::wstring shortPath = argument.toStdWString();
    // Asked without a buffer, the call gives the size with the closing zero; the second call gives
    // the length without it, so a good result is below needed. An argument that is no existing
    // path, such as an option, gives 0 and is returned as it is.
    const DWORD needed = GetLongPathNameW(shortPath.c_str(), nullptr, 0);
    if (needed == 0)
        return argument;
    std::wstring buffer(needed, L'\0');
    const DWORD written = GetLongPathNameW(shortPath.c_str(), buffer.data(), needed);
    if (written == 0 || written >= needed)
        return argument;
    return QDir::fromNativeSeparators(QString::fromWCharArray(buffer.data(), int(written)));
#else
    return argument;
#endif
}

QList<StandinPlayer::Invocation> invocationsIn(const QString &logPath)
{
    QFile log(logPath);
    QList<StandinPlayer::Invocation> invocations;
    // No log yet means that nothing was called: an empty list, not an error.
    if (!log.open(QIODevice::ReadOnly))
        return invocations;
    const QStringList lines = QString::fromUtf8(log.readAll()).split(u'\n');
    StandinPlayer::Invocation *current = nullptr;
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("begin "))) {
            invocations.append(StandinPlayer::Invocation {line.mid(6).toLongLong(), {}, {}});
            // Taken anew after each append, since growing the list may move its elements. A record
            // cut off before its "end" still keeps the arguments read so far.
            current = &invocations.last();
        } else if (line == QLatin1String("end")) {
            current = nullptr;
        } else if (current) {
            // The raw text is kept beside the lengthened one. In the tool log the first entry is
            // the tool's name.
            current->given.append(line);
            current->arguments.append(longPathOf(line));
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
    // For the source a.mpg and the mode pass1 this writes a.mpg.pass1.
    writeFile(source + u'.' + mode, script.toUtf8());
}

QString maskElapsedTimes(QString log)
{
    // Turns "mplayer finished (0) after 00:00:01.25hrs" into "mplayer finished (0) after
    // {time}hrs". The multiline option lets ^ and $ match at each line of a joined log.
    static const QRegularExpression elapsed(
        QStringLiteral(
            "^(mplayer finished \\(\\d+\\) after )\\d\\d+:\\d\\d:\\d\\d\\.\\d{1,3}(hrs)$"),
        QRegularExpression::MultilineOption);
    return log.replace(elapsed, QStringLiteral("\\1{time}\\2"));
}

CurrentFolder::CurrentFolder(const QString &folder)
    : m_old(QDir::currentPath())
{
    QDir::setCurrent(folder);
}

CurrentFolder::~CurrentFolder()
{
    QDir::setCurrent(m_old);
}

QString commandPath(QString source)
{
    // Changes its argument in place, hence the parameter taken by value.
    toShortPath(source);
    return source;
}

QString writeFile(const QString &path, const QByteArray &contents)
{
    // Opening a file for writing makes the file but not its folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(contents);
    return path;
}

bool processExists(qint64 pid)
{
#ifdef Q_OS_WIN
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid));
    if (!process)
        return false;
    // An ended process can still be opened while another handle to it is held, so only a wait that
    // times out shows that it runs.
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
#else
    // Signal 0 checks without sending anything. An error other than ESRCH, such as a missing
    // permission, still means that the process is there.
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
#endif
}

int crashCode(QByteArrayView signalName)
{
#ifdef Q_OS_WIN
    // As tests/standin/standinplayer.cpp ends itself, read as the int QProcess gives
    if (signalName == "KILL" || signalName == "TERM")
        return int(0xC000013AU);
    // As an int the code turns negative: 0xC0000005 becomes -1073741819.
    return int(signalName == "ABRT" ? 0xC0000409U : 0xC0000005U);
#else
    if (signalName == "KILL")
        return SIGKILL;
    if (signalName == "ABRT")
        return SIGABRT;
    if (signalName == "TERM")
        return SIGTERM;
    return SIGSEGV;
#endif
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
            // Compared as unsigned, since char may be signed. The two UTF-8 bytes of é become
            // \xc3\xa9.
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
                command += QStringLiteral("\\x%1").arg(
                    int(static_cast<unsigned char>(c)), 2, 16, QLatin1Char('0'));
            else
                command += QLatin1Char(c);
        }
    }
    return command + QLatin1Char('\n');
}

void scriptRecordedPasses(const QString &source, const QString &name)
{
    // The name short-mixed plays mplayer-short-mixed-pass1.txt and mplayer-short-mixed-pass2.txt.
    for (const QString &pass : {QStringLiteral("pass1"), QStringLiteral("pass2")})
        StandinPlayer::writeScript(source, pass,
            QStringLiteral("file " TEST_DATA_DIR "/mplayer-%1-%2.txt\n").arg(name, pass));
}

void scriptShortMixed(const QString &source)
{
    scriptRecordedPasses(source, QStringLiteral("short-mixed"));
    StandinPlayer::writeScript(source, QStringLiteral("fieldorder"), outCommand("tt\n"));
    StandinPlayer::writeScript(source, QStringLiteral("keyframes"), outCommand("1,1\n1,1\n"));
    StandinPlayer::writeScript(source, QStringLiteral("idet"),
        QStringLiteral("file " TEST_DATA_DIR "/ffmpeg-idet-short-mixed.txt\n"));
}

// Writes an index at 25 frames a second, 100 bytes to a frame. For 50 frames with a keyframe every
// 25 it has keyframes at 0.000 and 1.000 (positions 0 and 2500), then a plain packet at 2.000,
// position 5000. keyframeEvery must be above 0, or the loop does not end.
QString packetIndexScript(int frames, int keyframeEvery)
{
    using namespace Qt::StringLiterals;
    QString index = u"out stream,25/1\\n\n"_s;
    for (int frame = 0; frame < frames; frame += keyframeEvery)
        index += u"out packet,%1,%2,K_\\n\n"_s.arg(frame / 25.0, 0, 'f', 3).arg(frame * 100);
    return index + u"out packet,%1,%2,__\\n\n"_s.arg(frames / 25.0, 0, 'f', 3).arg(frames * 100);
}

} // namespace TestSupport
