#include "playercommand.h"

#include "player.h"

#include <QThread>

#include <algorithm>

#ifdef Q_OS_WIN
#include <vector>
#include <windows.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// Serves both as an argument to add and as the item to look for. The search compares whole items,
// so it finds the option only where it stands as an item of its own, as containerOptions gives it.
const QString nocorrectPts = u"-nocorrect-pts"_s;

bool endsWithAny(const QString &path, std::initializer_list<QStringView> endings)
{
    for (QStringView ending : endings) {
        if (path.endsWith(ending, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Takes a copy because toShortPath changes its argument in place. PlayerCommand::arguments removes
// exactly one character at each end again, so the quotes must stay the outermost characters.
QString quotedShortPath(QString path)
{
    toShortPath(path);
    return u'"' + path + u'"';
}

} // namespace

bool isSfd(QString path)
{
    return endsWithAny(path, {u"sfd"});
}

bool isTransportStream(QString path)
{
    return endsWithAny(path, {u".m2ts", u".mts", u".ts", u".mpls"});
}

bool isMatroska(QString path)
{
    return endsWithAny(path, {u"mkv", u"mka", u"webm"});
}

bool isMov(QString path)
{
    return endsWithAny(path, {u"mov"});
}

bool startsOnKeyframeBytes(const QString &path)
{
    return isTransportStream(path)
        || endsWithAny(path, {u".mpg", u".mpeg", u".vob", u".m2p", u".ps", u".m2v"});
}

bool startsOnKeyframeTimes(const QString &path)
{
    return isMatroska(path) || isMov(path) || endsWithAny(path, {u".mp4", u".m4v"});
}

// Each string becomes one item, blank included. PlayerCommand recognises a demuxer by the prefix
// "-demuxer " and cuts it off by length, so that spelling must be kept. An empty list leaves the
// choice to the player.
QStringList containerOptions(const QString &path)
{
    if (isSfd(path) || isTransportStream(path))
        return {u"-demuxer 35"_s};
    if (isMatroska(path))
        return {u"-demuxer mkv"_s, u"-nocorrect-pts"_s};
    if (isMov(path))
        return {u"-demuxer mov"_s};
    return {};
}

void toShortPath(QString &path)
{
#ifdef Q_OS_WIN
    const std::wstring longPath = path.toStdWString();
    // Called without a buffer, the function returns the size needed including the terminating
    // null; 0 means failure.
    const DWORD needed = GetShortPathNameW(longPath.c_str(), nullptr, 0);
    if (needed == 0)
        return;
    std::vector<wchar_t> buffer(needed);
    const DWORD written = GetShortPathNameW(longPath.c_str(), buffer.data(), needed);
    // On success the count excludes the terminating null and so is below needed. A count that is
    // not means the buffer was too small, as when the path changed between the two calls.
    if (written == 0 || written >= needed)
        return;
    path = QString::fromWCharArray(buffer.data(), int(written));
#else
    Q_UNUSED(path)
#endif
}

QString PlayerCommand::program(const Player &player) const
{
    return player.program;
}

// With no container options the count is 0 and no index passes, even though containerItem may
// point at an unrelated item.
bool PlayerCommand::isDemuxerItem(int i) const
{
    return i >= containerItem && i < containerItem + containerItemCount && i < items.size()
        && items.at(i).startsWith(u"-demuxer "_s);
}

bool PlayerCommand::forcesDemuxer() const
{
    for (int i = qMax(0, containerItem); i < containerItem + containerItemCount; ++i) {
        if (isDemuxerItem(i))
            return true;
    }
    return false;
}

QStringList PlayerCommand::arguments(const Player &player) const
{
    const bool mplayer1 = player.flavour == Player::Flavour::MPlayer1;
    const int containerEnd = containerItem + containerItemCount;
    QStringList arguments;
    if (startByte > 0)
        arguments << u"-sb"_s << QString::number(startByte);
    else if (startSeconds > 0.0)
        arguments << u"-ss"_s << QString::number(startSeconds, 'f', 3);
    if (playedFrames > 0)
        arguments << u"-frames"_s << QString::number(playedFrames);
    for (int i = 1; i < items.size(); ++i) {
        const QString &item = items.at(i);
        // MPlayer 1.x counts frames and keeps -endpos only with its own timestamps: in its
        // correct-pts mode, which libavformat's demuxers choose (TS, MP4), every status line
        // reads "V: 0.0 0/ 0" and -endpos never stops a transport stream
        if (mplayer1 && i == containerEnd && !items.contains(nocorrectPts))
            arguments.append(nocorrectPts);
        if (i == sourceItem) {
            QString path = item.mid(1, item.size() - 2);
            // Begun with a dash, a relative path would be read as an option, "-" alone as the
            // player's standard input
            if (path.startsWith(u'-'))
                path.prepend(u"./"_s);
            arguments.append(path);
        } else if (i == threadsItem && decoderThreads > 0) {
            arguments << u"-lavdopts"_s << u"threads="_s + QString::number(decoderThreads);
        } else if (isDemuxerItem(i)) {
            if (playerChoosesDemuxer)
                continue;
            // MPlayer 1.x's own Matroska and QuickTime demuxers lose the first frames of many
            // files (an edit list, a codec they do not know); it prefers libavformat for both
            const bool own = item == u"-demuxer mkv"_s || item == u"-demuxer mov"_s;
            arguments << u"-demuxer"_s << (mplayer1 && own ? u"lavf"_s : item.sliced(9));
        } else if (i == endItem && endsByFrames) {
            continue;
        } else if (i == endItem && mplayer1 && streamStart != 0.0
            && item.sliced(8).toDouble() + streamStart > 0.0) {
            // Below zero where the clock wraps soon after the start: the end comes earlier
            arguments << u"-endpos"_s
                      << QString::number(item.sliced(8).toDouble() + streamStart, 'f', 3);
        } else if (i == filterItem) {
            QString chain = item.sliced(4);
            // MPlayer 1.x has no lb filter of its own; pp=lb is the same linear blend. The
            // filter's metrics read only luma, so the chroma is left unblended (":y"): the same
            // lines for less work
            if (mplayer1 && chain == u"lb,pullup"_s)
                chain = lumaOnlyBlendChain;
            // Cropped at the bottom, the picture keeps every line in its field; MPlayer's crop
            // drops the frames' field flags, and pullup then takes the fields top-first (the
            // insight knows it from the "cropped" note)
            if (filteredPicture.isValid())
                chain.prepend(u"crop=%1:%2:0:0,"_s.arg(filteredPicture.width())
                                  .arg(filteredPicture.height()));
            arguments << u"-vf"_s << chain;
        } else {
            arguments.append(item.split(u' ', Qt::SkipEmptyParts));
        }
    }
    if (mplayer1 && containerEnd >= items.size() && !items.contains(nocorrectPts))
        arguments.append(nocorrectPts);
    // MPlayer 1.x sleeps to show each frame at its time, even with -speed 100: a source whose
    // frames lie hours apart would play for hours. -benchmark shows them as fast as they come.
    if (mplayer1 && filterItem >= 0)
        arguments.append(u"-benchmark"_s);
    // The decoders of some intra-only codecs give the filter no field flags, and it then pairs
    // the fields bottom first: told the stream's order, it pairs them as the content is woven
    if (filterItem >= 0 && fieldDominance >= 0)
        arguments << u"-field-dominance"_s << QString::number(fieldDominance);
    return arguments;
}

PlayerCommand grabLengthCommand(const QString &path)
{
    PlayerCommand command;
    command.items << u"mplayer2"_s << u"-frames 0"_s << u"-v"_s << u"-identify"_s;
    const QStringList container = containerOptions(path);
    // Set even when the container list is empty, because arguments() uses the position to place
    // -nocorrect-pts.
    command.containerItem = int(command.items.size());
    command.containerItemCount = int(container.size());
    command.items << container << u"-vo null -ao null"_s;
    command.sourceItem = int(command.items.size());
    command.items << quotedShortPath(path);
    return command;
}

bool analysesPartOfEachSource(double percent)
{
    return percent > 0.0 && percent < 100.0;
}

std::optional<int> endPosition(double percent, double length)
{
    // Written as a negated comparison so that a NaN length is refused too.
    if (!analysesPartOfEachSource(percent) || !(length > 100.0))
        return std::nullopt;
    const double end = length * (percent / 100.0);
    // A length beyond any real source (or infinite) is no length to cut at
    if (!(end < 2147483648.0))
        return std::nullopt;
    const int wholeSeconds = int(end);
    // A cut at 100 s or less is not made and the whole source is played: 25 percent of 1200 s ends
    // at 300, but 5 percent would be 60 and gives none. The fraction is dropped first, so 100.9
    // counts as 100.
    if (wholeSeconds > 100)
        return wholeSeconds;
    return std::nullopt;
}

PlayerCommand analyseCommand(
    const QString &source, int pass, double percent, double length, int threadCount)
{
    PlayerCommand command;
    command.items << u"mplayer2.exe"_s << u"-noframedrop"_s;
    command.threadsItem = int(command.items.size());
    command.items << u"-lavdopts threads="_s + QString::number(threadCount) << u"-speed 100"_s
                  << u"-v"_s;
    command.sourceItem = int(command.items.size());
    command.items << quotedShortPath(source);
    const QStringList container = containerOptions(source);
    command.containerItem = int(command.items.size());
    command.containerItemCount = int(container.size());
    command.items << container;
    if (const std::optional<int> end = endPosition(percent, length)) {
        command.endItem = int(command.items.size());
        command.items << u"-endpos "_s + QString::number(*end);
    }
    command.items << u"-nosound"_s << u"-vo null"_s << u"-ao null"_s << u"-nosub"_s;
    // Any other pass number gives a command without a filter, and filterItem stays -1.
    if (pass == 1 || pass == 2) {
        command.filterItem = int(command.items.size());
        command.items << (pass == 1 ? u"-vf pullup"_s : u"-vf lb,pullup"_s);
    }
    return command;
}

int fieldDominanceOf(FieldOrder order)
{
    return order == FieldOrder::TopFirst ? 0 : order == FieldOrder::BottomFirst ? 1 : -1;
}

int decoderThreadCount()
{
    return qMax(1, QThread::idealThreadCount());
}

int decoderThreadsFor(QStringView codec)
{
    if (codec == u"mpeg2video" || codec == u"mpeg1video")
        return 1;
    return frameThreadedDecoderThreads;
}
