#pragma once

#include <QJsonArray>

class BatchAnalysis;

// One object per source: its path, its verdict and deciding rule or its error, the statistics
// of both passes and the figures that compared them.
QJsonArray jsonReport(const BatchAnalysis &batch);
