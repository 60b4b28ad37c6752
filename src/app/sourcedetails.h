#pragma once

#include "insight/insight.h"

#include <QString>
#include <QWidget>

class QLabel;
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
        Analysed,
        Failed, // the passes gave no verdict; error says why
    };
    State state = State::NotAnalysed;
    QString verdict;
    Insight insight; // once analysed
    QString error;
};

// The FFmpeg command line of a suggestion for a source, ready for a shell; empty when there is
// nothing to do. OUTPUT is for the user to name.
QString suggestedCommand(const QString &source, const Suggestion &suggestion);

// The details of one source, in a window of its own beside the main window: its timeline
// picture, its segments with timecodes, the field order, the warnings and the suggested FFmpeg
// command with a button that copies it; before its analysis, a line that says so.
class SourceDetails : public QWidget
{
    Q_OBJECT

public:
    SourceDetails(const QString &source, QWidget *parent = nullptr);

    void setOutcome(const SourceOutcome &outcome);

private:
    void copyCommand();

    QString m_source;
    QLabel *m_state;
    QWidget *m_analysis; // everything that needs the analysis
    TimelineView *m_timeline;
    QTableWidget *m_segments;
    QLabel *m_fieldOrder;
    QLabel *m_warnings;
    QLabel *m_note;
    QLineEdit *m_command;
    QPushButton *m_copy;
};
