#pragma once

#include "fix/fixjob.h"
#include "insight/insight.h"
#include "run/shellcommand.h"

#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>

class QFileDialog;
class QLabel;
class QProgressBar;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TimelineView;

// What the window knows of a source's timeline
struct SourceOutcome
{
    enum class State
    {
        NotAnalysed,
        Analysing,
        CheckingFieldOrder, // the passes are done (verdict holds theirs); FFmpeg looks on
        Analysed,
        Failed, // the passes gave no verdict; error says why
    };
    State state = State::NotAnalysed;
    QString verdict;
    Insight insight; // once analysed
    QString error;
};

// The details of one source, in a window of its own beside the main window: the answer, what of
// the source it rests on, its timeline picture, its segments with frames, timecodes, patterns and
// chains, the cadence breaks, the field order, the warnings and the suggested FFmpeg command, which
// can be edited, with a button that copies it, and one that makes a progressive copy of the whole
// source through FFmpeg, analyses the copy and says below the answer whether it is verified;
// before its analysis, a line that says so. Escape and the platform's close key (Ctrl+W) close
// it; Tab leaves the table.
class SourceDetails : public QWidget
{
    Q_OBJECT

public:
    SourceDetails(const QString &source, QWidget *parent = nullptr);

    void setOutcome(const SourceOutcome &outcome);
    // The copy being made; none before "Make a progressive copy…" and once it has ended
    const FixJob *copyJob() const { return m_copyJob.get(); }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void copyCommand();
    // Proposes NAME.progressive.mkv beside the source in a save dialog, without blocking
    void chooseCopy();
    void makeCopy(const QString &path);
    void copyProgressed(FixJob::Stage stage, double position, double total);
    void copyEnded();

    QString m_source;
    QLabel *m_state;
    QLabel *m_answer;
    QLabel *m_share; // what of the source the answer rests on, and what the source is
    QWidget *m_analysis; // everything that needs the analysis
    TimelineView *m_timeline;
    QTableWidget *m_segments;
    QLabel *m_breaks;
    QLabel *m_fieldOrder;
    QLabel *m_warnings;
    QLabel *m_note;
    QWidget *m_commandRow; // the command and its Copy button, below what scrolls
    QLineEdit *m_command;
    QPushButton *m_copy;
    QTimer m_copiedShown;
    QPushButton *m_makeCopy;
    QProgressBar *m_copyProgress;
    QPushButton *m_cancelCopy;
    QLabel *m_copyResult; // below the answer: the copy's verification
    QFileDialog *m_copyDialog = nullptr;
    Insight m_insight; // the answer the copy is made from
    std::unique_ptr<FixJob> m_copyJob;
};
