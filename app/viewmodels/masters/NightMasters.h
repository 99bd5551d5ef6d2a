#pragma once

#include "stores/LightProfile.h"
#include "stores/MasterKind.h"
#include "stores/MasterMatch.h"
#include "viewmodels/records/MasterSet.h"

#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace halvorn::app {

class FrameRow;
class MasterLibrary;
class NightMastersRow;
class NightMastersStore;
class SessionGroup;
class SettingsSaver;

// The masters of each night of a stack over several nights: the user's choice remembered per night (automatic,
// none, or a master) or the program's, the night rows the card shows, copying a night's masters to the next and
// assigning a night's masters from a folder. Works over the library and the store it is given (no store: every
// night is automatic and nothing is stored). UI thread.
class NightMasters {
public:
    using Night = std::pair<SessionGroup*, std::vector<FrameRow*>>;

    NightMasters(const MasterLibrary& library, NightMastersStore* store);

    // The nights of the rows: grouped by their session, in list order within a night, nights ordered by their
    // night text. Rows without a session are skipped.
    static std::vector<Night> NightsOf(const std::vector<FrameRow*>& rows);
    // The night's date less 12 hours ("3 Mar 2025"), else the session's night text.
    static QString NightLabel(const SessionGroup& session, const LightProfile& profile);
    // Forgets the choices and notes of every night of the rows.
    static void ClearNightChoices(NightMastersStore& store, const std::vector<FrameRow*>& rows);

    // The masters of one night: each kind as stored, else as the program chooses.
    MasterSet NightSet(const std::string& night, const LightProfile& profile, std::optional<double> exposure) const;
    // One set per row, computed once per night.
    std::vector<MasterSet> MastersPerNight(const std::vector<FrameRow*>& rows, std::optional<double> exposure) const;
    // What the program would choose for the kind.
    std::optional<std::string> AutomaticOf(MasterKind kind, const LightProfile& profile,
                                           std::optional<double> flatExposure) const;

    // The rows of the nights, filled, with the notes stored for them; the owner wires their actions.
    std::vector<std::unique_ptr<NightMastersRow>> NightMasterRows(const std::vector<FrameRow*>& rows) const;
    void FillNightRow(NightMastersRow& row) const;
    // The previous night's masters for the next: flats and the rest taken from the same folders where they suit.
    void CopyNightFrom(const NightMastersRow& from, const NightMastersRow& to) const;
    // The masters inside a folder (subfolders too) that suit the night, stored for it; the kinds assigned.
    std::vector<MasterKind> AssignNightFrom(const std::string& night, const LightProfile& profile,
                                            const std::string& folder) const;
    // Every night of the rows assigned from the folder; how many nights got at least one master.
    int AssignNightsFrom(const std::vector<FrameRow*>& rows, const std::string& folder) const;

private:
    std::vector<MasterMatch> Candidates(MasterKind kind, const LightProfile& profile,
                                        std::optional<double> flatExposure) const;
    std::optional<double> ExposureOfFlat(const LightProfile& profile, const std::optional<std::string>& flat) const;
    std::optional<std::string> Stored(const std::string& night, MasterKind kind) const;

    const MasterLibrary& m_library;
    NightMastersStore* m_store;
};

} // namespace halvorn::app
