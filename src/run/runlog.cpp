/*
 * Builds the sentences of a run by filling numbered place markers in translated templates. The
 * functions here keep no state and need no order of calls. Small helpers in the unnamed namespaces
 * look up translations and write numbers, and some texts are made from others: the refusal of a
 * special file takes its description from fileKindName, and a finished pass takes its time from
 * formatElapsedTime.
 */
#include "runlog.h"

#include "cadence/pullupcapture.h"

#include "run/player.h"

#include <QCoreApplication>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Looks the text up under the context "Vantrel", which the QT_TRANSLATE_NOOP marks below must
// share for their texts to be found. Without a translation Qt gives the text back as it is.
QString tr(const char *text)
{
    return QCoreApplication::translate("Vantrel", text);
}

// Pads 7 to "07" and leaves 10 and above alone, so 596 hours keep their three digits. The value
// must not be negative; formatElapsedTime sees to that.
QString twoDigits(int value)
{
    return value < 10 ? u'0' + QString::number(value) : QString::number(value);
}

// At most six significant digits and no trailing zeros: 60000 ms gives "60", 1500 ms gives "1.5".
QString seconds(std::chrono::milliseconds timeout)
{
    return QString::number(double(timeout.count()) / 1000.0);
}

} // namespace

namespace RunLog {

QString goingToAnalyse(double percent)
{
    return tr("Going to analyze %1% of each source,..").arg(percent);
}

QString passStarted(int pass, const QString &source)
{
    return u"startAnalyse ("_s + QString::number(pass) + u") for "_s + source;
}

// The bound is applied before the cast, as a larger qint64 would not survive the narrowing to int.
// The longest time reads "596:31:23.647".
QString passFinished(int pass, qint64 elapsedMs)
{
    // A pass of more than 24 days is held at the longest time the text can show
    const int ms = int(qMin<qint64>(elapsedMs, std::numeric_limits<int>::max()));
    return tr("mplayer finished (%1) after %2hrs").arg(pass).arg(formatElapsedTime(ms));
}

QString grabbingLength(const QString &probeCommand)
{
    return tr("Grabbing length from: %1").arg(probeCommand);
}

QString lengthFound(double seconds)
{
    return u" -> "_s + tr("length: %1s").arg(seconds);
}

QString noFramesAnalysed(const QString &source)
{
    return tr("No video frames were analysed in %1; the player could not read it.").arg(source);
}

QString noFramesAnalysed(const QString &source, const QString &playerSaid)
{
    if (playerSaid.isEmpty())
        return noFramesAnalysed(source);
    // Both texts go into one arg call, which fills the markers in a single pass: a "%2" inside the
    // file's name stays as it is instead of being taken for the second marker.
    return tr("No video frames were analysed in %1; the player could not read it (it said: %2).")
        .arg(source, playerSaid);
}

QString noVideoStream(const QString &source)
{
    return tr("No video frames were analysed in %1; the player found no video stream in it.")
        .arg(source);
}

QString tooShortForCadence(const QString &source)
{
    return tr("No video frames were analysed in %1: it is too short to show a cadence (the "
              "pullup filter needs three frames or more).")
        .arg(source);
}

QString notARegularFile(const QString &source, FileKind kind)
{
    return tr("%1 is not a regular file but %2; it is not analysed.")
        .arg(source, fileKindName(kind));
}

QString fileKindName(FileKind kind)
{
    const char *what = "";
    // Without a default case a compiler can warn when a new FileKind is not handled here.
    switch (kind) {
    case FileKind::Fifo:
        // The macro only marks the literal for the translation tools and yields it unchanged; the
        // lookup happens once, after the switch.
        what = QT_TRANSLATE_NOOP("Vantrel", "a FIFO");
        break;
    case FileKind::CharacterDevice:
        what = QT_TRANSLATE_NOOP("Vantrel", "a character device");
        break;
    case FileKind::BlockDevice:
        what = QT_TRANSLATE_NOOP("Vantrel", "a block device");
        break;
    case FileKind::Socket:
        what = QT_TRANSLATE_NOOP("Vantrel", "a socket");
        break;
    }
    return tr(what);
}

QString emptySource()
{
    return tr("An empty argument names no file; it is not analysed.");
}

QString missingSource(const QString &source)
{
    return tr("%1 does not exist; it is not analysed.").arg(source);
}

QString unreadableSource(const QString &source, const QString &reason)
{
    return tr("%1 cannot be read (%2); it is not analysed.").arg(source, reason);
}

QString emptyFile(const QString &source)
{
    return tr("%1 is empty (0 bytes); it is not analysed.").arg(source);
}

QString linkNotMade(const QString &source, const QString &reason)
{
    return tr("%1 cannot be given to the player: its name is no UTF-8, and the link to it could "
              "not be made (%2); it is not analysed.")
        .arg(source, reason);
}

QString linkFolderNotMade(const QString &source, const QString &base, const QString &reason)
{
    return tr("%1 cannot be given to the player: its name is no UTF-8, and the temporary folder "
              "for a link to it could not be made in %2 (%3); it is not analysed.")
        .arg(source, base, reason);
}

QString playerNotStarted(const QString &error)
{
    return tr("MPlayer could not be started: %1").arg(error);
}

QString probeStalled(const QString &source, std::chrono::milliseconds timeout)
{
    return tr("The player stopped responding while probing the duration of %1: no output for %2 "
              "s, so it was stopped.")
        .arg(source, seconds(timeout));
}

QString passStalled(int pass, const QString &source, std::chrono::milliseconds timeout)
{
    // The pass number is made a string first, because the arg overload that fills several markers
    // at once takes strings, not numbers.
    return tr("The player stopped responding while analysing %1 (pass %2): no new output for %3 "
              "s, so it was stopped.")
        .arg(source, QString::number(pass), seconds(timeout));
}

// Both limits are divided as integers by 1024 * 1024, so a remainder is dropped and the text names
// them rounded down.
QString passOutputFull(const QString &source)
{
    return tr("The player wrote more lines for %1 than a pass keeps (%2 million lines or %3 MB, "
              "far more than any source gives), so it was stopped.")
        .arg(source)
        .arg(PullupCapture::maxKeptLines / (1024 * 1024))
        .arg(PullupCapture::maxKeptBytes / (1024 * 1024));
}

namespace {

// Whole seconds get no decimals and others get one: 10000 ms gives "10", 2300 ms gives "2.3".
QString secondsOf(std::chrono::milliseconds ms)
{
    return QString::number(ms.count() / 1000.0, 'f', ms.count() % 1000 == 0 ? 0 : 1);
}

} // namespace

QString fieldOrderTimedOut(std::chrono::milliseconds grace)
{
    return tr("FFmpeg had not finished %1 s after the passes, so the content's field order is "
              "unknown")
        .arg(secondsOf(grace));
}

QString toolStopped(const QString &tool)
{
    return tr("%1 wrote far more than any answer of its holds, so it was stopped, and the "
              "content's field order is unknown")
        .arg(tool);
}

QString analyseFinished()
{
    return tr("Analyse is finished!");
}

QString crashedTitle()
{
    return tr("Crashed,..");
}

QString crashed(int exitCode, int exitStatus)
{
    return tr("MPlayer crashed with error code: %1 -> %2").arg(exitCode).arg(exitStatus);
}

QString errorTitle()
{
    return tr("Error");
}

QString playerMissing()
{
    // The word "false" goes in untranslated, whatever the language of the sentence around it.
    return tr("mplayer exists: %1").arg(u"false"_s) + u"\r\n"_s + tr("MPlayer2 is needed!");
}

QString playerLookedFor()
{
    return tr("Looked for %1.").arg(playerLookupPlaces());
}

QString reportEntry(const QString &report)
{
    return report + u"\r\n\r\n"_s;
}

// Takes off the hours, then the minutes, then the seconds, and what remains is the milliseconds.
// 3725007 ms leaves 125007 after 1 hour, 5007 after 2 minutes and 7 after 5 seconds, which gives
// "01:02:05.7". A negative time gives "00:00:00.0", as each part is held at zero.
QString formatElapsedTime(int ms)
{
    const int hours = qMax(0, ms / 3600000);
    int rest = ms - hours * 3600000;
    const int minutes = rest > 0 ? rest / 60000 : 0;
    // Counted from ms again, with the hours turned into minutes, so rest now holds less than a
    // minute.
    rest = ms - (hours * 60 + minutes) * 60000;
    const int seconds = rest > 0 ? rest / 1000 : 0;
    const int milliseconds = qMax(0, ms - ((hours * 60 + minutes) * 60 + seconds) * 1000);
    return u"%1:%2:%3.%4"_s.arg(
        twoDigits(hours), twoDigits(minutes), twoDigits(seconds), QString::number(milliseconds));
}

} // namespace RunLog
