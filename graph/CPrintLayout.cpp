/*
 * Fits the print picture across the page and stretches it down as far as the footer and bottom
 * margin allow.
 */
#include "graph/CPrintLayout.h"

#include <algorithm>
#include <cmath>

CPrintLayout CPrintLayout::FromMetrics(double widthMm, double heightMm, double dpiX, double dpiY, int width,
                                       int height) {
  return FromPage(widthMm * dpiX / kMmPerInch, heightMm * dpiY / kMmPerInch, width, height);
}

CPrintLayout CPrintLayout::FromPage(double pageWidth, double pageHeight, int width, int height) {
  CPrintLayout layout;
  layout.m_pageWidth = pageWidth;
  layout.m_pageHeight = pageHeight;
  // With an empty picture, only the page size is set and every scale and size stays zero.
  if (width <= 0 || height <= 0) return layout;
  const double fill = pageWidth > pageHeight ? kLandscapeFill : kPortraitFill;
  layout.m_scale = (pageWidth / width) * fill;
  layout.m_printedWidth = static_cast<int>(std::floor(width * layout.m_scale));
  // Example: an A4 landscape page at 600 dpi is 7015.7 x 4960.6 dots, and a 1065 x 495 picture
  // gives a scale of 6.3636. Then fillDown is 4480.6 / 569.25 = 7.871, which lies inside [6.3636,
  // 9.545]. That makes h' 3896 and the footer top 4480.
  const double fillDown = (pageHeight - 2.0 * kPictureTop) / (height * kFooterDrop);
  layout.m_scaleY = std::clamp(fillDown, layout.m_scale, layout.m_scale * kMaxStretch);
  layout.m_printedHeight = static_cast<int>(std::floor(layout.m_scaleY * height));
  layout.m_footerTop = static_cast<int>(std::floor(layout.m_printedHeight * kFooterDrop));
  return layout;
}
