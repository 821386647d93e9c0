// The main window's measurements as the Analysis window lists them.
#include "app/analysis/AnalysisWindow.h"
#include "app/analysis/MeasurementList.h"
#include "tests/app/MainWindowFixture.h"

namespace {

// Measurements made one after another are listed as 1, 2, 3, each once, in
// the order they were made.
TEST_F(MainWindowTest, MeasurementsAreListedOnceEachNumberedInTurn) {
  Start();
  AnalysisWindow* analysis = nullptr;
  for (int made = 1; made <= 3; ++made) {
    ASSERT_TRUE(Measure()) << Messages();
    // The measurement reaches the Analysis window once the main window has taken it in.
    ASSERT_TRUE(WaitFor([&] {
      analysis = m_window->findChild<AnalysisWindow*>(QString(), Qt::FindDirectChildrenOnly);
      return analysis != nullptr && static_cast<int>(analysis->List().Items().size()) >= made;
    }));
  }
  // Nothing more arrives late.
  WaitFor([] { return false; }, 300);
  std::vector<QString> names;
  for (const AnalysisMeasurement& m : analysis->List().Items())
    names.push_back(m.m_name);
  EXPECT_EQ(names, (std::vector<QString>{"Measurement 1", "Measurement 2", "Measurement 3"}));
}

}  // namespace
