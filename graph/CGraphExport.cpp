/*
 * Captures the painted graph, with or without the cursor read-out, and writes it through
 * CPictureWriter, whose result alone decides success.
 */
#include "graph/CGraphExport.h"

#include "common/CPrompt.h"
#include "common/picture/CPictureWriter.h"
#include "graph/CGraphPainter.h"

#include <QImage>

bool CGraphExport::SaveGraphImage(const CGraphPainter& graph, const std::string& path, CPrompt* prompt, bool withCursor,
                                  std::string* error) {
  const QImage image = graph.CaptureBitmap(withCursor);
  if (image.isNull()) return false;
  const CPictureWriter::Result result = CPictureWriter::SaveByExtension(image, path, error);
  // Only a failed bitmap copy is reported here; other failures go back through error.
  if (result == CPictureWriter::Result::CopyFailed && prompt != nullptr)
    prompt->Message("Could not copy image bitmap", "ERROR", CPrompt::kError);
  return result == CPictureWriter::Result::Saved;
}
