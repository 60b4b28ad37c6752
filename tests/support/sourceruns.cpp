/*
 * Makes blocking calls of an analysis that reports by signals, by running an event loop until the
 * signal or the timeout comes. A probe, where one is needed, runs in its own analysis and hands
 * its length to the one that plays the passes.
 */
#include "sourceruns.h"

#include "report/sourcejson.h"
#include "standin.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QTimer>

namespace TestSupport {

namespace {

// Waits for one of the analysis's signals; false when the time ran out first
template<typename Signal>
bool waitFor(
    SourceAnalysis &analysis, Signal signal, int timeoutMs, const std::function<void()> &start)
{
    QEventLoop loop;
    bool ended = false;
    // Connected before start() runs, and ended is checked before exec(): a signal sent from within
    // start() would otherwise be lost, as quit() does nothing to a loop not yet running.
    QObject::connect(&analysis, signal, &loop, [&] {
        ended = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    start();
    if (!ended)
        loop.exec();
    return ended;
}

} // namespace

SourceResult analyseSource(const QString &source, double percent, const Player &player,
    SourceAnalysis::PassOrder order, int timeoutMs)
{
    double length = 0.0;
    SourceResult probed;
    // At 0 or at 100 and above there is no probe, and the length stays 0. Each stage has the whole
    // timeout to itself.
    if (percent > 0.0 && percent < 100.0) {
        SourceAnalysis probe(source, percent, player);
        if (!waitFor(probe, &SourceAnalysis::probeFinished, timeoutMs, [&] { probe.probe(); })) {
            probed.error = QStringLiteral("timed out");
            return probed;
        }
        probed = probe.takeResult();
        length = probe.length();
        if (!probed.error.isEmpty())
            return probed;
    }
    SourceAnalysis analysis(source, percent, player, length);
    analysis.setPassOrder(order);
    if (!waitFor(analysis, &SourceAnalysis::finished, timeoutMs, [&] { analysis.analyse(); })) {
        probed.error = QStringLiteral("timed out");
        return probed;
    }
    SourceResult result = analysis.takeResult();
    // The probe ran in another analysis, so its log has to be carried over.
    result.probeLog = probed.probeLog;
    return result;
}

QString everythingTold(const SourceResult &result)
{
    return maskElapsedTimes((result.probeLog + result.passLog).join(u'\n')) + u'\n'
        + QString::fromUtf8(QJsonDocument(sourceJson(result, true)).toJson());
}

} // namespace TestSupport
