#pragma once

// Sources built for the insight's suites: both passes of a synthetic source, passes of given
// durations, the recorded passes of a labelled clip, and timelines set by hand.

#include "cadence/pullupcapture.h"
#include "insight/insight.h"

#include <QFile>
#include <QMetaType>
#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(ScanType)
Q_DECLARE_METATYPE(FieldOrder)
Q_DECLARE_METATYPE(std::optional<FieldOrder>)
Q_DECLARE_METATYPE(Segment)
Q_DECLARE_METATYPE(Pulldown)
Q_DECLARE_METATYPE(AnalysedShare)
Q_DECLARE_METATYPE(std::optional<Decision>)

using ClockSamples = QList<QPair<int, int>>; // frames accounted for, tenths shown
using FrameTimes = QList<QPair<int, double>>; // a frame and its seconds

inline constexpr double ntsc = 30000.0 / 1001.0;

// A verdict as the decision hands it over: the family that counts and the text that is quoted
inline std::optional<Decision> verdictOf(Family family, const QString &text)
{
    return Decision {DecisionStep::Otherwise, text, family};
}

// The lines one pass's capture retains, as the integration feeds them
inline PassFrames framesOf(const QList<QByteArray> &lines)
{
    PassFrames frames;
    for (const QByteArray &line : lines)
        frames.add(line);
    return frames;
}

// Both passes of a synthetic source, written as the player writes them: a status update per
// decoded frame, then the filter's lines of the output frames that frame completed. Pass 2
// gives one output frame of two fields per decoded frame; pass 1 on telecined video one per film
// frame, of three or two fields (a piece cut out of telecined video can begin or end with a
// part of one), so that it gives no output for one decoded frame in five.
struct SyntheticSource
{
    QList<QByteArray> firstPass;
    QList<QByteArray> secondPass;
    std::vector<IdetFrame> idet; // what idet calls each frame, as it calls clean video
    int frames = 0;
    double rate = ntsc; // of the status lines' clock

    // A stretch of a type; for telecine, phase is the decoded frame of the 3:2 cycle where it
    // starts
    SyntheticSource &add(ScanType type, int count, int phase = 0)
    {
        // The cycle's ten fields: film frames of three, two, three and two fields
        static const int filmFrameOfField[] = {0, 0, 0, 1, 1, 2, 2, 2, 3, 3};
        int runStart = 0; // the first field of the film frame that pass 1 is in, in the piece
        for (int i = 0; i < count; ++i) {
            const int frame = frames++;
            const QByteArray status = QByteArray("V:") + QByteArray::number(frame / rate, 'f', 1)
                + ' ' + QByteArray::number(frame + 2) + "/ " + QByteArray::number(frame + 2)
                + " ??% ??% ??,?% 0 0 100.00x \x1b[J";
            firstPass << status;
            secondPass << status;
            // idet: combed frames top first, clean ones progressive, nothing on a still; two
            // fields of each 3:2 cycle repeated
            const IdetCall call = type == ScanType::Interlaced ? IdetCall::TopFirst
                : type == ScanType::Progressive                ? IdetCall::Progressive
                : type == ScanType::Telecine && (phase + i) % 5 >= 2 && (phase + i) % 5 <= 3
                ? IdetCall::TopFirst
                : type == ScanType::Telecine ? IdetCall::Progressive
                                             : IdetCall::Undetermined;
            const bool repeated
                = type == ScanType::Telecine && ((phase + i) % 5 == 1 || (phase + i) % 5 == 3);
            idet.push_back({call, call, repeated ? IdetRepeat::Top : IdetRepeat::Neither});
            const char *second = type == ScanType::NoMotion ? ".0..1..2..3." : ".0++1..2+.3.";
            secondPass << "affinity: "_ba + second << "breaks:   .0..1..2..3."_ba
                       << "duration: 2"_ba;
            if (type != ScanType::Telecine) {
                const char *first = type == ScanType::Interlaced ? ".0..1..2..3."
                    : type == ScanType::NoMotion                 ? ".0..1..2..3."
                                                                 : ".0++1..2+.3.";
                addFirstPassOutput(first, 2);
                continue;
            }
            // The film frames that end with this decoded frame's two fields, or with the piece
            for (int field = 2 * i; field < 2 * i + 2; ++field) {
                const int cycleField = (2 * phase + field) % 10;
                const bool lastOfPiece = field == 2 * count - 1;
                if (!lastOfPiece
                    && filmFrameOfField[cycleField] == filmFrameOfField[(cycleField + 1) % 10])
                    continue;
                const int duration = field + 1 - runStart;
                addFirstPassOutput(duration == 3 ? ".0+.1.+2..3+"
                        : duration == 2          ? ".0++1..2+.3."
                                                 : ".0+.1..2..3.",
                    duration);
                runStart = field + 1;
            }
        }
        return *this;
    }

    void addFirstPassOutput(const char *affinity, int duration)
    {
        firstPass << "affinity: "_ba + affinity << "breaks:   .0..1..2..3."_ba
                  << "duration: "_ba + QByteArray::number(duration);
    }

    Timeline timeline(bool withIdet = false) const
    {
        return timelineOf(framesOf(firstPass), framesOf(secondPass), rate, {},
            withIdet ? IdetFrames::of(idet) : IdetFrames());
    }
};

// A pass of one output frame per decoded frame, of the given durations in fields, each
// affinity entry pairing the fields inside its frame unless still
inline PassFrames passOfDurations(const QList<int> &durations, const QList<bool> &still = {})
{
    QList<QByteArray> lines;
    for (qsizetype i = 0; i < durations.size(); ++i) {
        lines << "V:" + QByteArray::number(i / ntsc, 'f', 1) + ' ' + QByteArray::number(i + 2)
                + "/ " + QByteArray::number(i + 2) + " ??% ??% ??,?% 0 0 100.00x \x1b[J";
        const bool isStill = still.value(i, false);
        lines << "affinity: "_ba + (isStill ? ".0+.1..2..3." : ".0++1..2+.3.")
              << "breaks:   .0..1..2..3."_ba
              << "duration: "_ba + QByteArray::number(durations[i]);
    }
    return framesOf(lines);
}

// A cycle of durations repeated to the given count
inline QList<int> repeatedCycle(const QList<int> &cycle, int count)
{
    QList<int> durations;
    while (durations.size() < count)
        durations.append(cycle.at(durations.size() % cycle.size()));
    return durations;
}

inline QByteArray recorded(const char *name)
{
    QFile file(QStringLiteral(TEST_DATA_DIR "/") + QLatin1StringView(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file.fileName()));
    return file.readAll();
}

inline PassFrames recordedPass(const char *name)
{
    PullupCapture capture;
    capture.feed(recorded(name));
    capture.finish();
    PassFrames frames;
    for (qsizetype i = 0; i < capture.lines().size(); ++i)
        frames.add(capture.lines().at(i));
    return frames;
}

inline Timeline timelineWith(const QList<Segment> &segments, double fps = ntsc)
{
    Timeline timeline;
    timeline.clock.fps = fps;
    timeline.segments = segments;
    timeline.analysedFrames = segments.isEmpty() ? 0 : segments.last().endFrame;
    timeline.windowFrames = 60;
    timeline.hopFrames = 15;
    return timeline;
}

inline QStringList codesOf(const QList<InsightWarning> &warnings)
{
    QStringList codes;
    for (const InsightWarning &w : warnings)
        codes.append(w.code);
    return codes;
}
