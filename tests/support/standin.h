#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace TestSupport {

// The stand-in player, put first on PATH under the name mplayer2 for as long as it lives (on
// Windows mplayer2.exe in the current folder, which it makes its own folder), with
// stand-ins for FFmpeg's ffprobe and ffmpeg beside it, or with no FFmpeg on PATH at all. Each
// invocation is recorded; scripts beside a source choose what it writes and how it ends (see
// tests/standin/standinplayer.cpp).
class StandinPlayer
{
public:
    struct Invocation
    {
        qint64 pid = 0;
        // On Windows the short paths among them lengthened, as the sources were named
        QStringList arguments;
        // As the player was given them
        QStringList given;
    };

    enum class Lookup
    {
        OnPath, // the stand-in is found as mplayer2
        Nowhere, // PATH holds no player at all
    };

    enum class Ffmpeg
    {
        Standin, // the stand-in is found as ffprobe and ffmpeg: the machine's own never runs
        Missing, // PATH holds the stand-in's folder only
    };

    explicit StandinPlayer(Lookup lookup = Lookup::OnPath, Ffmpeg ffmpeg = Ffmpeg::Standin);
    ~StandinPlayer();
    StandinPlayer(const StandinPlayer &) = delete;
    StandinPlayer &operator=(const StandinPlayer &) = delete;

    QString folder() const { return m_folder.path(); }
    // A script for every source that has none of its own
    void setDefaultScript(const QString &script);
    QList<Invocation> invocations() const;
    // The stand-in FFmpeg's, the tool's name as the first argument
    QList<Invocation> toolInvocations() const;

    // Writes the script of one invocation ("probe", "pass1", "pass2" or "any") of a source
    static void writeScript(const QString &source, const QString &mode, const QString &script);

private:
    QTemporaryDir m_folder;
    QByteArray m_oldPath;
    QByteArray m_oldLog;
    QByteArray m_oldScript;
    QByteArray m_oldToolLog;
    QString m_oldCurrentFolder;
};

// A log with every pass's elapsed time ("mplayer finished (1) after 00:00:01.25hrs") replaced by
// {time}, so that two runs compare equal
QString maskElapsedTimes(QString log);

// The current folder for as long as it lives: on Windows the player is looked for there only
class CurrentFolder
{
public:
    explicit CurrentFolder(const QString &folder);
    ~CurrentFolder();
    CurrentFolder(const CurrentFolder &) = delete;
    CurrentFolder &operator=(const CurrentFolder &) = delete;

private:
    QString m_old;
};

// A source as the logged player command names it: its 8.3 short path on Windows, else itself
QString commandPath(QString source);

// Writes a file, creating its folder; gives its path
QString writeFile(const QString &path, const QByteArray &contents = QByteArray("x"));

bool processExists(qint64 pid);

// The error code a player ended by its script's "signal NAME" reports: the signal's number, or on
// Windows the exception code it ends with
int crashCode(QByteArrayView signalName);

// A stand-in script command that writes bytes exactly as given ("out" with escapes)
QString outCommand(QByteArrayView bytes);

// The stand-in player plays the passes recorded in tests/data/mplayer-NAME-pass1.txt and
// mplayer-NAME-pass2.txt for source
void scriptRecordedPasses(const QString &source, const QString &name);

// The recorded passes of 13 seconds of a clip of 90 progressive frames, 90 interlaced top field
// first and about 210 telecined ones with an edit at frame 300, and what FFmpeg told of it: a
// header and content that are top field first
void scriptShortMixed(const QString &source);

// The stand-in ffprobe's packet index of frames at 25 a second, a keyframe every so many, a
// hundred bytes a frame, and a last packet at the end
QString packetIndexScript(int frames, int keyframeEvery);

} // namespace TestSupport
