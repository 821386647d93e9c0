#pragma once

// Where the graph's print picture (the graph window under a 40-pixel title band)
// lands on the printed page, in printer dots from the page's top-left corner.
// Its width fills the page's; its height is stretched to fill the page down to
// the footer and a bottom margin as wide as the top one, at most kMaxStretch
// times the width's scale (the text keeps its shape: see CGraphCanvas).
struct CPrintLayout {
  static constexpr int kPictureLeft = 120;
  static constexpr int kPictureTop = 240;
  static constexpr double kLandscapeFill = 0.966;
  static constexpr double kPortraitFill = 0.95;
  static constexpr double kFooterDrop = 1.15;
  static constexpr double kMmPerInch = 25.4;
  static constexpr double kMaxStretch = 1.5;

  double m_pageWidth = 0.0;  // dots
  double m_pageHeight = 0.0;
  double m_scale = 0.0;     // across
  double m_scaleY = 0.0;    // down, never less than across
  int m_printedWidth = 0;   // w'
  int m_printedHeight = 0;  // h'
  int m_footerTop = 0;      // the footer's right edge is at x = w'

  // Page of widthMm x heightMm at dpiX x dpiY; picture of width x height pixels.
  static CPrintLayout FromMetrics(double widthMm, double heightMm, double dpiX, double dpiY, int width, int height);
  static CPrintLayout FromPage(double pageWidth, double pageHeight, int width, int height);
};
