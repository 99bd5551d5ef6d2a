#pragma once

#include "process/GradientOptions.h"
#include "viewmodels/common/IDefaultValues.h"
#include "viewmodels/editor/EditorToolSettings.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace halvorn::app {

// The gradient card's settings and texts: the method and its values (kept between editors), whether the method
// can run here, why not, and the advice against removing a gradient from this picture. Every change of a kept
// value raises Changed once, after its own notifications. UI thread only.
class EditorGradient : public QObject, public IDefaultValues {
    Q_OBJECT
    Q_PROPERTY(QStringList GradientMethods READ GradientMethods CONSTANT)
    Q_PROPERTY(int GradientMethodIndex READ MethodIndex WRITE SetMethodIndex NOTIFY GradientMethodIndexChanged)
    Q_PROPERTY(bool GradientDivide READ Divide WRITE SetDivide NOTIFY GradientDivideChanged)
    Q_PROPERTY(bool GradientLocal READ Local WRITE SetLocal NOTIFY GradientLocalChanged)
    Q_PROPERTY(double GradientSmoothing READ Smoothing WRITE SetSmoothing NOTIFY GradientSmoothingChanged)
    Q_PROPERTY(double GradientDegree READ Degree WRITE SetDegree NOTIFY GradientDegreeChanged)
    Q_PROPERTY(double GradientSmoothness READ Smoothness WRITE SetSmoothness NOTIFY GradientSmoothnessChanged)
    Q_PROPERTY(bool GradientIsBuiltIn READ IsBuiltIn NOTIFY GradientIsBuiltInChanged)
    Q_PROPERTY(bool GradientIsAi READ IsAi NOTIFY GradientIsAiChanged)
    Q_PROPERTY(bool GradientShowDegree READ ShowDegree NOTIFY GradientShowDegreeChanged)
    Q_PROPERTY(bool GradientIsGraXpertFit READ IsGraXpertFit NOTIFY GradientIsGraXpertFitChanged)
    Q_PROPERTY(int GradientDegreeMax READ DegreeMax NOTIFY GradientDegreeMaxChanged)
    Q_PROPERTY(QString GradientBadge READ Badge NOTIFY GradientBadgeChanged)
    Q_PROPERTY(bool GradientAvailable READ Available NOTIFY GradientAvailableChanged)
    Q_PROPERTY(QString GradientNote READ Note NOTIFY GradientNoteChanged)
    Q_PROPERTY(QString GradientAdvisory READ Advisory NOTIFY GradientAdvisoryChanged)

public:
    static constexpr double DefaultSmoothing = 0.3;
    static constexpr double DefaultDegree = 1;
    static constexpr double DefaultSmoothness = 1;
    static constexpr const char* GraXpertAddress = "https://www.graxpert.com";

    // Whether GraXpert can be found on this computer now; asked whenever a GraXpert method is chosen.
    using GraXpertFinder = std::function<bool()>;

    // `defaultDegree` is what a double-click on Complexity puts back (the mosaic's panels start curved, at 2).
    explicit EditorGradient(GraXpertFinder findGraXpert, QObject* parent = nullptr,
                            double defaultDegree = DefaultDegree);

    // The restored values, taken without a Changed; then the method's availability is looked up.
    void Load(const GradientValues& values);
    GradientValues Values() const { return m_values; }

    static QStringList GradientMethods();
    // The engine's method for an index: 1 the AI model, 2 the sample-free fit, any other the built-in fit.
    static GradientMethod MethodOf(int index);
    // What a removal runs with: the degree rounded, halves to the even neighbour (within a million either way; one
    // for a degree that is no number).
    GradientOptions ToOptions() const;

    int MethodIndex() const { return m_values.MethodIndex; }
    void SetMethodIndex(int index);
    bool Divide() const { return m_values.Divide; }
    void SetDivide(bool divide);
    bool Local() const { return m_values.Local; }
    void SetLocal(bool local);
    double Smoothing() const { return m_values.Smoothing; }
    void SetSmoothing(double value);
    double Degree() const { return m_values.Degree; }
    void SetDegree(double value);
    double Smoothness() const { return m_values.Smoothness; }
    void SetSmoothness(double value);
    bool IsBuiltIn() const { return m_values.MethodIndex == 0; }
    bool IsAi() const { return m_values.MethodIndex == 1; }
    bool ShowDegree() const { return m_values.MethodIndex != 1; }
    bool IsGraXpertFit() const { return m_values.MethodIndex == 2; }
    int DegreeMax() const { return IsGraXpertFit() ? 6 : 4; }
    QString Badge() const;
    bool Available() const { return m_available; }
    QString Note() const { return m_note; }
    QString Advisory() const { return m_advisory; }
    void SetAdvisory(const QString& advisory);

    // Looks GraXpert up again when a GraXpert method is chosen; the built-in fit is always available.
    void FindGraXpert();

    // GradientSmoothing 0.3, GradientDegree 1 (or the degree given), GradientSmoothness 1, unless the owner sets its
    // own defaults (the workflow window sets a step's values as the recipe made them, or none while no such step is
    // chosen).
    std::optional<double> DefaultOf(const QString& name) const override;
    void SetDefaults(std::optional<GradientValues> defaults) { m_defaults = std::move(defaults); }

signals:
    void GradientMethodIndexChanged();
    void GradientDivideChanged();
    void GradientLocalChanged();
    void GradientSmoothingChanged();
    void GradientDegreeChanged();
    void GradientSmoothnessChanged();
    void GradientIsBuiltInChanged();
    void GradientIsAiChanged();
    void GradientShowDegreeChanged();
    void GradientIsGraXpertFitChanged();
    void GradientDegreeMaxChanged();
    void GradientBadgeChanged();
    void GradientAvailableChanged();
    void GradientNoteChanged();
    void GradientAdvisoryChanged();
    void Changed();

private:
    template <typename T> void Change(T& field, T value, void (EditorGradient::*announce)());

    GraXpertFinder m_findGraXpert;
    GradientValues m_values;
    std::optional<GradientValues> m_defaults;
    bool m_available = true;
    QString m_note;
    QString m_advisory;
};

} // namespace halvorn::app
