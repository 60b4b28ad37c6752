#include "runner.h"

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
    connect(&m_batch, &BatchAnalysis::probeReady, this, [this](const SourceResult &result) {
        m_progress->clear();
        m_output->probeReady(result);
        checkOutput();
    });
    connect(&m_batch, &BatchAnalysis::sourceReady, this, [this](const SourceResult &result) {
        m_progress->forget(m_sourcesHandedOn++);
        m_progress->clear();
        if (m_plotter && result.insight)
            m_output->sourceReady(withPicture(result));
        else
            m_output->sourceReady(result);
        m_allVerdicts = m_allVerdicts && result.hasVerdict();
        checkOutput();
    });
    connect(&m_batch, &BatchAnalysis::positionChanged, this,
        [this](int index, int pass, const QString &position) {
            m_progress->show(index, m_batch.size(), pass, position, m_batch.source(index),
                m_batch.passEnd(index));
        });
    connect(&m_batch, &BatchAnalysis::finished, this, [this] {
        m_progress->clear();
        m_output->runEnded();
        checkOutput();
        if (!m_ended)
            QCoreApplication::exit(m_picturesFailed ? OutputFailed
                    : m_allVerdicts                 ? AllVerdicts
                                                    : SomethingNotAnalysed);
    });
    // The sources done so far keep their results, whole: a JSON document is closed
    connect(&m_interrupts, &InterruptWatch::interrupted, this, [this](int signalNumber) {
        if (!m_ended) {
            m_batch.abort();
            m_progress->clear();
            // A reader that went away is written nothing more
            if (signalNumber != InterruptWatch::brokenPipeSignal())
                m_output->runEnded();
            m_ended = true;
        }
        QCoreApplication::exit(128 + signalNumber);
    });
}

CliRunner::~CliRunner() = default;

int CliRunner::exec(bool allGathered)
{
    m_allVerdicts = allGathered;
    m_output->runStarted(m_percent);
    checkOutput();
    if (m_ended)
        return OutputFailed;
    m_batch.start();
    return QCoreApplication::exec();
}

void CliRunner::checkOutput()
{
    if (m_ended || m_out.status() == QTextStream::Ok)
        return;
    m_ended = true;
    m_batch.abort();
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

// Standard output holds the results only: where a picture went, or why it did not, is said on
// standard error; the JSON outputs also give it as "picture"
SourceResult CliRunner::withPicture(const SourceResult &result)
{
    SourceResult drawn = result;
    QString error;
    drawn.picture = m_plotter->plot(result, &error);
    if (error.isEmpty()) {
        m_err << escapedForTerminal(result.source) << ": picture written to "
              << escapedForTerminal(drawn.picture) << "\n";
    } else {
        m_err << QCoreApplication::applicationName() << ": " << escapedForTerminal(result.source)
              << ": no picture: " << error << "\n";
        m_picturesFailed = true;
    }
    m_err << Qt::flush;
    return drawn;
}
