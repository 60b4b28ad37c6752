#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

struct SourceResult;

// A source as one JSON object: its path; its verdict, the deciding step and the verdict's family,
// or its error; the statistics of both passes, the figures that compared them, and the insight
// (its timeline, with the figures of every window when withWindows).
QJsonObject sourceJson(const SourceResult &result, bool withWindows);

// One JSON array with an object per source, written an element at a time in the layout
// QJsonDocument gives the whole array, so that a document can grow while a run goes on.
class JsonArrayText
{
public:
    static QString opening();
    QString element(const QJsonObject &object);
    QString closing() const;

private:
    int m_elements = 0;
};

// The whole array of a run's results, as vantrel-cli --json writes it
QString resultsJson(const QList<SourceResult> &results, bool withWindows);
