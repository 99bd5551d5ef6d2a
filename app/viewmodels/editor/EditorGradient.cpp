/*
 * Holds the chosen gradient method and its values, turns them into the engine's options and tells
 * bound views what changed. Plain values are set through Change; the method has its own setter,
 * since the degree's limit, the badge and the availability depend on it. Load and each change of
 * method end up in FindGraXpert, the one place that sets the availability and its note. State is
 * stored before its signal goes out, so a handler reads the new value.
 */
#include "viewmodels/editor/EditorGradient.h"

#include "viewmodels/common/PropertyRule.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace halvorn::app {
namespace {

// The furthest a complexity is taken as it is: any number a slider, a settings file or a command gives becomes a
// whole number the engine can hold (one for a value that is no number).
constexpr double DegreeLimit = 1e6;

int WholeDegree(double degree) {
    const double whole = std::nearbyint(degree);
    // The clamp comes before the cast, as converting a double outside int's range is undefined:
    // 5e9 gives 1000000, while infinity gives 1.
    return std::isfinite(whole) ? static_cast<int>(std::clamp(whole, -DegreeLimit, DegreeLimit)) : 1;
}

} // namespace

EditorGradient::EditorGradient(GraXpertFinder findGraXpert, QObject* parent, double defaultDegree)
    : QObject(parent), m_findGraXpert(std::move(findGraXpert)),
      m_defaults(
          GradientValues{.Smoothing = DefaultSmoothing, .Degree = defaultDegree, .Smoothness = DefaultSmoothness}) {}

void EditorGradient::Load(const GradientValues& values) {
    m_values = values;
    FindGraXpert();
}

// An entry's position is the method index that MethodOf and the Is... checks compare with, so the
// order here must match theirs.
QStringList EditorGradient::GradientMethods() {
    return {QStringLiteral("Veldrin: fit the sky"), QStringLiteral("GraXpert: AI model"),
            QStringLiteral("GraXpert: fit")};
}

GradientMethod EditorGradient::MethodOf(int index) {
    switch (index) {
    case 1: return GradientMethod::Ai;
    case 2: return GradientMethod::SampleFree;
    default: return GradientMethod::BuiltIn;
    }
}

GradientOptions EditorGradient::ToOptions() const {
    return GradientOptions{.Method = MethodOf(m_values.MethodIndex),
                           .Divide = m_values.Divide,
                           .Smoothing = m_values.Smoothing,
                           .Degree = WholeDegree(m_values.Degree),
                           .Smoothness = m_values.Smoothness,
                           .Local = m_values.Local,
                           .AutoSkipNebula = true};
}

QString EditorGradient::Badge() const {
    if (IsBuiltIn()) {
        return QStringLiteral("Built-in");
    }
    return m_available ? QStringLiteral("GraXpert") : QStringLiteral("GraXpert \u00b7 missing");
}

// Writing the value already held raises nothing, which also stops a two-way binding from echoing.
template <typename T> void EditorGradient::Change(T& field, T value, void (EditorGradient::*announce)()) {
    if (!Assign(field, value)) {
        return;
    }
    (this->*announce)();
    emit Changed();
}

void EditorGradient::SetMethodIndex(int index) {
    if (!Assign(m_values.MethodIndex, index)) {
        return;
    }
    // DegreeMax already answers for the new method: going from index 2 with degree 6 to index 0
    // lowers the degree to 4, and going back leaves it at 4. Changed waits for the end, so that
    // both changes raise it once.
    if (m_values.Degree > DegreeMax()) {
        m_values.Degree = DegreeMax();
        emit GradientDegreeChanged();
    }
    // Looked up before the signals below, so that the badge they make views read again has the new
    // availability.
    FindGraXpert();
    emit GradientMethodIndexChanged();
    emit GradientIsBuiltInChanged();
    emit GradientIsAiChanged();
    emit GradientShowDegreeChanged();
    emit GradientIsGraXpertFitChanged();
    emit GradientDegreeMaxChanged();
    emit GradientBadgeChanged();
    emit Changed();
}

void EditorGradient::SetDivide(bool divide) {
    Change(m_values.Divide, divide, &EditorGradient::GradientDivideChanged);
}

void EditorGradient::SetLocal(bool local) {
    Change(m_values.Local, local, &EditorGradient::GradientLocalChanged);
}

void EditorGradient::SetSmoothing(double value) {
    Change(m_values.Smoothing, value, &EditorGradient::GradientSmoothingChanged);
}

void EditorGradient::SetDegree(double value) {
    Change(m_values.Degree, value, &EditorGradient::GradientDegreeChanged);
}

void EditorGradient::SetSmoothness(double value) {
    Change(m_values.Smoothness, value, &EditorGradient::GradientSmoothnessChanged);
}

void EditorGradient::SetAdvisory(const QString& advisory) {
    if (Assign(m_advisory, advisory)) {
        emit GradientAdvisoryChanged();
    }
}

void EditorGradient::FindGraXpert() {
    // The finder is not called for the built-in fit; for the other methods it must be callable, as
    // an empty std::function throws.
    const bool available = MethodOf(m_values.MethodIndex) == GradientMethod::BuiltIn || m_findGraXpert();
    if (Assign(m_available, available)) {
        emit GradientAvailableChanged();
        emit GradientBadgeChanged();
    }
    const QString note = available ? QString()
                                   : QStringLiteral("GraXpert was not found. Install it (%1) and, if it is not found by "
                                                    "itself, choose it in Settings.")
                                         .arg(QLatin1String(GraXpertAddress));
    if (Assign(m_note, note)) {
        emit GradientNoteChanged();
    }
}

// Names are the bound property names, matched by case; a property without a default, such as
// GradientDivide, gives none.
std::optional<double> EditorGradient::DefaultOf(const QString& name) const {
    if (!m_defaults) {
        return std::nullopt;
    }
    if (name == QLatin1String("GradientSmoothing")) {
        return m_defaults->Smoothing;
    }
    if (name == QLatin1String("GradientDegree")) {
        return m_defaults->Degree;
    }
    if (name == QLatin1String("GradientSmoothness")) {
        return m_defaults->Smoothness;
    }
    return std::nullopt;
}

} // namespace halvorn::app
