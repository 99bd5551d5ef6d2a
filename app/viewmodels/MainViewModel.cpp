#include "viewmodels/MainViewModel.h"

#include "measure/Elongation.h"
#include "services/BuildInfo.h"
#include "services/CrashReports.h"
#include "services/MemoryTrim.h"
#include "services/NightVision.h"
#include "stores/ScanCache.h"
#include "viewmodels/LocaleCulture.h"
#include "viewmodels/PropertyRule.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace halvorn::app {
namespace {

constexpr double UiScales[] = {1, 1.25, 1.5, 1.75, 2};
constexpr int AllRejectClasses = 15;
constexpr const char* BalancedProfile = "Balanced";

double RoundTo4Decimals(double value) {
    return std::nearbyint(value * 1e4) / 1e4;
}

QString FromStd(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

MainViewModel::MainViewModel(AppSettings& settings, std::unique_ptr<ScanCache> scanCache, ViewModelServices services,
                             const NightVision& night, Startup startup, QObject* parent)
    : QObject(parent), m_settings(settings, services.Dispatcher), m_scanCache(std::move(scanCache)), m_night(night),
      m_frameFiles(startup.IncludeRaw), m_runner(services), m_commands(*this), m_culture(LocaleCulture(QLocale())),
      m_look(night), m_rows(new BulkCollection<FrameRow*>(this)), m_sheetRows(new BulkCollection<SheetRow>(this)),
      m_rail(new RailModel(this)), m_listProjects(std::move(startup.ListProjects)),
      m_railProjects(new BulkCollection<ProjectCard*>(this)), m_startProjects(new BulkCollection<ProjectCard*>(this)),
      m_projectsFolder(std::move(startup.ProjectsFolder)) {
    // The temporary folder the user chose takes effect before anything writes temporary files.
    InitTemporaryFolder();
    m_folderPicker = new FolderPickerViewModel(
        m_settings, m_runner, m_frameFiles, [this](const QStringList& folders) { ApplyPickedFolders(folders); }, this);

    // Starting values from the settings, assigned directly: nothing is notified, saved or re-graded.
    m_uiScale = settings.UiScale;
    m_calculateMetrics = settings.CalculateMetrics;
    m_sessionsAsTree = settings.SessionsAsTree;
    m_railByTarget = settings.RailByTarget;
    m_inspectorVisible = !settings.InspectorFolded;
    m_sessionStretch = settings.SessionStretch;
    m_sheetDetail = settings.SheetDetail;
    const int rejectBits = static_cast<int>(settings.RejectFor) & AllRejectClasses;
    if (rejectBits != 0) {
        m_rejectFor = rejectBits;
    }
    m_welcomeVisible = settings.ShowWelcome;

    StartCrashReports();
    LoadProfiles();
    ForgetOldScans();
    RefreshRecentFolders();

    // The start profile: the stored name among the listed profiles, else "Balanced" (nothing is saved for it).
    const auto named = [&](const std::string& name) {
        return std::find_if(m_profiles.begin(), m_profiles.end(),
                            [&](const ScreeningProfile& p) { return !p.IsCustom && p.Name == name; });
    };
    auto start = settings.ProfileName ? named(*settings.ProfileName) : m_profiles.end();
    if (start == m_profiles.end()) {
        start = named(BalancedProfile);
    }
    m_selectedProfile = static_cast<std::size_t>(start - m_profiles.begin());
    m_thresholds = *start;
    m_showWelcomeOnStartup = settings.ShowWelcome;

    // The session move labels follow the selected rail node and the verdict counts.
    for (auto changed :
         {&MainViewModel::SelectedSessionChanged, &MainViewModel::GoodCountChanged, &MainViewModel::BadCountChanged}) {
        connect(this, changed, this, &MainViewModel::SessionMoveChanged);
    }
    m_programPath = startup.ProgramPath;
    m_gpu = startup.Gpu;
    m_trimMemory = startup.TrimMemory ? std::move(startup.TrimMemory) : &MemoryTrim::Soon;
    InitOutsidePrograms(startup.ProgramRoots);
    m_frameImages = std::make_unique<FrameImages>(services, night, FrameImages::DefaultWorkers());
    m_frameImages->SetDetail(m_sheetDetail);
    m_look.Images = m_frameImages.get();
    UpdateStretchReferences();
    RefreshFitsViewer();
    if (startup.LockErrorNote) {
        SetStatus(FromStd(*startup.LockErrorNote), true);
    }
    RefreshProjectsAsync();
}

MainViewModel::~MainViewModel() {
    CrashReports::SetReportedHandler({});
    Shutdown();
    // The picker uses the runner and the settings saver, which go before the QObject parent deletes children.
    delete m_folderPicker;
}

void MainViewModel::Shutdown() {
    // The thumbnail workers are stopped and joined first: the rows stop asking, and nothing draws for them.
    m_look.Images = nullptr;
    m_frameImages.reset();
    m_runner.Shutdown();
    if (m_scanCache) {
        try {
            m_scanCache->Dispose();
        } catch (const std::exception& error) {
            // The program is closing: the measurements still queued are lost, and the next scan measures again.
            CrashReports::Note(error.what());
        }
    }
}

QString MainViewModel::AboutVersion() const {
    return "Version " + FromStd(BuildInfo::Version());
}

void MainViewModel::SetStatus(const QString& text, bool isError) {
    CrashReports::Note(text.toStdString());
    if (Assign(m_status, text)) {
        emit StatusChanged();
    }
    if (Assign(m_isError, isError)) {
        emit IsErrorChanged();
    }
}

void MainViewModel::LoadProfiles() {
    m_profiles = ScreeningProfile::BuiltIns();
    auto saved = m_settings.Settings().Profiles;
    std::sort(saved.begin(), saved.end(), [](const ScreeningProfile& a, const ScreeningProfile& b) {
        return QString::fromStdString(a.Name).toLower().localeAwareCompare(QString::fromStdString(b.Name).toLower()) <
               0;
    });
    m_profiles.insert(m_profiles.end(), saved.begin(), saved.end());
    m_profiles.push_back(ScreeningProfile::Custom());
}

void MainViewModel::ApplyProfile(const ScreeningProfile& profile) {
    SetTrailThreshold(profile.Trail);
    SetCloudThreshold(profile.GlowWarning);
    SetMinAltitude(profile.MinAltitude);
    SetDimmerStarsPercent(profile.DimmerStarsPercent);
    m_thresholds.RigSoftRatio = profile.RigSoftRatio;
    m_thresholds.SessionFwhmRatio = profile.SessionFwhmRatio;
    SetHaloRatio(profile.HaloRatio);
    SetMaxFwhm(profile.MaxFwhm);
    SetMaxFwhmInPixels(profile.MaxFwhmInPixels);
}

const ScreeningProfile* MainViewModel::SelectedProfile() const {
    return m_selectedProfile < m_profiles.size() ? &m_profiles[m_selectedProfile] : nullptr;
}

QString MainViewModel::ProfileName() const {
    const auto* profile = SelectedProfile();
    return profile ? FromStd(profile->Name) : QString();
}

void MainViewModel::ForgetOldScans() {
    if (!m_scanCache) {
        return;
    }
    ScanCache* cache = m_scanCache.get(); // closed only after the runner has waited for this job
    m_runner.Start<int>([cache](std::stop_token) { return cache->ForgetOtherVersions(); },
                        [this](Outcome<int>) { RefreshCacheSummary(); });
}

void MainViewModel::RefreshCacheSummary(std::function<void()> then) {
    if (!m_scanCache) {
        return;
    }
    ScanCache* cache = m_scanCache.get();
    m_runner.Start<ScanCache::Statistics>(
        [cache](std::stop_token) {
            cache->Flush();
            return cache->Stats();
        },
        [this, then = std::move(then)](Outcome<ScanCache::Statistics> outcome) {
            // The continuation reads the new summary, so it runs after it is set.
            const auto finish = [&then] {
                if (then) {
                    then();
                }
            };
            if (!outcome.HasValue()) {
                finish();
                return;
            }
            const auto& stats = outcome.Value();
            constexpr double BytesPerMegabyte = 1024.0 * 1024.0;
            const QLocale locale;
            const QString summary =
                stats.Rows == 0
                    ? QString("empty")
                    : locale.toString(static_cast<qlonglong>(stats.Rows)) + (stats.Rows == 1 ? " frame" : " frames") +
                          " · " + QString::number(static_cast<double>(stats.Bytes) / BytesPerMegabyte, 'f', 0) + " MB";
            if (Assign(m_cacheSummary, summary)) {
                emit CacheSummaryChanged();
            }
            finish();
        });
}

void MainViewModel::SetFlag(bool& field, bool value, void (MainViewModel::*changed)()) {
    if (Assign(field, value)) {
        emit(this->*changed)();
    }
}

void MainViewModel::SetThreshold(double& field, double value, void (MainViewModel::*changed)()) {
    if (Assign(field, value)) {
        emit(this->*changed)();
        OnThresholdChanged();
    }
}

void MainViewModel::SetFolderPath(const QString& path) {
    if (!Assign(m_folderPath, path)) {
        return;
    }
    emit FolderPathChanged();
    if (m_hasResults) {
        SetIsDirty(true);
    }
}

void MainViewModel::SetScanSubfolders(bool on) {
    SetFlag(m_scanSubfolders, on, &MainViewModel::ScanSubfoldersChanged);
}

void MainViewModel::SetCalculateMetrics(bool on) {
    if (!Assign(m_calculateMetrics, on)) {
        return;
    }
    m_settings.Settings().CalculateMetrics = on;
    m_settings.Request();
    emit CalculateMetricsChanged();
}

void MainViewModel::SetTrailThreshold(double value) {
    if (!Assign(m_thresholds.Trail, value)) {
        return;
    }
    emit TrailThresholdChanged();
    emit TrailPercentLimitChanged();
    OnThresholdChanged();
}

double MainViewModel::TrailPercentLimit() const {
    return std::nearbyint(Elongation::Percent(m_thresholds.Trail));
}

void MainViewModel::SetTrailPercentLimit(double percent) {
    constexpr double SliderStep = 0.5; // a slider that moved less than half a percent has not moved
    if (std::abs(percent - TrailPercentLimit()) < SliderStep) {
        return;
    }
    SetTrailThreshold(RoundTo4Decimals(Elongation::Ellipticity(percent)));
}

void MainViewModel::SetCloudThreshold(double value) {
    SetThreshold(m_thresholds.GlowWarning, value, &MainViewModel::CloudThresholdChanged);
}

void MainViewModel::SetMinAltitude(double value) {
    SetThreshold(m_thresholds.MinAltitude, value, &MainViewModel::MinAltitudeChanged);
}

void MainViewModel::SetHaloRatio(double value) {
    SetThreshold(m_thresholds.HaloRatio, value, &MainViewModel::HaloRatioChanged);
}

void MainViewModel::SetDimmerStarsPercent(double value) {
    SetThreshold(m_thresholds.DimmerStarsPercent, value, &MainViewModel::DimmerStarsPercentChanged);
}

void MainViewModel::SetMaxFwhm(double value) {
    if (!Assign(m_thresholds.MaxFwhm, value)) {
        return;
    }
    emit MaxFwhmChanged();
    emit MaxFwhmTextChanged();
    OnThresholdChanged();
}

void MainViewModel::SetMaxFwhmInPixels(bool on) {
    if (!Assign(m_thresholds.MaxFwhmInPixels, on)) {
        return;
    }
    emit MaxFwhmInPixelsChanged();
    emit MaxFwhmTextChanged();
    // The unit matters only while a limit is set.
    if (m_thresholds.MaxFwhm > 0) {
        OnThresholdChanged();
    }
}

QString MainViewModel::MaxFwhmText() const {
    if (!(m_thresholds.MaxFwhm > 0)) {
        return "off";
    }
    return QString::number(m_thresholds.MaxFwhm, 'f', 1) + (m_thresholds.MaxFwhmInPixels ? " px" : "″");
}

void MainViewModel::SetSessionsAsTree(bool on) {
    if (!Assign(m_sessionsAsTree, on)) {
        return;
    }
    m_settings.Settings().SessionsAsTree = on;
    m_settings.Request();
    emit SessionsAsTreeChanged();
    BuildRail(false);
}

void MainViewModel::SetRailByTarget(bool on) {
    if (!Assign(m_railByTarget, on)) {
        return;
    }
    m_settings.Settings().RailByTarget = on;
    m_settings.Request();
    emit RailByTargetChanged();
    emit RailHintChanged();
    BuildRail(true);
}

void MainViewModel::SetSessionStretch(bool on) {
    if (!Assign(m_sessionStretch, on)) {
        return;
    }
    m_settings.Settings().SessionStretch = on;
    m_settings.Request();
    emit SessionStretchChanged();
    UpdateStretchReferences();
}

void MainViewModel::SetSheetDetail(bool on) {
    if (!Assign(m_sheetDetail, on)) {
        return;
    }
    m_settings.Settings().SheetDetail = on;
    m_settings.Request();
    emit SheetDetailChanged();
    if (m_frameImages) {
        m_frameImages->SetDetail(on);
    }
}

void MainViewModel::SetIsInspectorVisible(bool visible) {
    if (!Assign(m_inspectorVisible, visible)) {
        return;
    }
    m_settings.Settings().InspectorFolded = !visible;
    m_settings.Request();
    emit IsInspectorVisibleChanged();
}

void MainViewModel::SetUiScale(double scale) {
    if (!Assign(m_uiScale, scale)) {
        return;
    }
    if (!m_autoScale) {
        m_settings.Settings().UiScale = scale;
        m_settings.Settings().UiScalePicked = true;
        m_settings.Request();
    }
    emit UiScaleChanged();
}

QVariantList MainViewModel::UiScaleOptions() {
    QVariantList options;
    for (const double scale : UiScales) {
        options.push_back(scale);
    }
    return options;
}

void MainViewModel::ApplyAutoUiScale(double scale) {
    if (m_settings.Settings().UiScalePicked) {
        return;
    }
    m_autoScale = true;
    SetUiScale(scale);
    m_autoScale = false;
}

bool MainViewModel::ShowNextStepsSetting() const {
    return m_settings.Settings().ShowNextSteps;
}

void MainViewModel::SetShowNextStepsSetting(bool on) {
    if (m_settings.Settings().ShowNextSteps == on) {
        return;
    }
    m_settings.Settings().ShowNextSteps = on;
    m_settings.Request();
    emit ShowNextStepsSettingChanged();
}

void MainViewModel::ApplyPickedFolders(const QStringList& folders) {
    std::vector<std::string> all = FrameFiles::SplitFolders(m_folderPath.toStdString());
    for (const auto& folder : folders) {
        const std::string path = folder.toStdString();
        if (std::find(all.begin(), all.end(), path) == all.end()) {
            all.push_back(path);
        }
    }
    QStringList joined;
    for (const auto& folder : all) {
        joined.push_back(FromStd(folder));
    }
    SetFolderPath(joined.join("; "));
    const bool hadSubfolders = m_scanSubfolders;
    SetScanSubfolders(false);
    if (ScanChosenFolders()) {
        return;
    }
    SetStatus(QString::number(all.size()) + " folders ready to scan." +
                  (hadSubfolders ? " Subfolders turned off so only the ticked folders are scanned." : ""),
              false);
}

bool MainViewModel::ScanChosenFolders() {
    return !m_isRunning && !IsStacking() && StartScan(false);
}

} // namespace halvorn::app
