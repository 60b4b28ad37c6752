#include "output.h"

#include "jsonreport.h"
#include "options.h"

#include <QJsonDocument>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

// One JSON array with an object per source. Each object is written as soon as its source's
// turn comes, in the layout QJsonDocument gives the whole array, so the document grows while
// the run goes on and nothing is held back for it.
class JsonOutput : public ResultOutput
{
public:
    JsonOutput(QTextStream &out, QTextStream &err, bool withWindows)
        : ResultOutput(out, err)
        , m_withWindows(withWindows)
    { }

    void runStarted(double) override { m_out << "[\n" << Qt::flush; }

    void sourceReady(const SourceResult &result) override
    {
        QByteArray object
            = QJsonDocument(sourceJson(result, m_withWindows)).toJson(QJsonDocument::Indented);
        // As an element of the array each line of the object is indented once more, and the
        // array's separator follows its last line. JSON text holds no raw line end but these.
        object.chop(1);
        object.replace("\n", "\n    ");
        m_out << (m_objects++ > 0 ? ",\n    " : "    ") << QString::fromUtf8(object) << Qt::flush;
    }

    void runEnded() override { m_out << (m_objects > 0 ? "\n]\n" : "]\n") << Qt::flush; }

private:
    bool m_withWindows;
    int m_objects = 0;
};

} // namespace

std::unique_ptr<ResultOutput> makeJsonOutput(
    QTextStream &out, QTextStream &err, const CliOptions &options)
{
    return std::make_unique<JsonOutput>(out, err, options.windows);
}
