#pragma once

#include <QList>
#include <QString>

#include <vector>

struct SourceResult;

// One column of a run's CSV table: its heading and a source's value in it
struct CsvColumn
{
    QString name;
    QString (*value)(const SourceResult &result);
};

// path, answer, family, verdict, step, fieldOrder, summary, error: a source's row holds its
// answer and verdict, or its error
const std::vector<CsvColumn> &csvColumns();

// The headings' line, a source's line, and both for a whole run; each line ends in CRLF, as
// RFC 4180 has it
QString csvHeadings();
QString csvRow(const SourceResult &result);
QString resultsCsv(const QList<SourceResult> &results);

// A field quoted where it holds a comma, a quote or a line end
QString csvField(const QString &text);
