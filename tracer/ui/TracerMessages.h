#pragma once
// What Curvitrace tells the user when a picture, a chart or a curve is not
// there or cannot be used, in one place for the window and curvitrace-cli.
// Each says what went wrong and what to do; where the file's own problem is
// known, it follows after ": " or on the next line.

namespace TracerMessages {

// Followed by ": " and why (the file named in it).
constexpr const char* kCannotOpenPicture = "Cannot open the picture";
constexpr const char* kNoCurveFound =
    "No curve found in the picture's plot area: a sharper picture with more contrast between the curve and the "
    "background may help";
// Followed, when known, by the reason the file gave on the next line.
constexpr const char* kNotAChart = "The file holds no calibration curve that can be drawn";
constexpr const char* kTextFileInOverlay = "Calibration files are opened from the main window: close the overlay first";
constexpr const char* kNoPictureToTrace = "No picture to trace: open a chart picture first";
constexpr const char* kNoPictureToCopy = "No picture to copy: open a chart picture first";
constexpr const char* kClipboardUnreadable = "The picture on the clipboard cannot be read";
constexpr const char* kNoChartToCopy = "No chart to copy: trace a picture or open a calibration file first";
constexpr const char* kChartNotCopied = "The chart could not be made into a picture for the clipboard";
constexpr const char* kNoChartToSave = "No chart to save: trace a picture or open a calibration file first";
constexpr const char* kNoCurveToSave = "No curve to save: trace a picture or open a calibration file first";

}  // namespace TracerMessages
