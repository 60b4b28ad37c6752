#include "plotter.h"

#include "picture/picturefile.h"
#include "picture/timelinepicture.h"
#include "run/sourceanalysis.h"

using namespace Qt::StringLiterals;

QString TimelinePlotter::plot(const SourceResult &result, QString *error)
{
    QString name = pictureFileName(result.source);
    for (int copy = 2; m_names.contains(name); ++copy)
        name = pictureFileName(result.source).chopped(4) + u'-' + QString::number(copy) + u".svg"_s;
    m_names.insert(name);
    const QString file = m_folder.filePath(name);
    const QString why = writeTimelinePicture(
        file, {result.source, result.classification->decision.verdict, *result.insight});
    if (why.isEmpty())
        return file;
    *error = file + u": "_s + why;
    return QString();
}
