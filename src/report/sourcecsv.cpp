/*
 * Writes analysis results as CSV from one table of columns, each a heading with a function that
 * reads its value from a result. The heading line and the rows both walk that table, so a column
 * added to it shows up in both, in the same place. The readers return an empty string where a
 * result lacks the verdict or insight they need, which keeps the number of fields the same in each
 * row.
 */
#include "sourcecsv.h"

#include "answertext.h"
#include "run/sourceanalysis.h"

using namespace Qt::StringLiterals;

namespace {

QString path(const SourceResult &result)
{
    return result.source;
}

QString answer(const SourceResult &result)
{
    return result.insight ? answerText(result.insight->answer) : QString();
}

QString family(const SourceResult &result)
{
    return result.hasVerdict() ? familyName(result.classification->decision.family) : QString();
}

QString verdict(const SourceResult &result)
{
    return result.hasVerdict() ? result.classification->decision.verdict : QString();
}

QString step(const SourceResult &result)
{
    return result.hasVerdict() ? QString::number(int(result.classification->decision.step))
                               : QString();
}

QString fieldOrder(const SourceResult &result)
{
    return result.insight ? fieldOrderName(result.insight->answer.fieldOrder) : QString();
}

QString summary(const SourceResult &result)
{
    return result.insight ? summaryName(result.insight->summary) : QString();
}

// The error is given only without a verdict, so a row never shows both.
QString error(const SourceResult &result)
{
    return result.hasVerdict() ? QString() : result.error;
}

} // namespace

const std::vector<CsvColumn> &csvColumns()
{
    // The family and step are the verdict's, as the JSON's fields of those names
    static const std::vector<CsvColumn> columns {
        {u"path"_s, path},
        {u"answer"_s, answer},
        {u"family"_s, family},
        {u"verdict"_s, verdict},
        {u"step"_s, step},
        {u"fieldOrder"_s, fieldOrder},
        {u"summary"_s, summary},
        {u"error"_s, error},
    };
    return columns;
}

QString csvField(const QString &text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n')
        && !text.contains(u'\r'))
        return text;
    // Inner quotes are doubled before the outer pair goes on, or that pair would be doubled too: a
    // "b", c becomes "a ""b"", c".
    QString quoted = text;
    quoted.replace(u"\""_s, u"\"\""_s);
    return u'"' + quoted + u'"';
}

QString csvHeadings()
{
    // Names go in without csvField, so a heading must hold no comma, quote or line end.
    QStringList headings;
    for (const CsvColumn &column : csvColumns())
        headings.append(column.name);
    return headings.join(u',') + u"\r\n"_s;
}

QString csvRow(const SourceResult &result)
{
    QStringList fields;
    for (const CsvColumn &column : csvColumns())
        fields.append(csvField(column.value(result)));
    return fields.join(u',') + u"\r\n"_s;
}

QString resultsCsv(const QList<SourceResult> &results)
{
    QString text = csvHeadings();
    for (const SourceResult &result : results)
        text += csvRow(result);
    return text;
}
