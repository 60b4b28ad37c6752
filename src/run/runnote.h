#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// What a run did otherwise than it was asked to, and why: the passes played whole after their
// pieces, a seam repaired, a share taken from the start after all. The run keeps them as data;
// the writers word them (runNoteText).
struct RunNote
{
    enum class Kind : quint8
    {
        IndexTooSlow, // ffprobe's packet index took longer than `seconds`
        IdetNotJoined, // idet's pieces did not join: `detail` is how, in idet's own words
        PieceGaveNoLines, // `piece` of `pieces` of `pass`
        PieceMissedKeyframe, // `piece` of `pieces` of `pass` did not start on its keyframe
        SeamMissed, // the seam at `frame` of `pass` did not line up
        SeamRepaired, // the seam at `frame` of `pass`, lined up once the piece before it played on
        WholeShare, // not spread: the share is the whole source
        PassesInTurn, // not spread: the passes run one after the other
        NoFfprobe, // not spread: ffprobe, which finds the keyframes, was not found
        NoKeyframeStart, // not spread: the player cannot start the container on a keyframe
        TooShortToSpread, // not spread: too short, or the packet index gave no keyframes
        RangeLeftOut, // range `piece` of `pieces`, at `seconds` of the source, gave nothing
        NoRangeGaveLines, // not spread after all: no range gave lines in both passes
        IdetRangesNotJoined, // idet's ranges did not join (`detail` is how): its calls left out
    };

    Kind kind = Kind::IdetNotJoined;
    int pass = 0; // 1 or 2; 0 where the note is of no pass
    int piece = 0; // counted from 1
    int pieces = 0;
    qint64 frame = 0;
    double seconds = 0.0;
    QString detail;

    static RunNote of(Kind kind);
    static RunNote ofPiece(Kind kind, int pass, int piece, int pieces);
    static RunNote ofSeam(Kind kind, int pass, qint64 frame);
    static RunNote ofRange(int range, int ranges, double seconds);
    static RunNote indexTooSlow(double seconds);
    static RunNote ofIdet(Kind kind, const QString &detail);

    // The notes of no pass first, then those of pass 1 and of pass 2, each by kind, piece and
    // frame: the order the writers list them in
    friend bool operator<(const RunNote &a, const RunNote &b);
    friend bool operator==(const RunNote &a, const RunNote &b);
};

void sortRunNotes(QList<RunNote> &notes);
