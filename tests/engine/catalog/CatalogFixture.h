/*
 * Supplies small catalogue texts and wraps them as the lookup function from which catalogue code
 * reads its tables. A test can take the map, replace or erase a table, and pass the result on to
 * get a source with that one change. The rows depend on one another across tables through names,
 * aliases and positions, so a change to one row can alter what another is there to show. The order
 * of the Caldwell rows carries meaning too.
 */
#pragma once

#include "catalog/CatalogTable.h"

#include <map>
#include <memory>
#include <string>

namespace halvorn::testing {

// Small catalogue tables with the real columns, holding the cases the merge must get right: a Messier number in
// the NGC/IC table, a Messier row for an object already known, Caldwell rows naming known and unknown objects,
// cross-references that make LBN 622 a name of IC 63, nebula rows, and OpenNGC extras joining known objects.
inline std::map<std::string, std::string> FixtureTableTexts() {
    std::map<std::string, std::string> tables;
    // The ids are zero-padded and unspaced, so a reader must normalise them before they match the
    // names in other tables: NGC0224 stands for NGC 224.
    tables["ngc-types.csv"] = "id,type\n"
                              "NGC0224,G\n"
                              "NGC0869,OCl\n"
                              "NGC7000,HII\n"
                              "IC0063,RfN\n"
                              "IC1805,Cl+N\n"
                              "NGC6960,SNR\n"
                              "NGC6888,EmN\n"
                              "IC5070,HII\n";
    // Besides good rows, this holds a quoted name with a comma, a blank line, empty magnitudes and
    // sizes, and NGC4000, whose alpha isn't a number.
    tables["NGC-IC.csv"] = "id,alpha,delta,magnitude,diameter,axisRatio,posAngle,Common name,PGC,PGC2,Messier\n"
                           "NGC0224,10.6847,41.269,3.44,190,3.1,35,Andromeda Galaxy,2557,,M031\n"
                           "NGC0869,34.75,57.13,5.3,18,1,,\"Double Cluster, h Persei\",,,\n"
                           "NGC7000,314.75,44.3,4,120,1.2,,North America Nebula,,,\n"
                           "\n"
                           "IC0063,14.77,60.9,,10,2,,,,,\n"
                           "IC1805,38.2,61.45,6.5,20,,,Heart Nebula,,,\n"
                           "NGC6960,311.4,30.7,7,70,,,,,,\n"
                           "NGC6888,303.03,38.35,7.4,18,1.5,,Crescent Nebula,,,\n"
                           "IC5070,312.75,44.37,8,60,1.2,,Pelican Nebula,,,\n"
                           "NGC4000,not a number,12,,,,,,,,\n";
    // M031 points back to NGC0224 with slightly different values and another common name, so the
    // two sources can be told apart. M045 names no NGC/IC object and has to stand by itself.
    tables["Messier.csv"] = "id,alpha,delta,magnitude,diameter,axisRatio,posAngle,Common name,NGC/IC,PGC\n"
                            "M031,10.68,41.27,3.4,190,3,35,Great Andromeda,NGC0224,\n"
                            "M045,56.75,24.12,1.6,110,,,Pleiades,,\n";
    // There is no number column, so a row's place in the table is its Caldwell number. The other
    // catalogue's name appears inside the first column, sometimes in brackets.
    std::string caldwell = "name,angular_dimensions,ra,dec,constellation,object_type\n"
                           "NGC 188,15 arcmin,00h47m,+85°16',Cepheus,Open cluster\n"
                           "Cave Nebula (Sharpless 155),50 arcmin x 30 arcmin,22h57m,+62°31',Cepheus,HII region\n"
                           "North America Nebula (NGC 7000),120 arcmin,20h59m,+44°20',Cygnus,Emission nebula\n"
                           "Veil Nebula (NGC 6960),70 arcmin,20h45m,+30°43',Cygnus,Supernova remnant\n";
    // Nine fillers follow the four rows above, which puts the Double Cluster on row 14, as its own
    // text says. Adding a row before it without dropping a filler would shift that number.
    for (int row = 5; row <= 13; ++row) {
        caldwell += "Filler " + std::to_string(row) + ",,,,,\n";
    }
    caldwell += "The Perseus Double Cluster (Caldwell 14),60 arcmin,02h20m,+57°08',Perseus,Open cluster\n";
    tables["caldwell.csv"] = caldwell;
    // The trailing bar leaves an empty alias after Sh2-185, and NGC9999 has no row in the NGC/IC
    // table above.
    tables["ongc-crossrefs.csv"] = "id,aliases\n"
                                   "IC0063,LBN 622|Sh2-185|\n"
                                   "NGC9999,Nothing 1\n";
    // LBN 622 is already an alias of IC0063 through the cross-references. LBN 1 writes its
    // declination with the typographic minus.
    tables["lbn_nebulae.csv"] = "name,angular_dimensions,ra,dec,constellation,object_type\n"
                                "LBN 622,10 arcmin,00h59m,+60°53',Cassiopeia,Bright nebula\n"
                                "LBN 1,23.5 arcmin x 6.8 arcmin,05h16m,−07°43',Orion,Bright nebula\n";
    tables["ldn_nebulae.csv"] = "name,angular_dimensions,ra,dec,constellation,object_type\n"
                                "LDN 1622,10 arcmin,05h54m,+01°46',Orion,Dark nebula\n";
    tables["vdb_nebulae.csv"] = "name,angular_dimensions,ra,dec,constellation,object_type\n"
                                "VdB 1,5 arcmin,00h11m,+58°46',Cassiopeia,Reflection nebula\n";
    // Three rows meet objects from other tables: Sh2-155 is the Caldwell Cave Nebula, Mel 22
    // carries the alias M45, and Sh2-185 is an alias of IC0063 but with a size of 200 instead of
    // 10.
    tables["ongc-extra.csv"] = "id,type,ra,dec,major,minor,pa,common,aliases\n"
                               "Barnard 33,DrkN,85.24,-2.46,6,4,,Horsehead Nebula,\n"
                               "Sh2-155,HII,344.0,62.6,50,30,,Cave,Cave Nebula West\n"
                               "Mel 22,OCl,56.75,24.12,110,,,Seven Sisters,M45\n"
                               "Sh2-142,HII,338.0,58.0,60,40,30,Wizard,\n"
                               "Sh2-185,HII,14.0,60.9,200,,,Ghost of Cassiopeia,\n"
                               "Sh2-170,HII,0.5,60.0,15,,,Little Rosette,\n";
    // Rows 4 to 6 lack a name, a magnitude and a readable position in turn. Row 7 has the same
    // magnitude as Deneb, 1.25, so ordering by brightness meets a tie.
    tables["NamedStars.csv"] = "id,alpha,delta,magnitude,Spectral type,HD,HIP,Common name\n"
                               "1,279.23,38.78,0.03,A0V,172167,91262,Vega\n"
                               "2,310.36,45.28,1.25,A2Ia,197345,102098,Deneb\n"
                               "3,101.29,-16.72,-1.46,A1V,48915,32349,Sirius\n"
                               "4,10,10,2,,,,\n"
                               "5,20,20,,,,,Nameless magnitude\n"
                               "6,x,20,1,,,,Bad position\n"
                               "7,30,30,1.25,,,,Twin of Deneb\n";
    // The bar separates two polylines that share the vertex 305.56,40.26.
    tables["constellations.csv"] = "abbr;name;lines\n"
                                   "Cyg;Cygnus;310.36,45.28 305.56,40.26 296.24,45.13|292.68,27.96 305.56,40.26\n";
    return tables;
}

// The tables above as a catalogue source; the texts live as long as the returned source.
inline CatalogTables FixtureTables(std::map<std::string, std::string> texts = FixtureTableTexts()) {
    // Copies of the returned function share this one map, and it is const, so the views handed out
    // keep pointing at unchanged text while a copy remains.
    auto owned = std::make_shared<const std::map<std::string, std::string>>(std::move(texts));
    return [owned](std::string_view name) -> std::optional<std::string_view> {
        // The map's default comparison takes no string_view, so the name is turned into a string
        // for the lookup.
        const auto found = owned->find(std::string(name));
        if (found == owned->end()) {
            return std::nullopt;
        }
        return std::string_view(found->second);
    };
}

} // namespace halvorn::testing
