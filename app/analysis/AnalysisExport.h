#pragma once
// The analysis window's files: text made by the analysis library's writers
// (the CLI's own), pictures of a view, all written through the shared safe
// replacement: the previous file survives any failure, a symbolic link is
// written through to its target, anything but a regular file is refused.
#include <QByteArray>
#include <QString>

#include <cstdio>
#include <functional>
#include <string>

class AnalysisExport {
 public:
  // What a writer puts into a stream, as bytes; false when the writer failed.
  static bool Capture(const std::function<bool(FILE*)>& writer, QByteArray& bytes);
  // bytes to path; false with a one-line reason in error.
  static bool Save(const QString& path, const QByteArray& bytes, QString& error);
  static bool SaveText(const QString& path, const std::function<bool(FILE*)>& writer, QString& error);
};
