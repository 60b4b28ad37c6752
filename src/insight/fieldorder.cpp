/*
 * Finds out which field of a source comes first, from what its header declares and from what idet
 * sees in the frames. Some functions here only build command lines for ffprobe and FFmpeg; others
 * read the text those tools print, and none of them starts a process. fieldOrderFinding joins the
 * two sides: the declared order is kept as it is, while the content's order comes from idet's
 * counts through fieldOrderOfCounts. The options of a command and the parser of its output belong
 * together, so a change to one needs a look at the other.
 */
#include "fieldorder.h"

#include <QRegularExpression>

#include "cadence/lineassembler.h"

using namespace Qt::StringLiterals;

void IdetCounts::add(IdetCall call)
{
    switch (call) {
    case IdetCall::TopFirst:
        ++topFirst;
        break;
    case IdetCall::BottomFirst:
        ++bottomFirst;
        break;
    case IdetCall::Progressive:
        ++progressive;
        break;
    case IdetCall::Undetermined:
        ++undetermined;
        break;
    }
}

namespace {

// Calls handle(line) for each line of text, trimmed
template<typename Handler> void forEachLine(QByteArrayView text, Handler &&handle)
{
    // The last line counts even without a newline, and a newline at the very end adds no empty
    // line after it. Empty lines in between are passed on, so handlers must cope with them.
    while (!text.isEmpty()) {
        const qsizetype newline = text.indexOf('\n');
        const QByteArrayView line = newline >= 0 ? text.first(newline) : text;
        handle(trimmedLatin1(line));
        text = newline >= 0 ? text.sliced(newline + 1) : QByteArrayView();
    }
}

// The number after "label:" in text, if there is one
std::optional<qint64> countAfter(QByteArrayView text, QByteArrayView label)
{
    const qsizetype at = text.indexOf(label);
    if (at < 0)
        return std::nullopt;
    qsizetype i = at + label.size();
    // idet pads its numbers with spaces, so "TFF:   120" must give 120.
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i >= text.size() || text[i] < '0' || text[i] > '9')
        return std::nullopt;
    qint64 value = 0;
    // Capped at 2^53 at each digit, so the next step of times ten plus a digit still fits in 64
    // bits however long the number is.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = qMin<qint64>(value * 10 + (text[i] - '0'), qint64(1) << 53);
    return value;
}

QString endArgument(int seconds)
{
    // At least one second, as a limit of 0 would leave nothing to read.
    return QString::number(qMax(seconds, 1));
}

// idet, and the metadata filter printing its calls on each frame to standard output
QString idetFilters()
{
    // The colon in pipe:1 needs its backslash because a colon separates a filter's options. The
    // calls on each frame thus go to standard output, while idet's closing counts go to the error
    // output that idetSummaryOf reads.
    return u"idet,metadata=mode=print:file='pipe\\:1'"_s;
}

} // namespace

// FFmpeg reads a name as an option when it begins with "-", and as a protocol when it begins
// with one and a colon ("concat:", "pipe:", "subfile,,…:"): a source that names no URL is always
// given through the file protocol, so it stays a file whatever it is called
QString toolInput(const QString &source)
{
    // Only a scheme followed by :// passes as a URL. "concat:a.ts" becomes "file:concat:a.ts" and
    // "-x.mkv" becomes "file:-x.mkv".
    static const QRegularExpression url(u"^[A-Za-z][A-Za-z0-9+.-]*://"_s);
    return url.match(source).hasMatch() ? source : u"file:"_s + source;
}

QString fieldOrderName(FieldOrder order)
{
    switch (order) {
    case FieldOrder::Progressive:
        return u"progressive"_s;
    case FieldOrder::TopFirst:
        return u"top-first"_s;
    case FieldOrder::BottomFirst:
        return u"bottom-first"_s;
    case FieldOrder::Unknown:
        break;
    }
    return u"unknown"_s;
}

std::optional<FieldOrder> declaredFieldOrderOf(QByteArrayView ffprobeOutput)
{
    std::optional<FieldOrder> order;
    forEachLine(ffprobeOutput, [&order](QByteArrayView line) {
        // The first line that names an order wins. Lines for other entries, such as
        // codec_name=h264, match nothing below and are passed over. With no such line at all the
        // result is empty, which differs from a header that says unknown.
        if (order || line.isEmpty())
            return;
        if (line.startsWith("field_order="))
            line = line.sliced(12);
        if (line == "progressive")
            order = FieldOrder::Progressive;
        else if (line == "tt" || line == "tb")
            order = FieldOrder::TopFirst;
        else if (line == "bb" || line == "bt")
            order = FieldOrder::BottomFirst;
        else if (line == "unknown")
            order = FieldOrder::Unknown;
    });
    return order;
}

std::optional<IdetCounts> idetCountsOf(QByteArrayView line, bool *multi)
{
    const bool isMulti = line.contains("Multi frame detection:");
    if (!isMulti && !line.contains("Single frame detection:"))
        return std::nullopt;
    const std::optional<qint64> tff = countAfter(line, "TFF:");
    const std::optional<qint64> bff = countAfter(line, "BFF:");
    const std::optional<qint64> progressive = countAfter(line, "Progressive:");
    const std::optional<qint64> undetermined = countAfter(line, "Undetermined:");
    // All four numbers or none: a line cut short gives no counts, and multi is then left
    // untouched. "Multi frame detection: TFF: 120 BFF: 3 Progressive: 40 Undetermined: 7" gives
    // 120, 3, 40 and 7, with multi set to true.
    if (!tff || !bff || !progressive || !undetermined)
        return std::nullopt;
    if (multi)
        *multi = isMulti;
    return IdetCounts {*tff, *bff, *progressive, *undetermined};
}

IdetSummary idetSummaryOf(QByteArrayView ffmpegErrorOutput)
{
    IdetSummary summary;
    // FFmpeg ends its progress lines with "\r"; a summary line may follow one on the same line
    forEachLine(ffmpegErrorOutput, [&summary](QByteArrayView line) {
        const qsizetype cr = line.lastIndexOf('\r');
        if (cr >= 0)
            line = line.sliced(cr + 1);
        bool multi = false;
        // A later line of the same kind replaces an earlier one, so the last counts printed are
        // those kept.
        if (const std::optional<IdetCounts> counts = idetCountsOf(line, &multi))
            (multi ? summary.multiFrame : summary.singleFrame) = counts;
    });
    return summary;
}

QList<FieldOrder> keyFrameFlagsOf(QByteArrayView ffprobeOutput)
{
    QList<FieldOrder> flags;
    forEachLine(ffprobeOutput, [&flags](QByteArrayView line) {
        const QList<QByteArrayView> fields = [&line] {
            QList<QByteArrayView> parts;
            for (qsizetype comma; (comma = line.indexOf(',')) >= 0; line = line.sliced(comma + 1))
                parts.append(line.first(comma));
            parts.append(line);
            return parts;
        }();
        // Fields after the second are ignored, and a line whose first two are not 0 or 1 is left
        // out. An entry's place in the list is therefore not certain to be the key frame's number.
        if (fields.size() < 2 || (fields[0] != "0" && fields[0] != "1")
            || (fields[1] != "0" && fields[1] != "1"))
            return;
        // The second flag matters only when the first says interlaced: "0,1" is progressive, "1,1"
        // top first, "1,0" bottom first.
        flags.append(fields[0] == "0" ? FieldOrder::Progressive
                : fields[1] == "1"    ? FieldOrder::TopFirst
                                      : FieldOrder::BottomFirst);
    });
    return flags;
}

ToolCommand fieldOrderProbeCommand(const QString &ffprobe, const QString &source)
{
    return {ffprobe,
        {u"-v"_s, u"error"_s, u"-select_streams"_s, u"v:0"_s, u"-show_entries"_s,
            u"stream=field_order,codec_name,width,height,r_frame_rate:format=duration"_s, u"-of"_s,
            u"default=nw=1"_s, toolInput(source)}};
}

ToolCommand keyFrameFlagsCommand(
    const QString &ffprobe, const QString &source, std::optional<int> endSeconds)
{
    // Only key frames are decoded, which keeps the probe short on long sources. p=0 leaves the
    // section's name out of each line, so that interlaced_frame is the first field, as
    // keyFrameFlagsOf expects.
    QStringList arguments {u"-v"_s, u"error"_s, u"-select_streams"_s, u"v:0"_s, u"-skip_frame"_s,
        u"nokey"_s, u"-show_entries"_s, u"frame=interlaced_frame,top_field_first"_s, u"-of"_s,
        u"csv=p=0"_s};
    // "%+30" reads the first 30 seconds; without a limit the whole source is read.
    if (endSeconds)
        arguments << u"-read_intervals"_s << u"%+"_s + endArgument(*endSeconds);
    arguments << toolInput(source);
    return {ffprobe, arguments};
}

ToolCommand keyframeIndexCommand(const QString &ffprobe, const QString &source)
{
    // Asks for packets, not frames, so nothing is decoded. Here the csv keeps the section names,
    // which tell the stream's line from the packets' lines.
    return {ffprobe,
        {u"-v"_s, u"error"_s, u"-select_streams"_s, u"v:0"_s, u"-show_entries"_s,
            u"stream=codec_name,r_frame_rate:packet=pts_time,pos,flags"_s, u"-of"_s, u"csv"_s,
            toolInput(source)}};
}

ToolCommand idetCommand(
    const QString &ffmpeg, const QString &source, std::optional<int> endSeconds, int threads)
{
    QStringList arguments {u"-nostdin"_s, u"-hide_banner"_s};
    // At 0 or below, the number of threads is left to FFmpeg.
    if (threads > 0)
        arguments << u"-threads"_s << QString::number(threads);
    // As an input option the limit stops the reading itself, as the passes' -endpos does
    if (endSeconds)
        arguments << u"-t"_s << endArgument(*endSeconds);
    arguments << u"-i"_s << toolInput(source) << u"-an"_s << u"-sn"_s << u"-vf"_s << idetFilters()
              << u"-f"_s << u"null"_s << u"-"_s;
    return {ffmpeg, arguments};
}

ToolCommand idetPieceCommand(const QString &ffmpeg, const QString &source, double seekSeconds,
    double durationSeconds, int threads)
{
    // After a seek FFmpeg would start the timestamps near zero; -copyts keeps the source's own, so
    // the calls printed for a piece can be placed in the whole.
    QStringList arguments {u"-nostdin"_s, u"-hide_banner"_s, u"-copyts"_s};
    if (threads > 0)
        arguments << u"-threads"_s << QString::number(threads);
    // A seek of 0 is left out, and a duration of 0 or less means up to the source's end. Three
    // decimals in fixed notation avoid an exponent in the argument.
    if (seekSeconds > 0.0)
        arguments << u"-ss"_s << QString::number(seekSeconds, 'f', 3);
    if (durationSeconds > 0.0)
        arguments << u"-t"_s << QString::number(durationSeconds, 'f', 3);
    arguments << u"-i"_s << toolInput(source) << u"-an"_s << u"-sn"_s << u"-vf"_s << idetFilters()
              << u"-f"_s << u"null"_s << u"-"_s;
    return {ffmpeg, arguments};
}

FieldOrderFinding fieldOrderFinding(
    std::optional<FieldOrder> declared, const std::optional<IdetSummary> &idet)
{
    FieldOrderFinding finding;
    finding.declared = declared.value_or(FieldOrder::Unknown);
    if (!idet) {
        finding.method = u"none"_s;
        finding.evidence = u"FFmpeg was not found, so the content's field order is unknown and "
                           "the timeline rests on the passes alone, without idet's call on each "
                           "frame"_s;
        return finding;
    }
    finding.method = u"idet"_s;
    // The multi-frame counts are preferred, and the single-frame ones serve only when those are
    // absent; the evidence text names which were used.
    const std::optional<IdetCounts> &counts
        = idet->multiFrame ? idet->multiFrame : idet->singleFrame;
    if (!counts) {
        finding.evidence = u"idet gave no counts"_s;
        return finding;
    }
    finding.evidence = QString::asprintf("%s frame detection: TFF %lld, BFF %lld, progressive "
                                         "%lld, undetermined %lld",
        idet->multiFrame ? "multi" : "single", counts->topFirst, counts->bottomFirst,
        counts->progressive, counts->undetermined);
    finding.content = fieldOrderOfCounts(*counts);
    return finding;
}

FieldOrder fieldOrderOfCounts(const IdetCounts &counts)
{
    const qint64 total
        = counts.topFirst + counts.bottomFirst + counts.progressive + counts.undetermined;
    const qint64 larger = qMax(counts.topFirst, counts.bottomFirst);
    const qint64 smaller = qMin(counts.topFirst, counts.bottomFirst);
    // An order needs at least 10 frames and 1 % of all frames, undetermined ones included. With 20
    // top-first among 3020 frames, 2000 is below 3020, so those few are taken for stray calls and
    // the content counts as progressive.
    const bool enough = larger >= 10 && larger * 100 >= total;
    // The larger side must also be four times the smaller: 400 against 90 is top first, but 400
    // against 120 falls short of 480 and ends as Unknown, however many progressive frames there
    // are. Equal counts cannot get through, so the comparison below never meets a tie.
    if (enough && larger >= 4 * smaller)
        return counts.topFirst > counts.bottomFirst ? FieldOrder::TopFirst
                                                    : FieldOrder::BottomFirst;
    if (!enough && counts.progressive > 0)
        return FieldOrder::Progressive;
    return FieldOrder::Unknown;
}
