#include "output.h"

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
        m_out << QString::fromUtf8(
            QJsonDocument(sourceJson(result, m_withWindows)).toJson(QJsonDocument::Compact))
              << '\n'
              << Qt::flush;
    }

private:
    bool m_withWindows;
};

} // namespace

std::unique_ptr<ResultOutput> makeJsonLinesOutput(
    QTextStream &out, QTextStream &err, const CliOptions &options)
{
    return std::make_unique<JsonLinesOutput>(out, err, options.windows);
}
