#include "plotter.h"

#include "picture/picturefile.h"
#include "picture/timelinepicture.h"
#include "run/sourceanalysis.h"
#include "run/sourcepaths.h"

using namespace Qt::StringLiterals;

QString TimelinePlotter::plot(const SourceResult &result, QString *error)
{
    // The source's own path, not that of the link a name that is no UTF-8 is played through:
    // the picture's name and title stay the same from run to run
    const QString source = originalPathOf(result.source);
    const QByteArray rawPath = originalPathBytesOf(result.source);
    const QString first = pictureFileName(source, rawPath);
    QString name = first;
    for (int copy = 2; m_names.contains(name); ++copy)
        name = first.chopped(4) + u'-' + QString::number(copy) + u".svg"_s;
    m_names.insert(name);
    const QString file = m_folder.filePath(name);
    const QString why = writeTimelinePicture(
        file, {source, result.classification->decision.verdict, *result.insight});
    if (why.isEmpty())
        return file;
    *error = file + u": "_s + why;
    return QString();
}
