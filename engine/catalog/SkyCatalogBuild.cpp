// The merge of the catalogue tables into one object list. Later tables add only what the earlier ones lack, so
// the order below decides which table names an object: NGC/IC with Messier numbers first, then Messier, Caldwell,
// the OpenNGC cross-references, the LBN, LDN and vdB nebulae, and OpenNGC's extra objects.
#include "catalog/SkyCatalog.h"

#include "catalog/CatalogFields.h"
#include "catalog/CatalogText.h"
#include "common/AsciiCase.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <unordered_map>
#include <utility>

namespace halvorn {

namespace {

// Stands for a number a table does not give. Make turns a missing magnitude into no value and a
// missing minor axis into the major one; a missing position, major axis or angle stays NaN in the
// object.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// Named stars without a magnitude sort after every real one.
constexpr double UnknownStarMagnitude = 99;

using Fields = CatalogFields;

// An object with only one known diameter becomes round here. If the major axis is missing as well,
// both stay NaN, and users of the object have to test for that.
DeepSkyObject Make(std::string designation, std::optional<std::string> commonName, std::vector<std::string> aliases,
                   double ra, double dec, double major, double minor, double pa, double magnitude,
                   std::optional<std::string> type) {
    return {.Designation = std::move(designation),
            .CommonName = std::move(commonName),
            .Aliases = std::move(aliases),
            .RaDeg = ra,
            .DecDeg = dec,
            .MajorArcmin = major,
            .MinorArcmin = std::isnan(minor) ? major : minor,
            .PositionAngleDeg = pa,
            .Magnitude = std::isnan(magnitude) ? std::nullopt : std::optional<double>(magnitude),
            .Type = std::move(type)};
}

std::vector<std::string> SplitAliases(std::string_view text) {
    std::vector<std::string> aliases;
    while (true) {
        const size_t bar = text.find('|');
        // On the last piece bar is npos, so substr takes all that is left. Cleaning comes before
        // the exit test so that this piece is not lost; pieces that clean to nothing are skipped.
        if (auto alias = Fields::Clean(text.substr(0, bar))) {
            aliases.push_back(std::move(*alias));
        }
        if (bar == std::string_view::npos) {
            return aliases;
        }
        text.remove_prefix(bar + 1);
    }
}

// A catalogue word followed by a number in a text: where the match starts, and the number's digits.
struct NumberedWord {
    size_t Start = 0;
    // A view into the searched text, valid only as long as that text. FirstNgcOrIc also relies on
    // this to work out where the match ends.
    std::string_view Digits;
};

// The first of the words (any case) followed by at most maxSpaces white space characters and digits.
std::optional<NumberedWord> FindNumberedWord(std::string_view text, std::initializer_list<std::string_view> words,
                                             size_t maxSpaces) {
    // Positions are the outer loop, so the match furthest to the left wins whatever the order of
    // the words: "IC 1805 and NGC 896" gives the IC number although NGC is listed first.
    for (size_t at = 0; at < text.size(); ++at) {
        for (const std::string_view word : words) {
            if (text.size() - at < word.size() || !EqualsIgnoringCase(text.substr(at, word.size()), word)) {
                continue;
            }
            size_t from = at + word.size();
            // The limit is an upper bound, so with 1 both "NGC869" and "NGC 869" match but two
            // spaces do not. Passing npos allows any number.
            for (size_t spaces = 0; spaces < maxSpaces && from < text.size() && CatalogText::IsSpace(text[from]);
                 ++spaces) {
                ++from;
            }
            size_t end = from;
            while (end < text.size() && CatalogText::IsDigit(text[end])) {
                ++end;
            }
            // A word without digits after it does not end the search; the scan goes on with the
            // next word or position.
            if (end > from) {
                return NumberedWord{.Start = at, .Digits = text.substr(from, end - from)};
            }
        }
    }
    return std::nullopt;
}

// The first NGC or IC designation of a text, as written ("NGC 869", "ic1805").
std::optional<std::string> FirstNgcOrIc(std::string_view text) {
    const auto found = FindNumberedWord(text, {"NGC", "IC"}, 1);
    if (!found) {
        return std::nullopt;
    }
    // The digits' offset in the text plus their length. In "NGC 869 and NGC 884" they start at 4
    // and are 3 long, so the result is the first 7 characters, spacing and case unchanged.
    const size_t end = static_cast<size_t>(found->Digits.data() - text.data()) + found->Digits.size();
    return std::string(text.substr(found->Start, end - found->Start));
}

// The number of the first Sharpless designation of a text ("Sharpless 155" gives 155).
std::optional<std::string> SharplessNumber(std::string_view text) {
    const auto found = FindNumberedWord(text, {"Sharpless"}, std::string_view::npos);
    return found ? std::optional<std::string>(found->Digits) : std::nullopt;
}

// A Caldwell name split into its common name and the catalogue reference in closing parentheses, as in
// "The Perseus Double Cluster (NGC 869 and NGC 884)"; without parentheses the whole name is the reference.
std::pair<std::optional<std::string>, std::string> SplitCaldwellName(std::string_view name) {
    // Trailing white space is set aside so that a closing parenthesis followed by blanks still
    // counts as the end of the name.
    std::string_view trimmedEnd = name;
    while (!trimmedEnd.empty() && CatalogText::IsSpace(trimmedEnd.back())) {
        trimmedEnd.remove_suffix(1);
    }
    const size_t open = trimmedEnd.find('(');
    if (trimmedEnd.empty() || trimmedEnd.back() != ')' || open == std::string_view::npos ||
        open + 1 > trimmedEnd.size() - 1) {
        return {std::nullopt, std::string(name)};
    }
    // For "Cave Nebula (Sharpless 155)" the parenthesis opens at 12 in 27 characters, so the
    // reference is the 13 characters from 13 on, "Sharpless 155", and the text before it becomes
    // the common name.
    return {Fields::Clean(trimmedEnd.substr(0, open)),
            std::string(trimmedEnd.substr(open + 1, trimmedEnd.size() - 1 - (open + 1)))};
}

// The growing object list with an index from normalised names to positions, used only while building.
class Builder {
public:
    // Only ever appended to while building, because the index stores positions in it. Removing or
    // reordering entries would make names point at the wrong objects.
    std::vector<DeepSkyObject> Objects;

    // Finds designations and aliases only. Common names are not entered in this index, so two rows
    // are never merged merely because they share one.
    std::optional<size_t> Known(std::string_view name) const {
        const auto found = m_index.find(Fields::Normalise(name));
        return found == m_index.end() ? std::nullopt : std::optional<size_t>(found->second);
    }

    void Add(DeepSkyObject object) {
        const size_t position = Objects.size();
        // A designation takes over its key even if another object held it, while the aliases below
        // only fill free keys. An object is thus always found under its own designation right
        // after it is added.
        m_index[Fields::Normalise(object.Designation)] = position;
        for (const auto& alias : object.Aliases) {
            m_index.emplace(Fields::Normalise(alias), position);
        }
        Objects.push_back(std::move(object));
    }

    void AddAlias(size_t position, const std::string& alias) {
        // The index decides whether the alias is new. A name held by another object stays there,
        // and one this object already has is not listed twice.
        if (m_index.emplace(Fields::Normalise(alias), position).second) {
            Objects[position].Aliases.push_back(alias);
        }
    }

    // Enters a name for an object only when the name is not yet known.
    void EnterIfAbsent(const std::string& name, size_t position) { m_index.emplace(Fields::Normalise(name), position); }

private:
    std::unordered_map<std::string, size_t> m_index;
};

std::unordered_map<std::string, std::string> ReadTypes(const CatalogTables& tables) {
    std::unordered_map<std::string, std::string> types;
    CatalogTable::Open(tables, "ngc-types.csv").ForEachRow([&](const CatalogTable::Row& row) {
        if (auto type = Fields::Clean(row["type"])) {
            // The key is built the same way as in TypeOf, so the two must change together. A
            // repeated id takes the type of its last row.
            types[Fields::Normalise(Fields::Designation(row["id"]))] = std::move(*type);
        }
    });
    return types;
}

std::optional<std::string> TypeOf(const std::unordered_map<std::string, std::string>& types,
                                  const std::string& designation) {
    const auto found = types.find(Fields::Normalise(designation));
    return found == types.end() ? std::nullopt : std::optional<std::string>(found->second);
}

// A row of the NGC/IC and Messier tables, which share their columns.
DeepSkyObject FromNgcRow(const CatalogTable::Row& row, std::string designation, std::vector<std::string> aliases,
                         std::optional<std::string> type) {
    const double major = Fields::Num(row["diameter"]);
    const double axisRatio = Fields::Num(row["axisRatio"]);
    // The ratio is long side to short side, so a diameter of 10 with ratio 2 gives a minor axis of
    // 5. A ratio that is missing or below 1 fails the comparison and leaves the object round.
    const double minor = axisRatio >= 1 ? major / axisRatio : major;
    return Make(std::move(designation), Fields::Clean(row["Common name"]), std::move(aliases),
                Fields::Num(row["alpha"]), Fields::Num(row["delta"]), major, minor, Fields::Num(row["posAngle"]),
                Fields::Num(row["magnitude"]), std::move(type));
}

void AddNgcIc(Builder& builder, const CatalogTables& tables,
              const std::unordered_map<std::string, std::string>& types) {
    CatalogTable::Open(tables, "NGC-IC.csv").ForEachRow([&](const CatalogTable::Row& row) {
        const std::string ngc = Fields::Designation(row["id"]);
        const auto messier = Fields::Clean(row["Messier"]);
        // A Messier number becomes the designation and the NGC or IC name moves to the aliases, so
        // the later tables can find the object under either.
        std::string designation = messier ? Fields::Designation(*messier) : ngc;
        std::vector<std::string> aliases;
        if (messier) {
            aliases.push_back(ngc);
        }
        // The type is looked up by the NGC or IC name even for a Messier object, since the type
        // table is keyed by that table's own ids.
        builder.Add(FromNgcRow(row, std::move(designation), std::move(aliases), TypeOf(types, ngc)));
    });
}

void AddMessier(Builder& builder, const CatalogTables& tables,
                const std::unordered_map<std::string, std::string>& types) {
    CatalogTable::Open(tables, "Messier.csv").ForEachRow([&](const CatalogTable::Row& row) {
        std::string designation = Fields::Designation(row["id"]);
        const auto cleaned = Fields::Clean(row["NGC/IC"]);
        const std::optional<std::string> ngc = cleaned ? std::optional(Fields::Designation(*cleaned)) : std::nullopt;
        // Either name being known means the object came in with the NGC/IC table, so only Messier
        // objects missing there are added.
        if (builder.Known(designation) || (ngc && builder.Known(*ngc))) {
            return;
        }
        std::vector<std::string> aliases;
        if (ngc) {
            aliases.push_back(*ngc);
        }
        builder.Add(
            FromNgcRow(row, std::move(designation), std::move(aliases), ngc ? TypeOf(types, *ngc) : std::nullopt));
    });
}

void AddCaldwell(Builder& builder, const CatalogTables& tables) {
    int number = 0;
    CatalogTable::Open(tables, "caldwell.csv").ForEachRow([&](const CatalogTable::Row& row) {
        // The number is the row's place in the table, counted before any return so that merged
        // rows use one up too. The rows of this table must therefore stay in Caldwell order.
        const std::string caldwell = "C" + std::to_string(++number);
        const std::string& name = row["name"];
        auto [commonName, reference] = SplitCaldwellName(name);
        const auto type = Fields::Clean(row["object_type"]);
        const auto ngc = FirstNgcOrIc(reference);
        // Only the first designation in the reference is followed: "NGC 869 and NGC 884" gives the
        // Caldwell number to NGC 869 alone.
        if (const auto known = ngc ? builder.Known(*ngc) : std::nullopt) {
            // This reference holds only while nothing is added to Objects, as growth may move the
            // elements; the branch returns without adding.
            DeepSkyObject& object = builder.Objects[*known];
            object.Aliases.push_back(caldwell);
            if (!object.CommonName) {
                object.CommonName = commonName;
            }
            if (!object.Type) {
                object.Type = type;
            }
            // If the Caldwell name is already taken, the index keeps its owner, although the alias
            // has been listed on this object.
            builder.EnterIfAbsent(caldwell, *known);
            return;
        }
        std::vector<std::string> aliases;
        // A Sharpless number is stored in the "Sh2-" form, so "Sharpless 155" gives the alias
        // Sh2-155. It goes before an NGC or IC name when the reference has both.
        if (const auto sharpless = SharplessNumber(reference)) {
            aliases.push_back("Sh2-" + *sharpless);
        } else if (ngc) {
            aliases.push_back(Fields::Designation(*ngc));
        }
        const auto [major, minor] = Fields::Dimensions(row["angular_dimensions"]);
        builder.Add(Make(caldwell, commonName ? commonName : Fields::Clean(name), std::move(aliases),
                         Fields::Hms(row["ra"]), Fields::Dms(row["dec"]), major, minor, NaN, NaN, type));
    });
}

// Adds names to objects already in the list and creates none. It runs before the nebula tables so
// that an LBN, LDN or vdB name entered here as an alias makes their row known and prevents a
// second object.
void AddCrossReferences(Builder& builder, const CatalogTables& tables) {
    CatalogTable::Open(tables, "ongc-crossrefs.csv").ForEachRow([&](const CatalogTable::Row& row) {
        const auto known = builder.Known(Fields::Designation(row["id"]));
        if (!known) {
            return;
        }
        for (const auto& alias : SplitAliases(row["aliases"])) {
            builder.AddAlias(*known, alias);
        }
    });
}

void AddNebulae(Builder& builder, const CatalogTables& tables, std::string_view fileName) {
    CatalogTable::Open(tables, fileName).ForEachRow([&](const CatalogTable::Row& row) {
        const auto name = Fields::Clean(row["name"]);
        // A known name drops the whole row, so its size and type do not fill gaps in the existing
        // object. A name repeated within the nebula tables keeps its first row.
        if (!name || builder.Known(*name)) {
            return;
        }
        const auto [major, minor] = Fields::Dimensions(row["angular_dimensions"]);
        builder.Add(Make(*name, std::nullopt, {}, Fields::Hms(row["ra"]), Fields::Dms(row["dec"]), major, minor, NaN,
                         NaN, Fields::Clean(row["object_type"])));
    });
}

void AddExtras(Builder& builder, const CatalogTables& tables) {
    CatalogTable::Open(tables, "ongc-extra.csv").ForEachRow([&](const CatalogTable::Row& row) {
        const auto id = Fields::Clean(row["id"]);
        const auto aliases = SplitAliases(row["aliases"]);
        std::vector<std::string> names;
        if (id) {
            names.push_back(*id);
        }
        names.insert(names.end(), aliases.begin(), aliases.end());
        const auto common = Fields::Clean(row["common"]);
        // The first known name, id before aliases, picks the object that takes the whole row. If
        // only the second of two aliases is known, the id and the first alias become new aliases
        // of that object and no object is added.
        for (const auto& name : names) {
            if (const auto known = builder.Known(name)) {
                for (const auto& other : names) {
                    builder.AddAlias(*known, other);
                }
                DeepSkyObject& object = builder.Objects[*known];
                if (common && !object.CommonName) {
                    object.CommonName = common;
                }
                return;
            }
        }
        // A row without an id can still add names to a known object above, but it has no
        // designation to become an object itself.
        if (!id) {
            return;
        }
        builder.Add(Make(*id, common, aliases, Fields::Num(row["ra"]), Fields::Num(row["dec"]),
                         Fields::Num(row["major"]), Fields::Num(row["minor"]), Fields::Num(row["pa"]), NaN,
                         Fields::Clean(row["type"])));
    });
}

std::vector<NamedStar> LoadNamedStars(const CatalogTables& tables) {
    std::vector<NamedStar> stars;
    CatalogTable::Open(tables, "NamedStars.csv").ForEachRow([&](const CatalogTable::Row& row) {
        auto name = Fields::Clean(row["Common name"]);
        const double ra = Fields::Num(row["alpha"]);
        const double dec = Fields::Num(row["delta"]);
        // A star needs a name and a position to be drawn and labelled; a missing magnitude is
        // accepted and handled in the sort.
        if (!name || std::isnan(ra) || std::isnan(dec)) {
            return;
        }
        stars.push_back(
            {.Name = std::move(*name), .RaDeg = ra, .DecDeg = dec, .Magnitude = Fields::Num(row["magnitude"])});
    });
    // NaN compares false with everything, which would break the ordering std::stable_sort
    // requires, so it is replaced by a number for sorting only. The star itself keeps its NaN
    // magnitude.
    const auto sortKey = [](const NamedStar& star) {
        return std::isnan(star.Magnitude) ? UnknownStarMagnitude : star.Magnitude;
    };
    std::stable_sort(stars.begin(), stars.end(),
                     [&](const NamedStar& a, const NamedStar& b) { return sortKey(a) < sortKey(b); });
    return stars;
}

} // namespace

SkyCatalog SkyCatalog::Build(const CatalogTables& tables) {
    const auto types = ReadTypes(tables);
    Builder builder;
    AddNgcIc(builder, tables, types);
    AddMessier(builder, tables, types);
    AddCaldwell(builder, tables);
    AddCrossReferences(builder, tables);
    for (const std::string_view nebulae : {"lbn_nebulae.csv", "ldn_nebulae.csv", "vdb_nebulae.csv"}) {
        AddNebulae(builder, tables, nebulae);
    }
    AddExtras(builder, tables);
    // The builder's index is not passed on. The constructor makes its own, which includes common
    // names and gives a shared name to the earlier object, so the order of the steps above still
    // matters there.
    return SkyCatalog(std::move(builder.Objects), LoadNamedStars(tables));
}

} // namespace halvorn
