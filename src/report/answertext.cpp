/*
 * Builds the short answer by collecting a list of parts, from the family to the changes of field
 * order, and joining them with commas, so a part with nothing to say leaves no stray separator.
 */
#include "answertext.h"

#include "insight/insightrules.h"
#include "insight/segmentorder.h"

#include <QCoreApplication>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Insight", text);
}

} // namespace

QString answerText(const Answer &answer)
{
    QStringList parts {summaryName(answer.family)};
    // softPulldown counts only beside a pulldown: 3:2 with it set reads "soft 3:2", and without a
    // pulldown it is ignored.
    if (answer.pulldown != Pulldown::None)
        parts.append(answer.softPulldown ? tr("soft %1").arg(pulldownName(answer.pulldown))
                                         : pulldownName(answer.pulldown));
    if (insightrules::isInterlacedOrder(answer.fieldOrder))
        parts.append(answer.fieldOrderDoubtful
                ? tr("%1 (doubtful)").arg(fieldOrderName(answer.fieldOrder))
                : fieldOrderName(answer.fieldOrder));
    for (const Answer::OrderFrom &change : answer.fieldOrderChanges)
        parts.append(
            tr("%1 from %2").arg(fieldOrderName(change.order), clockTimecode(change.seconds)));
    return parts.join(u", "_s);
}
