/*
 * Words the notes of a run for people: a switch on the note's kind picks the sentence and fills in
 * the fields that kind uses, and the list and JSON forms go through it note by note, keeping their
 * order.
 */
#include "runnotetext.h"

#include "insight/timeline.h"

using namespace Qt::StringLiterals;

QString runNoteText(const RunNote &note)
{
    // Filled in before the joins below, as arg binds to the literal next to it and not to the
    // whole sum: pass 2, piece 3 of 8 gives "pass 2: piece 3 of 8 gave no lines".
    const QString pass = u"pass %1: "_s.arg(note.pass);
    const QString taken = u"taken from the start: "_s;
    switch (note.kind) {
    case RunNote::Kind::IndexTooSlow:
        return u"ffprobe's packet index took longer than %1 s"_s.arg(note.seconds);
    case RunNote::Kind::IdetNotJoined:
        return note.detail;
    case RunNote::Kind::PieceGaveNoLines:
        return pass + u"piece %1 of %2 gave no lines"_s.arg(note.piece).arg(note.pieces);
    case RunNote::Kind::PieceMissedKeyframe:
        return pass
            + u"piece %1 of %2 did not start on its keyframe"_s.arg(note.piece).arg(note.pieces);
    case RunNote::Kind::SeamMissed:
        return pass + u"the seam at frame %1 did not line up"_s.arg(note.frame);
    // Names the seam alone; the JSON lists it under "repaired", which says the rest.
    case RunNote::Kind::SeamRepaired:
        return pass + u"the seam at frame %1"_s.arg(note.frame);
    case RunNote::Kind::WholeShare:
        return taken + u"the share is the whole source, which is played whole"_s;
    case RunNote::Kind::PassesInTurn:
        return taken + u"the passes run one after the other"_s;
    case RunNote::Kind::NoFfprobe:
        return taken + u"ffprobe, which finds the keyframes, was not found"_s;
    case RunNote::Kind::NoKeyframeStart:
        return taken + u"the player cannot start this container on a keyframe's byte or time"_s;
    case RunNote::Kind::TooShortToSpread:
        return taken + u"too short to spread, or the packet index gave no keyframes"_s;
    case RunNote::Kind::RangeLeftOut:
        // Here piece and pieces count ranges, and seconds is a place in the source, where
        // IndexTooSlow uses it as a length of time.
        return u"range %1 of %2 (%3) left out: a pass gave no lines for it, or did not start on "
               "its keyframe"_s.arg(note.piece)
                   .arg(note.pieces)
                   .arg(timecode(note.seconds));
    case RunNote::Kind::NoRangeGaveLines:
        return taken + u"no range gave lines in both passes"_s;
    case RunNote::Kind::IdetRangesNotJoined:
        return note.detail + u": the timeline goes without idet's calls"_s;
    }
    // Reached only by a kind the switch does not list, since each case returns.
    return note.detail;
}

QStringList runNoteTexts(const QList<RunNote> &notes)
{
    QStringList texts;
    for (const RunNote &note : notes)
        texts.append(runNoteText(note));
    return texts;
}

QJsonArray runNotesJson(const QList<RunNote> &notes)
{
    return QJsonArray::fromStringList(runNoteTexts(notes));
}
