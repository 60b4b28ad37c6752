// What reading a recorded two-hour source costs: both passes' output captured in the reads of a
// full pipe, the statistics, the decision and the report, and the insight over idet's calls on
// every frame, against a plain reader of the same bytes that only splits them into lines and
// reads each line's numbers (the least any reader of these logs must do). Processor time, the
// least of several rounds, since the other processes of a busy machine only ever add to it.
//   vantrel-recorded-read [ROUNDS]

#include "cadence/pullupcapture.h"
#include "classification/classification.h"
#include "classification/report.h"
#include "insight/insight.h"
#include "passlog.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

double cpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// idet's per-frame output over the whole source, as the metadata filter prints it
QByteArray twoHourIdetLog()
{
    static const char *const calls[] = {"tff", "tff", "progressive", "tff", "undetermined"};
    QByteArray log;
    log.reserve(qsizetype(twoHourFrames) * 170);
    for (int frame = 0; frame < twoHourFrames; ++frame) {
        const char *call = calls[frame % 5];
        log += "frame:" + QByteArray::number(frame)
            + "    pts:" + QByteArray::number(frame * 3003LL)
            + "    pts_time:" + QByteArray::number(frame * 1001.0 / 30000.0) + '\n'
            + "lavfi.idet.repeated.current_frame=neither\nlavfi.idet.single.current_frame=" + call
            + "\nlavfi.idet.multiple.current_frame=" + call + '\n';
    }
    return log;
}

// Lines, and in each line every number: what a reader that understood nothing would still do
long long plainRead(const QByteArray &text)
{
    long long sum = 0;
    const char *at = text.constData();
    const char *const end = at + text.size();
    while (at < end) {
        const char *newline = static_cast<const char *>(std::memchr(at, '\n', size_t(end - at)));
        const char *lineEnd = newline ? newline : end;
        for (const char *c = at; c < lineEnd; ++c) {
            if (*c >= '0' && *c <= '9') {
                char *after = nullptr;
                sum += std::strtol(c, &after, 10);
                c = after - 1;
            }
        }
        ++sum;
        at = lineEnd + 1;
    }
    return sum;
}

PullupCapture captured(const QByteArray &log)
{
    constexpr qsizetype pipeRead = 64 * 1024;
    PullupCapture capture;
    for (qsizetype at = 0; at < log.size(); at += pipeRead)
        capture.feed(QByteArrayView(log).sliced(at, qMin(pipeRead, log.size() - at)));
    capture.finish();
    return capture;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const QByteArray logs[2] = {twoHourPassLog(1), twoHourPassLog(2)};
    const QByteArray idetLog = twoHourIdetLog();

    double plainBest = 1e9, readBest = 1e9, captureBest = 1e9, idetBest = 1e9, insightBest = 1e9;
    QString verdict;
    int segments = 0;
    for (int round = 0; round < rounds; ++round) {
        const double plainStart = cpuSeconds();
        long long sum = plainRead(logs[0]) + plainRead(logs[1]) + plainRead(idetLog);
        plainBest = std::min(plainBest, cpuSeconds() - plainStart);
        if (sum == 0)
            std::puts("");

        const double start = cpuSeconds();
        const PullupCapture first = captured(logs[0]);
        const PullupCapture second = captured(logs[1]);
        const Classification classification = classify(first.stats(), second.stats());
        const QString report = reportText(first.stats(), second.stats(), classification);
        const double capturedAt = cpuSeconds();
        InsightInputs inputs;
        inputs.fps = 30000.0 / 1001.0;
        inputs.verdict = classification.decision;
        inputs.idetFrames.feed(idetLog);
        inputs.idetFrames.finish();
        const double idetAt = cpuSeconds();
        const Insight insight = insightOf(first.frames(), second.frames(), inputs);
        const double done = cpuSeconds();
        captureBest = std::min(captureBest, capturedAt - start);
        idetBest = std::min(idetBest, idetAt - capturedAt);
        insightBest = std::min(insightBest, done - idetAt);
        readBest = std::min(readBest, done - start);
        verdict = classification.decision.verdict;
        segments = int(insight.timeline.segments.size()) + int(report.size() > 0 ? 0 : 1);
    }
    std::printf("Two-hour source (%d frames, %.1f + %.1f MB of pass output, %.1f MB of idet), "
                "least of %d rounds, cpu:\n",
        twoHourFrames, logs[0].size() / 1e6, logs[1].size() / 1e6, idetLog.size() / 1e6, rounds);
    std::printf("  plain reader            %6.0f ms\n", plainBest * 1e3);
    std::printf("  capture, statistics, decision and report %6.0f ms\n", captureBest * 1e3);
    std::printf("  idet's calls read       %6.0f ms\n", idetBest * 1e3);
    std::printf("  the insight             %6.0f ms\n", insightBest * 1e3);
    std::printf("  the whole read          %6.0f ms = %.2f of the plain reader's (verdict %s, %d "
                "segments)\n",
        readBest * 1e3, readBest / plainBest, qPrintable(verdict), segments);
    return 0;
}
