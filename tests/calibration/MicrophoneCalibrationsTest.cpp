#include "common/CUtil.h"
#include "tests/calibration/CalibrationFixture.h"

#include <algorithm>
#include <cmath>
#include <string>

using MicroList = CalibrationFixture;
using Answer = CPrompt::Answer;

namespace {

const char* const kPoints = "100 0\n1000 10\n";

}  // namespace

TEST_F(MicroList, ScanListsReadableCalibrationFiles) {
  m_dir.Write("Alpha.txt", kPoints);
  m_dir.Write("maker/Beta.FRD", kPoints);
  m_dir.Write("empty.txt", "");
  m_dir.Write("huge.txt", std::string(128001, '1'));
  m_dir.Write("recording.wav", kPoints);
  Store("MicroSelected", "beta");

  EXPECT_EQ(m_micro.ScanCalibrationFiles(), 4);  // everything with a calibration extension
  ASSERT_EQ(m_micro.Count(), 2);
  std::vector<std::string> names = Names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Beta"}));
  const int32_t selected = m_micro.SelectedMicrophone();
  ASSERT_GE(selected, 0);
  EXPECT_EQ(m_micro.Name(selected), "Beta");
  EXPECT_EQ(m_micro.Path(selected), m_dir / "maker/Beta.FRD");
}

TEST_F(MicroList, EmptyOrMissingDirectory) {
  EXPECT_EQ(m_micro.ScanCalibrationFiles(), 0);
  EXPECT_EQ(m_micro.Count(), 0);
  m_prefs.SetString((m_dir / "missing").c_str(), "CalibFiles");
  m_dir.Write("x.txt", kPoints);
  EXPECT_EQ(m_micro.ScanCalibrationFiles(), 0);
  EXPECT_TRUE(Names().empty());
  EXPECT_EQ(m_micro.SelectedMicrophone(), -1);
  EXPECT_EQ(m_micro.FindMicrophone("x"), -1);

  // No directory configured at all.
  MicrophoneCalibrations unconfigured;
  EXPECT_EQ(unconfigured.ScanCalibrationFiles(), -1);
}

// First run: the stored folder is empty, start-up fell back to the examples;
// every scan lists them until the user (or Curvitrace) stores another folder.
TEST_F(MicroList, StartUpFallbackSurvivesTheScan) {
  TempDir examples;
  examples.Write("Example.txt", kPoints);
  m_micro.SetStartDirectory(examples.Path().c_str(), m_dir.Path().c_str());
  for (int scan = 0; scan < 2; ++scan) {
    EXPECT_EQ(m_micro.ScanCalibrationFiles(), 1);
    ASSERT_EQ(Names(), std::vector<std::string>{"Example"});
  }
  m_dir.Write("Own.txt", kPoints);
  TempDir chosen;
  chosen.Write("Chosen.txt", kPoints);
  m_prefs.SetString(chosen.Path().c_str(), "CalibFiles");
  EXPECT_EQ(m_micro.ScanCalibrationFiles(), 1);
  EXPECT_EQ(Names(), std::vector<std::string>{"Chosen"});
  // Once followed, the setting rules even when it names the old folder again.
  m_prefs.SetString(m_dir.Path().c_str(), "CalibFiles");
  EXPECT_EQ(m_micro.ScanCalibrationFiles(), 1);
  EXPECT_EQ(Names(), std::vector<std::string>{"Own"});
}

// A folder the user picks is listed even when it is the one start-up passed over.
TEST_F(MicroList, ChosenFolderWinsOverTheStartUpFallback) {
  TempDir examples;
  examples.Write("Example.txt", kPoints);
  m_micro.SetStartDirectory(examples.Path().c_str(), m_dir.Path().c_str());
  m_micro.ChooseDirectory(m_dir.Path().c_str());
  EXPECT_EQ(m_micro.ScanCalibrationFiles(), 0);
  EXPECT_EQ(m_micro.Count(), 0);
  char stored[CUtil::kPathSize];
  m_prefs.GetString(stored, "CalibFiles", "");
  EXPECT_EQ(std::string(stored), m_dir.Path());
}

TEST_F(MicroList, SameNameTwice) {
  m_dir.Write("a/Twin.txt", kPoints);
  m_dir.Write("b/Twin.txt", kPoints);
  Store("MicroSelected", "TWIN");
  const int found = m_micro.FindMicrophone("twin");
  ASSERT_GE(found, 0);
  EXPECT_EQ(m_micro.Count(), 2);
  EXPECT_EQ(found, 0);                         // the first entry listed
  EXPECT_EQ(m_micro.SelectedMicrophone(), 1);  // the scan keeps the last one
  EXPECT_FALSE(m_micro.CheckCalibrationFile(-1));
  EXPECT_FALSE(m_micro.CheckCalibrationFile(2));
}

TEST_F(MicroList, StartAsksOnceAndAppliesOnYes) {
  m_dir.Write("Mic.txt", kPoints);
  m_prefs.SetString("Mic", "MicroSelected");
  m_prompt.QueueAnswer(Answer::Yes);
  m_micro.PrepareCalibration(std::pow(10.0, 2.5), 20000.0);

  ASSERT_EQ(m_prompt.History().size(), 1u);
  EXPECT_EQ(m_prompt.History()[0].text, "Do you want to apply the calibration with microphone \"Mic\"?");
  EXPECT_TRUE(m_prompt.History()[0].question);
  EXPECT_TRUE(m_micro.CalibrationApplied());
  EXPECT_EQ(m_micro.SelectedMicrophone(), 0);
  EXPECT_EQ(m_micro.SelectedNameIfApplied(), "Mic");
  EXPECT_EQ(Stored("MicroSelected"), "Mic");
  EXPECT_EQ(m_indicator, std::vector<bool>{true});
  EXPECT_NEAR(m_graph->Correction(0), 5.0, 1e-9);
  EXPECT_TRUE(m_graph->CorrectionActive());

  // Already applied: the correction follows the new range without a question.
  m_micro.PrepareCalibration(1000.0, 20000.0);
  EXPECT_EQ(m_prompt.History().size(), 1u);
  EXPECT_EQ(m_graph->Correction(0), 10.0);
  EXPECT_TRUE(m_micro.CalibrationApplied());
}

// No leaves the choice as it was: only this measurement goes uncorrected.
TEST_F(MicroList, NoKeepsTheSelection) {
  m_dir.Write("Mic.txt", kPoints);
  m_prefs.SetString("Mic", "MicroSelected");
  m_prompt.QueueAnswer(Answer::No);
  m_micro.PrepareCalibration(20.0, 20000.0);
  EXPECT_FALSE(m_micro.CalibrationApplied());
  EXPECT_EQ(m_micro.SelectedMicrophone(), 0);
  EXPECT_EQ(m_micro.SelectedNameIfApplied(), "");
  EXPECT_FALSE(m_graph->CorrectionActive());
  EXPECT_EQ(Stored("MicroSelected"), "Mic");
  EXPECT_TRUE(m_indicator.empty()) << "the indicator was off and stays off";
}

TEST_F(MicroList, FailuresSwitchTheIndicatorOffSilently) {
  // A stored microphone whose file is gone.
  m_prefs.SetString("Gone", "MicroSelected");
  m_dir.Write("Other.txt", kPoints);
  m_micro.SetCalibrationApplied(true);
  m_micro.PrepareCalibration(20.0, 20000.0);
  EXPECT_TRUE(m_prompt.History().empty());
  EXPECT_FALSE(m_micro.CalibrationApplied());
  EXPECT_EQ(Stored("MicroSelected"), "");

  // A selected entry whose file became unreadable keeps MicroSelected.
  ASSERT_EQ(m_micro.ScanCalibrationFiles(), 1);
  m_micro.SetSelected(0);
  m_prefs.SetString("Other", "MicroSelected");
  m_dir.Write("Other.txt", "");
  m_micro.PrepareCalibration(20.0, 20000.0);
  EXPECT_EQ(m_micro.SelectedMicrophone(), -1);
  EXPECT_EQ(Stored("MicroSelected"), "Other");

  // An index beyond the list.
  m_micro.SetSelected(5);
  m_micro.PrepareCalibration(20.0, 20000.0);
  EXPECT_EQ(m_micro.SelectedMicrophone(), -1);
  EXPECT_FALSE(m_micro.CalibrationApplied());
  EXPECT_TRUE(m_prompt.History().empty());
}

// The curve subtracts the correction only while it is applied with a microphone
// selected, whichever of the two changes last.
TEST_F(MicroList, CurveCorrectionFollowsAppliedAndSelection) {
  for (const char* name : {"A.txt", "B.txt", "C.txt"})
    m_dir.Write(name, kPoints);
  ASSERT_EQ(m_micro.ScanCalibrationFiles(), 3);
  struct Case {
    bool applied;
    int32_t selected;
    bool active;
  } const cases[] = {{true, 2, true}, {true, -1, false}, {false, 2, false}, {true, 0, true}, {false, -1, false}};
  for (const Case& c : cases) {
    m_micro.SetCalibrationApplied(c.applied);
    m_micro.SetSelected(c.selected);
    EXPECT_EQ(m_graph->CorrectionActive(), c.active) << c.applied << " " << c.selected;
    m_micro.SetSelected(c.selected);
    m_micro.SetCalibrationApplied(!c.applied);
    m_micro.SetCalibrationApplied(c.applied);
    EXPECT_EQ(m_graph->CorrectionActive(), c.active) << c.applied << " " << c.selected << " (applied last)";
  }
  // A curve attached later takes the choice already made.
  ResponseCurve later;
  m_micro.Attach(&m_prefs, &later, &m_prompt);
  EXPECT_FALSE(later.CorrectionActive());
  m_micro.SetCalibrationApplied(true);
  m_micro.SetSelected(1);
  EXPECT_TRUE(later.CorrectionActive());
  m_micro.SetSelected(7);
  EXPECT_FALSE(later.CorrectionActive()) << "an index past the list is no microphone";
  m_micro.SetSelected(1);
  ResponseCurve another;
  m_micro.Attach(&m_prefs, &another, &m_prompt);
  EXPECT_TRUE(another.CorrectionActive());
}

// The indicator hears of every change of the microphone shown as applied, and
// only of those: it can never read "applied" while nothing is.
TEST_F(MicroList, IndicatorFollowsTheMicrophoneApplied) {
  m_dir.Write("A.txt", kPoints);
  m_dir.Write("B.txt", kPoints);
  ASSERT_EQ(m_micro.ScanCalibrationFiles(), 2);
  struct Step {
    bool applied;
    int32_t selected;
    std::vector<bool> heard;  // what the indicator was told by this step
  } const steps[] = {
      {true, -1, {}},      // applied with nothing selected: nothing applied
      {true, 0, {true}},   // a microphone: on
      {true, 1, {true}},   // another microphone: told again
      {true, 1, {}},       // no change
      {true, 9, {false}},  // past the list: off
      {false, 0, {}},      // selected, not applied
      {true, 0, {true}},  {false, 0, {false}},
  };
  for (const Step& step : steps) {
    m_indicator.clear();
    m_micro.SetCalibrationApplied(step.applied);
    m_micro.SetSelected(step.selected);
    EXPECT_EQ(m_indicator, step.heard) << step.applied << " " << step.selected;
    EXPECT_EQ(m_graph->CorrectionActive(), !m_micro.SelectedNameIfApplied().empty());
  }
}

// The user's folder is listed first, then the example folders; a folder given
// twice is listed once, and a missing microphone names every folder searched.
TEST_F(MicroList, ExampleFoldersAreListedAfterTheUsersFolder) {
  TempDir examples;
  TempDir installed;
  examples.Write("Example.txt", kPoints);
  installed.Write("Own.txt", kPoints);
  m_dir.Write("Own.txt", kPoints);
  m_micro.SetExampleFolders({examples.Path(), m_dir.Path(), (examples / "missing"), installed.Path()});
  EXPECT_EQ(m_micro.ScanCalibrationFiles(), 3);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Own", "Example", "Own"}));
  EXPECT_EQ(m_micro.Path(0), m_dir / "Own.txt");
  EXPECT_EQ(m_micro.FindMicrophone("own"), 0) << "the user's own file wins";
  EXPECT_EQ(m_micro.FindMicrophone("EXAMPLE"), 1);
  EXPECT_EQ(m_micro.SearchedFolders(),
            m_dir.Path() + " or " + examples.Path() + " or " + (examples / "missing") + " or " + installed.Path());

  // A stored example microphone is found and applied at a measurement's start.
  m_prefs.SetString("Example", "MicroSelected");
  m_prompt.QueueAnswer(Answer::Yes);
  m_micro.PrepareCalibration(20.0, 20000.0);
  EXPECT_EQ(m_micro.SelectedNameIfApplied(), "Example");
  EXPECT_EQ(m_micro.Path(m_micro.SelectedMicrophone()), examples / "Example.txt");
}
