/*
 * Connects the batch, the fix queue and the interrupt watch to the chosen output, and decides when
 * the event loop stops and with which exit code. A result leaves the batch, gets its picture if
 * one is drawn, and goes either straight to the output or through the fix queue, which hands it
 * back with the outcome. The progress line is cleared before a result is written, as both may
 * share one terminal. Flags gathered on the way settle the exit code in endWhenDone(), while
 * m_ended marks a run cut short by a signal or by failed output.
 */
#include "runner.h"

#include "fix/fixqueue.h"
#include "fixprogress.h"
#include "options.h"
#include "output.h"
#include "plotter.h"
#include "progress.h"
#include "terminaltext.h"

#include <QCoreApplication>
#include <QTextStream>

CliRunner::CliRunner(const CliOptions &options, const QStringList &sources, const Player &player,
    QTextStream &out, QTextStream &err)
    : m_out(out)
    , m_err(err)
    , m_percent(options.percent)
    , m_batch(sources, options.percent, options.jobs, player)
    , m_output(options.format->make(out, err, options))
    , m_progress(std::make_unique<ProgressLine>(err, isTerminal(2)))
{
    m_batch.setPieces(options.pieces);
    m_batch.setSpread(options.spread, !options.spreadAsked);
    if (!options.plotFolder.isEmpty())
        m_plotter = std::make_unique<TimelinePlotter>(options.plotFolder);
    if (!options.fixFolder.isEmpty()) {
        FixSettings settings;
        settings.folder = options.fixFolder;
        settings.codec = options.fixCodec;
        settings.anyway = options.fixAnyway;
        settings.overwrite = options.overwrite;
        m_fixes = std::make_unique<FixQueue>(settings, options.jobs, player);
        m_fixProgress = std::make_unique<FixProgressLine>(err, isTerminal(2));
        connect(m_fixes.get(), &FixQueue::progressed, this,
            [this](int index, FixJob::Stage stage, double position, double total,
                const QString &source) {
                m_fixProgress->show(index, m_batch.size(), stage, position, total, source);
            });
        // The results go out in their order, each once its fix has ended
        connect(m_fixes.get(), &FixQueue::ready, this,
            [this](int index, const SourceResult &result, const FixOutcome *fix) {
                m_progress->clear();
                m_fixProgress->forget(index);
                // Without an outcome to report, the result is written as in a run without --fix.
                if (fix) {
                    m_output->sourceFixed(result, *fix);
                    m_allFixesClean = m_allFixesClean && fix->clean();
                } else {
                    m_output->sourceReady(result);
                }
                checkOutput();
            });
        connect(m_fixes.get(), &FixQueue::drained, this, [this] {
            // The queue may run empty while the batch still has sources to analyse, so draining
            // ends the run only once the batch has finished.
            if (m_batchFinished)
                endWhenDone();
        });
    }
    connect(&m_batch, &BatchAnalysis::probeReady, this, [this](const SourceResult &result) {
        m_progress->clear();
        m_output->probeReady(result);
        checkOutput();
    });
    connect(&m_batch, &BatchAnalysis::sourceReady, this, [this](const SourceResult &result) {
        // Relies on results arriving in the order of the sources: the counter then equals the
        // index under which show() stored the positions.
        m_progress->forget(m_sourcesHandedOn++);
        m_progress->clear();
        // Drawn before the result is handed on, so that the output and the fix queue both get the
        // one that names its picture.
        const SourceResult drawn = m_plotter && result.insight ? withPicture(result) : result;
        m_allVerdicts = m_allVerdicts && result.hasVerdict();
        if (m_fixes)
            m_fixes->add(drawn);
        else
            m_output->sourceReady(drawn);
        checkOutput();
    });
    connect(&m_batch, &BatchAnalysis::positionChanged, this,
        [this](int index, int pass, const QString &position) {
            m_progress->show(index, m_batch.size(), pass, position, m_batch.source(index),
                m_batch.passEnd(index));
        });
    connect(&m_batch, &BatchAnalysis::finished, this, [this] {
        m_batchFinished = true;
        // Counterpart of the drained handler: whichever of the batch and the queue finishes last
        // ends the run.
        if (!m_fixes || m_fixes->isDrained())
            endWhenDone();
    });
    // The sources done so far keep their results, whole: a JSON document is closed
    connect(&m_interrupts, &InterruptWatch::interrupted, this, [this](int signalNumber) {
        // After an earlier signal or failed output the closing steps are skipped, so the output is
        // not ended twice; only the exit code is set.
        if (!m_ended) {
            m_batch.abort();
            // An interrupted fix leaves nothing behind
            if (m_fixes)
                m_fixes->abort();
            m_progress->clear();
            // A reader that went away is written nothing more
            if (signalNumber != InterruptWatch::brokenPipeSignal())
                m_output->runEnded();
            m_ended = true;
        }
        // The shell's convention for an end by signal: SIGINT, number 2, gives 130.
        QCoreApplication::exit(128 + signalNumber);
    });
}

// Defined here because the header only forward-declares the types its unique_ptr members delete.
CliRunner::~CliRunner() = default;

int CliRunner::exec(bool allGathered)
{
    // Starting from allGathered makes a folder without files count like a source without verdict,
    // even if every source gets one.
    m_allVerdicts = allGathered;
    m_output->runStarted(m_percent);
    checkOutput();
    // QCoreApplication::exit() has no effect before the event loop runs, so a failure this early
    // must be returned directly.
    if (m_ended)
        return OutputFailed;
    m_batch.start();
    return QCoreApplication::exec();
}

void CliRunner::checkOutput()
{
    // A QTextStream keeps its error status until it is reset, so a failed write is still seen
    // here; m_ended keeps it from being handled twice.
    if (m_ended || m_out.status() == QTextStream::Ok)
        return;
    m_ended = true;
    m_batch.abort();
    if (m_fixes)
        m_fixes->abort();
    m_progress->clear();
    // The reader has what it wanted (`| head -1`): end as the broken pipe would have, quietly
    if (InterruptWatch::pipeBroken()) {
        QCoreApplication::exit(128 + InterruptWatch::brokenPipeSignal());
        return;
    }
    m_err << QCoreApplication::applicationName()
          << ": the results cannot be written to standard output: " << m_out.device()->errorString()
          << "\n"
          << Qt::flush;
    QCoreApplication::exit(OutputFailed);
}

void CliRunner::endWhenDone()
{
    m_progress->clear();
    m_output->runEnded();
    // runEnded() may still write, so the output is checked again; on failure checkOutput() has
    // already chosen the exit code.
    checkOutput();
    // The first failure in this order wins: a missing picture together with a source without
    // verdict gives 3, not 1.
    if (!m_ended)
        QCoreApplication::exit(m_picturesFailed ? OutputFailed
                : !m_allVerdicts                ? SomethingNotAnalysed
                : !m_allFixesClean              ? FixNotVerified
                                                : AllVerdicts);
}

// Standard output holds the results only: where a picture went, or why it did not, is said on
// standard error; the JSON outputs also give it as "picture"
SourceResult CliRunner::withPicture(const SourceResult &result)
{
    SourceResult drawn = result;
    QString error;
    // plot() touches error only on failure, so an empty text below means that the picture was
    // written.
    drawn.picture = m_plotter->plot(result, &error);
    if (error.isEmpty()) {
        m_err << escapedForTerminal(result.source) << ": picture written to "
              << escapedForTerminal(drawn.picture) << "\n";
    } else {
        m_err << QCoreApplication::applicationName() << ": " << escapedForTerminal(result.source)
              << ": no picture: " << error << "\n";
        // The run goes on without the picture; only the exit code tells of it at the end.
        m_picturesFailed = true;
    }
    m_err << Qt::flush;
    return drawn;
}
