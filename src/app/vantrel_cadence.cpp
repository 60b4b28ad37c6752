// The main window's capture of an analysis pass and its evaluation once the player has finished.

#include "vantrel.h"

#include "cadence/cadencestats.h"
#include "run/player.h"
#include "run/runlog.h"
#include "ui_vantrel.h"

void Vantrel::handleMPlayerOutput()
{
    if (const std::optional<QString> position
        = m_pullupLines.feed(m_process->readAllStandardOutput())) {
        ui->label->setText(*position);
        showProgress(*position);
    }
    // Its end, once the player has gone, tells why
    if (m_pullupLines.isFull())
        killProcessGroup(*m_process);
}

void Vantrel::evaluatePullupLog()
{
    // Taken line by line during the pass, so none of the pass's lines is walked again here
    const CadenceStats &stats = m_pullupLines.stats();
    if (m_pass == 1) {
        // Kept until the same source's pass 2 is compared with it
        m_firstLightAffinity01 = stats.lightAffinity01;
        m_firstLightAffinity12 = stats.lightAffinity12;
        m_firstLightAffinity23 = stats.lightAffinity23;
        m_firstStrongAffinity01 = stats.strongAffinity01;
        m_firstStrongAffinity12 = stats.strongAffinity12;
        m_firstStrongAffinity23 = stats.strongAffinity23;
        m_firstTelecine32 = stats.telecine32;
        m_firstFullLight = stats.fullLight;
        m_firstFullStrong = stats.fullStrong;
        m_firstAffinity = stats.affinity;
        m_firstBreaks = stats.breaks;
        return;
    }
    appendLog(RunLog::reportEntry(buildReport(stats.lightAffinity01, stats.lightAffinity12,
        stats.lightAffinity23, stats.strongAffinity01, stats.strongAffinity12,
        stats.strongAffinity23, stats.telecine32, stats.affinity, stats.breaks, stats.lineCount,
        stats.fullLight, stats.fullStrong)));
}
