/*
 * Builds notes through small factories that start from a default note and set only the fields
 * their kind uses, and orders and compares them through one shared tuple of fields.
 */
#include "runnote.h"

#include <algorithm>
#include <tuple>

namespace {

// The order of the fields is the sort order, and kinds compare by their place in the enum. The
// tuple holds references, so it must not outlive the note.
auto fieldsOf(const RunNote &n)
{
    return std::tie(n.pass, n.kind, n.piece, n.pieces, n.frame, n.seconds, n.detail);
}

} // namespace

RunNote RunNote::of(Kind kind)
{
    RunNote note;
    note.kind = kind;
    return note;
}

RunNote RunNote::ofPiece(Kind kind, int pass, int piece, int pieces)
{
    RunNote note = of(kind);
    note.pass = pass;
    note.piece = piece;
    note.pieces = pieces;
    return note;
}

RunNote RunNote::ofSeam(Kind kind, int pass, qint64 frame)
{
    RunNote note = of(kind);
    note.pass = pass;
    note.frame = frame;
    return note;
}

// A range borrows the piece fields, and pass stays 0, so these notes sort before those of a pass.
RunNote RunNote::ofRange(int range, int ranges, double seconds)
{
    RunNote note = of(Kind::RangeLeftOut);
    note.piece = range;
    note.pieces = ranges;
    note.seconds = seconds;
    return note;
}

RunNote RunNote::indexTooSlow(double seconds)
{
    RunNote note = of(Kind::IndexTooSlow);
    note.seconds = seconds;
    return note;
}

RunNote RunNote::ofIdet(Kind kind, const QString &detail)
{
    RunNote note = of(kind);
    note.detail = detail;
    return note;
}

bool operator<(const RunNote &a, const RunNote &b)
{
    return fieldsOf(a) < fieldsOf(b);
}

bool operator==(const RunNote &a, const RunNote &b)
{
    return fieldsOf(a) == fieldsOf(b);
}

void sortRunNotes(QList<RunNote> &notes)
{
    std::stable_sort(notes.begin(), notes.end());
}
