#include "playerrefusal.h"

#include "run/runlog.h"

#include <QCoreApplication>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Vantrel", text);
}

// What MPlayer writes on every run, whatever it plays
bool isChatter(QByteArrayView line)
{
    return line.isEmpty() || line.startsWith("do_connect:") || line.startsWith("connect:")
        || line.contains("LIRC") || line.startsWith("You will not be able")
        || line.contains("Requested frame threading") || line.startsWith("[VD_FFMPEG] DRI");
}

template<typename Wanted> const QString *firstLine(const QStringList &lines, Wanted &&wanted)
{
    const auto it = std::find_if(lines.cbegin(), lines.cend(), wanted);
    return it == lines.cend() ? nullptr : &*it;
}

// The line that says best why the player got nowhere: a fatal error, then one that says what
// it could not do, then any of its own (not a decoder's "[h264 @ 0x…]" chatter)
QString telling(const QStringList &errors)
{
    static bool (*const kinds[])(const QString &) = {
        [](const QString &l) { return l.startsWith(u"FATAL:"_s); },
        [](const QString &l) {
            return l.contains(u"not found"_s, Qt::CaseInsensitive) || l.startsWith(u"Failed"_s)
                || l.startsWith(u"Cannot"_s) || l.startsWith(u"Could not"_s)
                || l.contains(u"unsupported"_s, Qt::CaseInsensitive);
        },
        [](const QString &l) { return !l.contains(u" @ 0x"_s); },
        [](const QString &) { return true; },
    };
    for (const auto kind : kinds) {
        if (const QString *line = firstLine(errors, kind))
            return *line;
    }
    return {};
}

} // namespace

void PlayerErrors::feed(QByteArrayView read)
{
    m_assembler.feed(read, [this](QByteArrayView line) { handleLine(line); });
}

void PlayerErrors::finish()
{
    m_assembler.finish([this](QByteArrayView line) { handleLine(line); });
}

void PlayerErrors::clear()
{
    m_assembler.clear();
    m_lines.clear();
}

void PlayerErrors::handleLine(QByteArrayView rawLine)
{
    if (m_lines.size() >= maxLines)
        return;
    QByteArrayView line = trimmedLatin1(rawLine);
    // Of several updates on one line, as a progress line writes them, the last
    if (const qsizetype cr = line.lastIndexOf('\r'); cr >= 0)
        line = trimmedLatin1(line.sliced(cr + 1));
    if (isChatter(line))
        return;
    QString text = QString::fromLatin1(line.first(qMin(line.size(), maxLineLength)));
    // A control character would reach the log and the terminal as it is
    for (QChar &c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u'?';
    }
    if (m_lines.isEmpty() || m_lines.last() != text)
        m_lines.append(text);
}

QString PassRefusal::message(const QString &source) const
{
    switch (kind) {
    case Kind::TooFewFrames:
        return RunLog::tooShortForCadence(source);
    case Kind::NoVideo:
        return RunLog::noVideoStream(source);
    case Kind::PictureHeight:
    case Kind::Unreadable:
        break;
    }
    return RunLog::noFramesAnalysed(source, playerSaid);
}

PassRefusal refusalOf(const PlayerHeader &header, const QStringList &errors, bool played)
{
    const auto said = [&errors](QStringView text) {
        return firstLine(errors, [text](const QString &line) { return line.contains(text); });
    };
    if (const QString *height = said(u"height must be divisible by four"))
        return {PassRefusal::Kind::PictureHeight, *height};
    if (const QString *none = said(u"No stream found"))
        return {PassRefusal::Kind::NoVideo, *none};
    // A decoder that gives pictures in a format the player cannot hand on (ProRes 4444 of 12
    // bits) decodes every frame and passes none: the file cannot be read, however long it is
    if (const QString *format = said(u"Unexpected decoder output format"))
        return {PassRefusal::Kind::Unreadable, *format};
    const QString fatal = telling(errors);
    // The player found the video and played it, and nothing went wrong: the filter had too few
    // frames to look ahead by (it holds two back). MPEG-PS of a single frame gets not even that
    // one out of the player's decoder.
    if ((header.decodedPicture() || (header.videoStream && played))
        && !fatal.startsWith(u"FATAL:"_s))
        return {PassRefusal::Kind::TooFewFrames, fatal};
    return {PassRefusal::Kind::Unreadable, fatal};
}

std::optional<PassMend> mendOf(
    const PlayerCommand &command, const PassRefusal &refusal, const PlayerHeader &header)
{
    PassMend mend {command, {}};
    if (refusal.kind == PassRefusal::Kind::PictureHeight && !command.filteredPicture.isValid()
        && header.picture.height() >= 4) {
        const QSize whole = header.picture;
        mend.command.filteredPicture = QSize(whole.width(), whole.height() - whole.height() % 4);
        mend.note = {u"cropped"_s,
            tr("The picture is %1 lines high, and the pullup filter takes only heights divisible "
               "by four: it was given the top %2 lines, which keeps every line in its field but "
               "loses the frames' field flags, so the filter took the fields top-first.")
                .arg(whole.height())
                .arg(mend.command.filteredPicture.height())};
        return mend;
    }
    // A demuxer that cannot open the file says nothing; one that opens it and finds no stream it
    // knows says so. A file that is not there or cannot be read stays so whatever reads it.
    const bool fileOpened = !refusal.playerSaid.startsWith(u"File not found"_s)
        && !refusal.playerSaid.startsWith(u"Failed to open"_s);
    const bool noVideoFound = refusal.kind == PassRefusal::Kind::NoVideo
        || (refusal.kind == PassRefusal::Kind::Unreadable && !header.videoStream && fileOpened);
    if (noVideoFound && command.forcesDemuxer() && !command.playerChoosesDemuxer) {
        mend.command.playerChoosesDemuxer = true;
        mend.note = {u"demuxer"_s,
            tr("The demuxer that the file's name asks for found no video in it; the player "
               "chose its own.")};
        return mend;
    }
    return std::nullopt;
}
