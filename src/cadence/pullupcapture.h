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
    qsizetype byteSize() const { return m_text.size(); }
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

// Counts the pieces of a player's output that tell something new. The output is cut at "\r" as
// well as at "\n": the player rewrites its status line in place, ended by "\r" alone while no
// other line comes between. A status line is new when its position or frame counter differs
// from the status line before it (statusFields); any other piece when it differs from the other
// piece before it. A piece that grows past LineAssembler::maxKeptLength unfinished counts as new
// there, as the assembler hands it on as a line.
class OutputProgress
{
public:
    void feed(QByteArrayView read);
    quint64 count() const { return m_count; }

private:
    void countPiece(QByteArrayView piece);

    static constexpr qsizetype headLength = 64; // enough for "V:" and its two fields
    QByteArray m_pending; // the unfinished piece at the end of the last read
    QByteArray m_fields;
    QByteArray m_lastStatusFields;
    size_t m_lastOther = 0;
    bool m_hadOther = false;
    quint64 m_count = 0;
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
    // Past so many lines, or bytes of them, nothing more is kept and the capture is full: a
    // player that writes filter lines without end would take all memory. Far beyond any source:
    // a pass keeps about four lines of 32 bytes a frame, so the bound is 2 million frames, over
    // 18 hours at 29.97 frames a second
    static constexpr qsizetype maxKeptLines = 8 * 1024 * 1024;
    static constexpr qsizetype maxKeptBytes = 256 * 1024 * 1024;
    void setLimits(qsizetype lines, qsizetype bytes)
    {
        m_maxLines = lines;
        m_maxBytes = bytes;
    }
    bool isFull() const { return m_full; }
    // How much new the player has written (OutputProgress): a player that rewrites one status
    // line while it sleeps makes none
    quint64 progress() const { return m_progress.count(); }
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
    qsizetype m_maxLines = maxKeptLines;
    qsizetype m_maxBytes = maxKeptBytes;
    bool m_full = false;
    OutputProgress m_progress; // never cleared: the watchdog compares it with what it saw last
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
