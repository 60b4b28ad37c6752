#include "output.h"

#include "fix/fixjob.h"
#include "options.h"
#include "report/sourcejson.h"

#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

// One JSON array with an object per source. Each object is written as soon as its source's
// turn comes, so the document grows while the run goes on and nothing is held back for it.
class JsonOutput : public ResultOutput
{
public:
    JsonOutput(QTextStream &out, QTextStream &err, bool withWindows)
        : ResultOutput(out, err)
        , m_withWindows(withWindows)
    { }

    void runStarted(double) override { m_out << JsonArrayText::opening() << Qt::flush; }

    void sourceReady(const SourceResult &result) override
    {
        m_out << m_array.element(sourceJson(result, m_withWindows)) << Qt::flush;
    }

    void sourceFixed(const SourceResult &result, const FixOutcome &fix) override
    {
        QJsonObject object = sourceJson(result, m_withWindows);
        object.insert(u"fix"_s, fixJson(fix));
        m_out << m_array.element(object) << Qt::flush;
    }

    void runEnded() override { m_out << m_array.closing() << Qt::flush; }

private:
    bool m_withWindows;
    JsonArrayText m_array;
};

} // namespace

std::unique_ptr<ResultOutput> makeJsonOutput(
    QTextStream &out, QTextStream &err, const CliOptions &options)
{
    return std::make_unique<JsonOutput>(out, err, options.windows);
}
