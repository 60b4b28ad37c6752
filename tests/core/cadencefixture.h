/*
 * Lets a test state a pass's statistics in one chained expression and shows such statistics as one
 * line of text when a comparison fails. The setters write straight into the inherited fields and
 * return the same object, so they can be called in any order, and a repeated call overwrites the
 * earlier values.
 */
#pragma once

// Cadence statistics of one pass, built by hand for the statistics, decision and report tests.

#include "cadence/cadencestats.h"

#include <QMetaType>
#include <QStringList>
#include <QTest>

// A pass's statistics, set piece by piece: Pass().lines(1000).light(40, 35, 30)
struct Pass : CadenceStats
{
    // The reference returned is to the object itself: a chain begun on a temporary must be copied
    // before the full expression ends.
    Pass &light(int c01, int c12, int c23)
    {
        lightAffinity01 = c01;
        lightAffinity12 = c12;
        lightAffinity23 = c23;
        return *this;
    }
    Pass &strong(int c01, int c12, int c23)
    {
        strongAffinity01 = c01;
        strongAffinity12 = c12;
        strongAffinity23 = c23;
        return *this;
    }
    Pass &telecine(int steps)
    {
        telecine32 = steps;
        return *this;
    }
    Pass &full(int light, int strong)
    {
        fullLight = light;
        fullStrong = strong;
        return *this;
    }
    Pass &lines(int count)
    {
        lineCount = count;
        return *this;
    }
    Pass &affinityEntries(const QStringList &entries)
    {
        affinity = entries;
        return *this;
    }
    Pass &breaksEntries(const QStringList &entries)
    {
        breaks = entries;
        return *this;
    }
    // The base type, so that both sides of a comparison are CadenceStats and the toString below is
    // chosen.
    const CadenceStats &stats() const { return *this; }
};
// Test data columns carry their values in a QVariant, which needs the type known to the
// meta-object system.
Q_DECLARE_METATYPE(Pass)

// A list of count equal entries; lists that differ are joined from such pieces
inline QStringList entries(int count, const QString &entry = QStringLiteral(": .0..1..2..3."))
{
    return QStringList(count, entry);
}

// Failure messages show the statistics, not just that they differ
inline char *toString(const CadenceStats &s)
{
    // Six entries give "6 [a|b|c|d|...]": the size is the whole list's, not that of the part
    // shown.
    auto head = [](const QStringList &list) -> QString {
        QStringList shown = list.mid(0, 4);
        if (list.size() > 4)
            shown.append(QStringLiteral("..."));
        return QString::number(list.size()) + QStringLiteral(" [") + shown.join(u'|')
            + QStringLiteral("]");
    };
    // Both lists go into one arg call, so a "%1" inside an entry is not taken for a place marker.
    const QString text = QStringLiteral("light %1 %2 %3, strong %4 %5 %6, 3:2 %7, full %8 %9, "
                                        "lines %10, affinity %11, breaks %12")
                             .arg(s.lightAffinity01)
                             .arg(s.lightAffinity12)
                             .arg(s.lightAffinity23)
                             .arg(s.strongAffinity01)
                             .arg(s.strongAffinity12)
                             .arg(s.strongAffinity23)
                             .arg(s.telecine32)
                             .arg(s.fullLight)
                             .arg(s.fullStrong)
                             .arg(s.lineCount)
                             .arg(head(s.affinity), head(s.breaks));
    // Allocated with new[]; the caller, normally QCOMPARE, frees it.
    return QTest::toString(text);
}
