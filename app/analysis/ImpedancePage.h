#pragma once
// The Analysis window's impedance view: a jig's two-channel recording (the
// output through a reference resistor into the driver, one input at the
// output, one across the driver, as `phonometrica-cli impedance` records it)
// analysed off the interface thread into |Z| and its phase over a log
// frequency axis, ohms on a log or linear axis, and the driver's Thiele-Small
// parameters fitted to the curve, shown under it and exported as ZMA, CSV or JSON.
#include "analysis/impedance/ImpedanceFit.h"
#include "analysis/impedance/ImpedanceMeasurement.h"

#include <QFutureWatcher>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class AnalysisPlot;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;

class ImpedancePage : public QWidget {
  Q_OBJECT
 public:
  // The sweep's range a jig recording holds (the impedance command's own).
  static constexpr double kSweepFromHz = 5.0;
  static constexpr double kSweepToHz = 22000.0;
  static constexpr double kDefaultResistorOhm = 10.0;

  // plot: the view the page shows its curves in (the window's, for its exports).
  explicit ImpedancePage(AnalysisPlot* plot, QWidget* parent = nullptr);
  ~ImpedancePage() override;

  // Called on the interface thread. The recording analysed with the resistor
  // and driver channel set now; Done once it is drawn or refused.
  void Load(const QString& path);
  // The same from a project: the recording's bytes and what it was analysed with.
  void Load(const QString& name, std::string recording, double rOhm, int driverChannel);
  // Nothing shown.
  void Clear();
  void SetResistorOhm(double ohm);
  void SetDriverChannel(int channel);  // 1 or 2
  void SetLogOhms(bool log);
  bool Busy() const;

  struct Result {
    QString m_name;                                  // the recording's
    std::shared_ptr<const std::string> m_recording;  // its bytes, for a project
    double m_rOhm = 0.0;                             // what it was analysed with
    int m_driverChannel = 2;
    QString m_error;  // why there is no curve (the curve is then empty)
    ComplexCurve m_impedance;
    bool m_fitted = false;
    QString m_fitProblem;  // why there are no parameters, when there is a curve
    ThieleSmall m_parameters;
  };
  const Result& Shown() const { return m_shown; }
  // The parameters (or why there are none) as the page shows them.
  QString Summary() const;

  enum class EFile { Zma, Csv, Json };
  bool Export(EFile kind, const QString& path, QString& error) const;

 signals:
  void Done();
  void RecordingAsked();  // the load button: the window asks for the file

 private:
  void Start(std::function<Result()> compute);
  void OnComputed();
  void Draw();

  AnalysisPlot* m_plot;
  QDoubleSpinBox* m_resistor;
  QComboBox* m_channel;
  QCheckBox* m_logOhms;
  QLabel* m_parameters;
  QFutureWatcher<Result>* m_watcher;
  Result m_shown;
};
