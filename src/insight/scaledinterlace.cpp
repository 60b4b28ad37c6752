/*
 * Detects interlaced video that was enlarged with its combs by measuring it again at smaller
 * heights. The heights chosen for a picture go into one FFmpeg command, its error output is parsed
 * back into counts per height, and the height with the largest interlaced share decides the
 * warning. The height travels in the filter's instance name, so command and parser must spell that
 * name alike.
 */
#include "scaledinterlace.h"

#include "insightrules.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// An idet's name as the command gives it, and its lines: "idet@lines576"
constexpr QByteArrayView namePrefix = "[idet@lines";

} // namespace

QList<int> interlacedHeightsBelow(int lines)
{
    QList<int> heights;
    for (const int standard : {480, 576, 1080}) {
        if (standard * insightrules::scaledFromAtMost < lines)
            heights.append(standard);
    }
    return heights;
}

// Needs at least one height: with none, the graph splits into nothing and no output is mapped.
ToolCommand scaledIdetCommand(
    const QString &ffmpeg, const QString &source, const QList<int> &heights, int seconds)
{
    // One decoding, split to a scaler and an idet for each height, each into an output of its own
    QString graph = u"[0:v]split=%1"_s.arg(heights.size());
    for (qsizetype k = 0; k < heights.size(); ++k)
        graph += u"[in%1]"_s.arg(k);
    QStringList outputs;
    for (qsizetype k = 0; k < heights.size(); ++k) {
        // Height 576 at k = 1 gives "[in1]scale=-2:576,idet@lines576[out1]"; the -2 keeps the
        // aspect ratio with an even width.
        graph += u";[in%1]scale=-2:%2,idet@lines%2[out%1]"_s.arg(k).arg(heights[k]);
        outputs << u"-map"_s << u"[out%1]"_s.arg(k) << u"-f"_s << u"null"_s << u"-"_s;
    }
    // Placed before -i, -t limits how much of the source is read.
    QStringList arguments {u"-nostdin"_s, u"-hide_banner"_s, u"-t"_s,
        QString::number(qMax(seconds, 1)), u"-i"_s, toolInput(source), u"-an"_s, u"-sn"_s,
        u"-filter_complex"_s, graph};
    return {ffmpeg, arguments + outputs};
}

QList<ScaledIdet> scaledIdetOf(QByteArrayView ffmpegErrorOutput)
{
    QList<ScaledIdet> scaled;
    while (!ffmpegErrorOutput.isEmpty()) {
        const qsizetype newline = ffmpegErrorOutput.indexOf('\n');
        QByteArrayView line = newline >= 0 ? ffmpegErrorOutput.first(newline) : ffmpegErrorOutput;
        // A last line without a newline is still parsed, and the emptied view then ends the loop.
        ffmpegErrorOutput = newline >= 0 ? ffmpegErrorOutput.sliced(newline + 1) : QByteArrayView();
        // FFmpeg ends its progress lines with "\r"; a summary line may follow one
        const qsizetype cr = line.lastIndexOf('\r');
        if (cr >= 0)
            line = line.sliced(cr + 1);
        const qsizetype at = line.indexOf(namePrefix);
        bool multi = false;
        const std::optional<IdetCounts> counts = idetCountsOf(line, &multi);
        if (at < 0 || !counts || !multi)
            continue;
        bool ok = false;
        const QByteArrayView rest = line.sliced(at + namePrefix.size());
        // The number ends at the first space; without one the slice is empty, toInt fails and the
        // line is skipped.
        const int lines = rest.first(qMax<qsizetype>(0, rest.indexOf(' '))).toInt(&ok);
        if (!ok || lines <= 0)
            continue;
        // FFmpeg sets the graph up twice; the counts that come last are those of the run
        const auto same = std::find_if(scaled.begin(), scaled.end(),
            [lines](const ScaledIdet &s) { return s.lines == lines; });
        if (same != scaled.end())
            same->counts = *counts;
        else
            scaled.append({lines, *counts});
    }
    return scaled;
}

QString scaledInterlaceText(
    int codedLines, const std::optional<IdetSummary> &idet, const QList<ScaledIdet> &scaled)
{
    using namespace insightrules;
    // Undetermined frames count in the total, so 60 top, 10 bottom, 20 progressive and 10
    // undetermined give 0.7; with fewer than scaledIdetFrames frames the share is 0.
    const auto interlacedShare = [](const IdetCounts &c) {
        const qint64 all = c.topFirst + c.bottomFirst + c.progressive + c.undetermined;
        return all >= scaledIdetFrames ? double(c.topFirst + c.bottomFirst) / double(all) : 0.0;
    };
    // At its coded size already combed: plain interlaced video, which the rest tells
    if (idet && idet->multiFrame && interlacedShare(*idet->multiFrame) > scaledCodedShare)
        return {};
    // On equal shares the earlier entry stays, and best points into scaled, so nothing is copied.
    const ScaledIdet *best = nullptr;
    for (const ScaledIdet &s : scaled) {
        if (interlacedShare(s.counts) >= scaledInterlacedShare
            && (!best || interlacedShare(s.counts) > interlacedShare(best->counts)))
            best = &s;
    }
    // Only a height below the coded one can mean enlargement.
    if (!best || codedLines <= best->lines)
        return {};
    // A tie reads as top-first.
    const bool top = best->counts.topFirst >= best->counts.bottomFirst;
    return insightrules::tr(
        "Interlaced video scaled without deinterlacing: scaled back to %1 lines, %2 % of "
        "its frames are interlaced %3, where at its %4 lines idet finds few. Its fields "
        "are smeared over %5 lines, and a deinterlacer can no longer undo it cleanly.")
        .arg(best->lines)
        .arg(qRound(100.0 * interlacedShare(best->counts)))
        .arg(top ? u"top-first"_s : u"bottom-first"_s)
        .arg(codedLines)
        .arg(QString::number(double(codedLines) / best->lines, 'f', 1));
}
