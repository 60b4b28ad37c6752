#include "output.h"

#include "fix/fixjob.h"
#include "options.h"
#include "report/sourcejson.h"

#include <QJsonDocument>
#include <QTextStream>

namespace {

// One JSON object per source on a line of its own, written and flushed as soon as its source's
// turn comes, so that a long batch can be followed, and consumed, while it runs. The lines of
// several runs joined give the results of all of them.
class JsonLinesOutput : public ResultOutput
{
public:
    JsonLinesOutput(QTextStream &out, QTextStream &err, bool withWindows)
        : ResultOutput(out, err)
        , m_withWindows(withWindows)
    { }

    void sourceReady(const SourceResult &result) override
    {
        write(sourceJson(result, m_withWindows));
    }

    void sourceFixed(const SourceResult &result, const FixOutcome &fix) override
    {
        QJsonObject object = sourceJson(result, m_withWindows);
        object.insert(QStringLiteral("fix"), fixJson(fix));
        write(object);
    }

private:
    void write(const QJsonObject &object)
    {
        m_out << QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) << '\n'
              << Qt::flush;
    }

    bool m_withWindows;
};

} // namespace

std::unique_ptr<ResultOutput> makeJsonLinesOutput(
    QTextStream &out, QTextStream &err, const CliOptions &options)
{
    return std::make_unique<JsonLinesOutput>(out, err, options.windows);
}
