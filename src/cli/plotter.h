#pragma once

#include <QDir>
#include <QSet>
#include <QString>

struct SourceResult;

// The pictures of vantrel-cli --plot: the timeline of each source that has one, drawn into one
// folder, each under a name of its own
class TimelinePlotter
{
public:
    explicit TimelinePlotter(const QString &folder)
        : m_folder(folder)
    { }

    // Draws the source's timeline; gives the file, or an empty text and why in *error
    QString plot(const SourceResult &result, QString *error);

private:
    QDir m_folder;
    QSet<QString> m_names; // of this run: two paths whose hashes meet get a number
};
