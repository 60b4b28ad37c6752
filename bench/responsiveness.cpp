// The real window (offscreen) analysing a two-hour source whose player writes each pass's output
// as fast as the pipe takes it. A timer that wants to fire every millisecond records how long the
// event loop kept it waiting: the longest of these stalls is how long a click or a repaint would
// have had to wait. The same timer reads the status label, which must follow the position
// through each pass.
//
//   vantrel-responsiveness [STALL_GOAL_MS]      exit status 1 when the run or the label went wrong

#include "cadence/pullupcapture.h"
#include "passlog.h"
#include "windowdriver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace TestSupport;
using namespace Qt::StringLiterals;

namespace {

struct Stall
{
    double ms = 0.0;
    double atSeconds = 0.0; // since Analyse was pressed
    bool logGrew = false; // a pass started or ended, or the report came, while the loop was held
};

// The positions the status lines of one pass show, in order, as the label shows them, and how
// far the label has followed them
struct PassPositions
{
    QStringList positions;
    qsizetype followed = -1; // the index of the last position the label showed
    int seen = 0; // label texts seen in this pass
};

PassPositions positionsOf(const QByteArray &log)
{
    PullupCapture capture;
    capture.feed(log);
    capture.finish();
    PassPositions pass;
    for (qsizetype i = 0; i < capture.lines().size(); ++i) {
        if (capture.lines().at(i).startsWith("V:"))
            pass.positions.append(statusPosition(capture.lines().at(i)));
    }
    return pass;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const double goalMs = argc > 1 ? std::atof(argv[1]) : 50.0;

    QTemporaryDir folder;
    const QString source = folder.filePath(u"feature.mpg"_s);
    writeFile(source);
    StandinPlayer player;
    std::printf("Writing the two-hour pass logs (%d frames each) ...\n", twoHourFrames);
    std::vector<PassPositions> passes;
    for (int pass = 1; pass <= 2; ++pass) {
        const QString path = folder.filePath(u"pass%1.log"_s.arg(pass));
        const QByteArray log = twoHourPassLog(pass);
        if (writeFile(path, log) != path || QFileInfo(path).size() != log.size())
            qFatal("cannot write %s", qPrintable(path));
        StandinPlayer::writeScript(source, u"pass%1"_s.arg(pass), u"file "_s + path + u'\n');
        passes.push_back(positionsOf(log));
    }

    MessageBoxCloser boxes;
    Vantrel window;
    const WindowDriver driver(window);
    window.show();
    auto *label = driver.widget<QLabel>("label");
    auto *log = driver.widget<QTextBrowser>("textBrowser");
    driver.add({source});
    driver.setShare(100.0);

    const QString finished = u"Analyse is finished!"_s;
    std::vector<Stall> stalls;
    size_t currentPass = 0;
    QStringList strayTexts; // label texts that no status line of the pass ahead shows
    QString lastLabel;
    QElapsedTimer clock;
    qint64 lastTick = 0;
    int lastBlockCount = 0;
    long ticks = 0;
    bool timedOut = false;

    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const int blockCount = log->document()->blockCount();
        stalls.push_back(
            Stall {double(now - lastTick) / 1e6, double(now) / 1e9, blockCount != lastBlockCount});
        lastTick = now;
        lastBlockCount = blockCount;
        ++ticks;

        // Each text the label shows must be a later position of the pass than the one before,
        // or the first positions of the next pass
        const QString text = label->text();
        if (text != lastLabel && text != finished) {
            lastLabel = text;
            for (size_t pass = currentPass; pass < passes.size(); ++pass) {
                PassPositions &positions = passes.at(pass);
                const qsizetype at = positions.positions.indexOf(text, positions.followed + 1);
                if (at >= 0) {
                    positions.followed = at;
                    ++positions.seen;
                    currentPass = pass;
                    break;
                }
                if (pass + 1 == passes.size())
                    strayTexts.append(text);
            }
        }
        if (text == finished)
            application.quit();
        if (now > 300'000'000'000LL) {
            timedOut = true;
            application.quit();
        }
    });

    std::printf("Analysing ...\n");
    std::fflush(stdout);
    QTimer::singleShot(0, [&] {
        clock.start();
        lastBlockCount = log->document()->blockCount();
        lastLabel = label->text();
        ticker.start();
        driver.pressAnalyse();
    });
    application.exec();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    ticker.stop();

    std::vector<Stall> sorted = stalls;
    std::sort(
        sorted.begin(), sorted.end(), [](const Stall &a, const Stall &b) { return a.ms > b.ms; });
    const auto longestOf = [&](bool logGrew) {
        for (const Stall &stall : sorted) {
            if (stall.logGrew == logGrew)
                return stall;
        }
        return Stall {};
    };
    const Stall whileWriting = longestOf(false);
    const Stall atPassEdges = longestOf(true);
    const double longest = std::max(whileWriting.ms, atPassEdges.ms);

    const QString logText = log->toPlainText();
    const qsizetype verdictAt = logText.lastIndexOf(u" => "_s);
    const QString verdict = verdictAt < 0 ? u"(none)"_s : logText.mid(verdictAt + 4).trimmed();

    std::printf(
        "Run: %.2f s for two passes of %d frames (%.0f frames per second), %ld timer ticks\n",
        seconds, twoHourFrames, 2.0 * twoHourFrames / seconds, ticks);
    for (const QString &line : logText.split(u'\n')) {
        if (line.startsWith(u"mplayer finished"_s))
            std::printf("  %s\n", qPrintable(line));
    }
    std::printf("Verdict: %s\n", qPrintable(verdict));
    std::printf("Longest stall while the player writes: %.1f ms (at %.2f s)\n", whileWriting.ms,
        whileWriting.atSeconds);
    std::printf("Longest stall at a pass's start or end: %.1f ms (at %.2f s)\n", atPassEdges.ms,
        atPassEdges.atSeconds);
    int over16 = 0;
    for (const Stall &stall : stalls)
        over16 += stall.ms > 16.0;
    std::printf("Stalls over 16 ms: %d; the longest:", over16);
    for (size_t i = 0; i < sorted.size() && i < 5; ++i)
        std::printf(" %.1f ms at %.2f s%s;", sorted.at(i).ms, sorted.at(i).atSeconds,
            sorted.at(i).logGrew ? " (log grew)" : "");
    std::printf("\n");

    bool labelFollowed = strayTexts.isEmpty();
    for (size_t i = 0; i < passes.size(); ++i) {
        const PassPositions &pass = passes.at(i);
        const QString last = pass.followed < 0 ? u"none"_s : pass.positions.at(pass.followed);
        std::printf("Status label, pass %zu: %d positions seen, the last %s (status line %lld of "
                    "%lld)\n",
            i + 1, pass.seen, qPrintable(last), static_cast<long long>(pass.followed + 1),
            static_cast<long long>(pass.positions.size()));
        // The last read of a pass ends with its last status lines
        labelFollowed
            = labelFollowed && pass.seen >= 10 && pass.followed + 10 >= pass.positions.size();
    }
    if (!strayTexts.isEmpty())
        std::printf("Status label texts that are no position of the pass: %s\n",
            qPrintable(strayTexts.mid(0, 5).join(u", "_s)));
    std::printf("Status label followed the position: %s; last text: %s\n",
        labelFollowed ? "yes" : "no", qPrintable(label->text()));
    std::printf("Goal, no stall over %.0f ms: %s (longest %.1f ms)\n", goalMs,
        longest <= goalMs ? "met" : "MISSED", longest);

    const bool ok = !timedOut && label->text() == finished && verdictAt >= 0 && labelFollowed
        && boxes.boxes().isEmpty();
    if (!ok)
        std::printf("The run went wrong%s\n", timedOut ? ": it did not finish in 300 s" : "");
    return ok ? 0 : 1;
}
