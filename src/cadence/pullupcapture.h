#pragma once

#include "cadencestats.h"
#include "lineassembler.h"
#include "passframes.h"
#include "playerheader.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The retained lines of one pass, in arrival order: the pullup filter's "affinity", "breaks" and
// "duration" lines and the player's "V:" status lines, each trimmed. The lines are the player's
// bytes taken one to one as Latin-1 characters; a two-hour pass retains close to a million of
// them, so they are kept back to back in one buffer rather than as a million strings.
class PullupLines
{
public:
    void append(QByteArrayView line);
    void clear();

    qsizetype size() const { return qsizetype(m_ends.size()); }
    bool isEmpty() const { return m_ends.empty(); }
    QByteArrayView at(qsizetype i) const;

    // Whether a filter line is among them: a pass without one has analysed no video frames
    bool hasFilterLines() const { return m_filterLineCount > 0; }

    QStringList toStringList() const;
    static PullupLines fromStringList(const QStringList &lines);

private:
    QByteArray m_text;
    std::vector<qsizetype> m_ends; // where each line ends in m_text
    qsizetype m_filterLineCount = 0;
};

// Captures the output of an analysis pass: keeps the lines the cadence statistics need, passes
// over status lines that repeat the one before, and follows the playback position that the
// status lines show.
class PullupCapture
{
public:
    // Handles one read of the player's standard output. Gives the position of the last status
    // line that the read completed, if it completed any.
    std::optional<QString> feed(QByteArrayView read);
    // Handles what is still kept once the player has finished, as its last line.
    std::optional<QString> finish();
    void clear();

    const PullupLines &lines() const { return m_lines; }
    // The statistics of the retained lines, as evaluate(lines()) gives them, kept up to date
    // line by line
    const CadenceStats &stats() const { return m_evaluation.stats(); }
    // The pass frame by frame, for the timeline of the source
    const PassFrames &frames() const { return m_frames; }
    PassFrames takeFrames() { return std::move(m_frames); }
    // What the player wrote of the video before the filter's first line
    const PlayerHeader &header() const { return m_header; }
    // Takes lines another capture retained (the pieces of a pass, stitched) as if this one had
    // retained them: nothing of them is passed over again, since a status line of one piece may
    // repeat one of the piece before; the header is the first piece's player's
    void keepRetained(const PullupLines &lines, const PlayerHeader &header);

private:
    void handleLine(QByteArrayView line);
    void keep(QByteArrayView line);
    std::optional<QString> lastPosition() const;

    LineAssembler m_assembler;
    PullupLines m_lines;
    CadenceEvaluation m_evaluation;
    PassFrames m_frames;
    PlayerHeader m_header;
    qsizetype m_lastStatusLine = -1; // in m_lines, of the read that is being handled
    QByteArray m_lastStatusFields; // of the status line kept last, see statusFields()
    QByteArray m_statusFields; // of the status line being handled
    bool m_filterLineSinceStatus = false; // since the last status line, kept or not
    // A repeat of the last status line kept, that filter lines came before: kept only if one
    // follows it
    std::optional<QByteArray> m_pendingStatus;
};

// The position and the decoded-frame counter of a status line, its first two fields behind
// "V:", joined by one blank. At the end of a pass the player writes its last status line again
// and again, as often as its timing gives (a few times on an idle machine, dozens under load);
// a status line with the same two fields as the status line kept last repeats it, and is passed
// over, so that the timing of the machine never reaches the statistics. Only where filter lines
// came between the two and more follow it is it kept: then it opens their group.
void statusFields(QByteArrayView statusLine, QByteArray &fields);

// The playback position that a status line shows: the text after "V:", trimmed, up to its first
// blank, and no longer than maxPositionLength.
QString statusPosition(QByteArrayView statusLine);

// A position is a number of a few digits. A status line without a blank in it can be a piece of
// a megabyte (see LineAssembler); shown whole, the status label lays it out glyph by glyph, which
// took 800 MB and about two seconds of the event loop for one such piece.
constexpr qsizetype maxPositionLength = 64;
