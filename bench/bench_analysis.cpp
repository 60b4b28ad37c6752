// The analysis of a two-hour source, step by step: capture of a pass's output in the small reads
// a player writes and in the large reads of a full pipe, evaluation of the retained lines, and
// the decision and report of the two passes. Each step is measured over a whole two-hour source
// and shows its throughput in the player's output (MB/s) and its cost per frame.

#include "cadence/cadencestats.h"
#include "cadence/pullupcapture.h"
#include "classification/classification.h"
#include "classification/report.h"
#include "passlog.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

struct Source
{
    QByteArray log[2]; // the output of pass 1 and pass 2
    PullupCapture capture[2];
    CadenceStats stats[2];
    // Pass 2 evaluated once more: a source whose passes agree, so the decision compares their
    // entry lists entry by entry (lists of unequal length are not compared)
    CadenceStats samePass;
};

const Source &twoHourSource()
{
    static const Source source = [] {
        Source s;
        for (int pass = 0; pass < 2; ++pass) {
            s.log[pass] = twoHourPassLog(pass + 1);
            s.capture[pass].feed(s.log[pass]);
            s.capture[pass].finish();
            s.stats[pass] = evaluate(s.capture[pass].lines());
        }
        s.samePass = evaluate(s.capture[1].lines());
        return s;
    }();
    return source;
}

// Throughput in bytes of player output, and the time per frame of the source
void setThroughput(benchmark::State &state, qsizetype bytes)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.counters["frames"]
        = benchmark::Counter(twoHourFrames, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["time_per_frame"] = benchmark::Counter(
        twoHourFrames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One pass's output fed in reads of a fixed size, as the window's slot receives it
void BM_Capture(benchmark::State &state)
{
    const qsizetype readSize = qsizetype(state.range(0));
    const QByteArray &log = twoHourSource().log[1];
    PullupCapture capture;
    for (auto _ : state) {
        capture.clear();
        for (qsizetype at = 0; at < log.size(); at += readSize)
            benchmark::DoNotOptimize(
                capture.feed(QByteArrayView(log).sliced(at, qMin(readSize, log.size() - at))));
        benchmark::DoNotOptimize(capture.finish());
    }
    state.counters["retained_lines"] = double(capture.lines().size());
    setThroughput(state, log.size());
}
BENCHMARK(BM_Capture)
    ->ArgName("read_bytes")
    ->Arg(100)
    ->Arg(64 * 1024)
    ->Unit(benchmark::kMillisecond);

// The statistics of one pass from its retained lines, as at the end of the pass
void BM_Evaluate(benchmark::State &state)
{
    const Source &source = twoHourSource();
    for (auto _ : state)
        benchmark::DoNotOptimize(evaluate(source.capture[1].lines()));
    state.counters["retained_lines"] = double(source.capture[1].lines().size());
    setThroughput(state, source.log[1].size());
}
BENCHMARK(BM_Evaluate)->Unit(benchmark::kMillisecond);

// The decision and report of the source from the statistics of its two passes
void BM_Report(benchmark::State &state)
{
    const Source &source = twoHourSource();
    const bool agreeing = state.range(0) == 1;
    const CadenceStats &first = agreeing ? source.samePass : source.stats[0];
    const CadenceStats &second = source.stats[1];
    for (auto _ : state) {
        const Classification classification = classify(first, second);
        benchmark::DoNotOptimize(reportText(first, second, classification));
    }
    setThroughput(state, source.log[0].size() + source.log[1].size());
}
BENCHMARK(BM_Report)->ArgName("equal_lists")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The console's table, then each step in plain figures: MB/s of player output and ns per frame
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    // Colours only on a terminal
    SummaryReporter()
        : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular)
    { }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            // With repetitions, their median stands for the benchmark
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.error_occurred || !(single || median))
                continue;
            const auto bytes = run.counters.find("bytes_per_second");
            const auto perFrame = run.counters.find("time_per_frame");
            if (bytes == run.counters.end() || perFrame == run.counters.end())
                continue;
            char line[256];
            std::snprintf(line, sizeof line,
                "%-28s %9.1f MB/s %9.1f ns per frame %9.2f ms per two-hour run\n",
                run.run_name.str().c_str(), bytes->second.value / 1e6, perFrame->second.value * 1e9,
                perFrame->second.value * twoHourFrames * 1e3);
            m_summary += line;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const Source &source = twoHourSource();
        std::printf(
            "\nTwo-hour source: %d frames; pass 1 %.1f MB, %lld retained lines; pass 2 %.1f MB, "
            "%lld retained lines\n",
            twoHourFrames, source.log[0].size() / 1e6,
            static_cast<long long>(source.capture[0].lines().size()), source.log[1].size() / 1e6,
            static_cast<long long>(source.capture[1].lines().size()));
        std::printf("%s", m_summary.c_str());
    }

private:
    std::string m_summary;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    twoHourSource(); // built before any timing starts
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
