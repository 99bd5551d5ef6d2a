# The catalogue tables are generated at build time from the files of Debian's kstars-data and stellarium-data that
# scripts/install-deps unpacks into HALVORN_SKY_DATA, and compiled into halvorn_catalog as one generated source.
# The notices of those sources are copied beside the programs.
# scripts/install-deps reads the folder from the same environment variable.
if(DEFINED ENV{HALVORN_SKY_DATA})
    set(skyDataDefault $ENV{HALVORN_SKY_DATA})
else()
    set(skyDataDefault /var/cache/halvorn-sky)
endif()
set(HALVORN_SKY_DATA ${skyDataDefault} CACHE PATH "Folder of the sky data unpacked by scripts/install-deps")

set(kstarsData ${HALVORN_SKY_DATA}/kstars-data)
set(stellariumData ${HALVORN_SKY_DATA}/stellarium-data)
set(stellariumShare ${stellariumData}/usr/share/stellarium)
set(skyDataInputs
    ${kstarsData}/usr/share/kstars/OpenNGC.kscat
    ${kstarsData}/usr/share/kstars/cbounds.dat
    ${stellariumShare}/nebulae/default/catalog.dat
    ${stellariumShare}/nebulae/default/names.dat
    ${stellariumShare}/skycultures/western/constellationship.fab
    ${stellariumShare}/skycultures/western/constellation_names.eng.fab
    ${stellariumShare}/skycultures/western/star_names.fab
    ${stellariumShare}/stars/default/stars_0_0v0_8.cat
    ${stellariumShare}/stars/default/stars_1_0v0_8.cat
    ${stellariumShare}/stars/default/stars_2_0v0_8.cat)
set(skyCopyrights
    ${kstarsData}/usr/share/doc/kstars-data/copyright
    ${stellariumData}/usr/share/doc/stellarium-data/copyright)
foreach(input IN LISTS skyDataInputs skyCopyrights)
    if(NOT EXISTS ${input})
        message(FATAL_ERROR "The sky catalogue's source ${input} is missing: run scripts/install-deps (it unpacks "
            "Debian's kstars-data and stellarium-data into ${HALVORN_SKY_DATA}).")
    endif()
endforeach()

set(tablesDir ${CMAKE_CURRENT_BINARY_DIR}/catalog/tables)
set(tablesSource ${CMAKE_CURRENT_BINARY_DIR}/catalog/EmbeddedTables.cpp)
set(tableNames ngc-types.csv NGC-IC.csv Messier.csv caldwell.csv ongc-crossrefs.csv lbn_nebulae.csv
    ldn_nebulae.csv vdb_nebulae.csv ongc-extra.csv NamedStars.csv constellations.csv sources.csv)
list(TRANSFORM tableNames PREPEND ${tablesDir}/ OUTPUT_VARIABLE tableFiles)
file(GLOB generatorSources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/scripts/skytables/*.py)
add_custom_command(
    OUTPUT ${tablesSource}
    BYPRODUCTS ${tableFiles}
    COMMAND ${HALVORN_PYTHON} ${CMAKE_SOURCE_DIR}/scripts/generate-sky-tables
        --kstars ${kstarsData}/usr/share/kstars --stellarium ${stellariumShare}
        --out-dir ${tablesDir} --source ${tablesSource}
    DEPENDS ${CMAKE_SOURCE_DIR}/scripts/generate-sky-tables ${generatorSources} ${skyDataInputs}
    COMMENT "Generating the sky catalogue tables"
    VERBATIM)
target_sources(halvorn_catalog PRIVATE ${tablesSource})

# The programs' folders (the app's and hvtool's) get NOTICES.md and the packages' copyright files.
set(programDirs ${CMAKE_BINARY_DIR}/tools/hvtool)
if(HALVORN_BUILD_APP)
    list(APPEND programDirs ${CMAKE_BINARY_DIR}/app)
endif()
set(noticeFiles "")
foreach(programDir IN LISTS programDirs)
    add_custom_command(
        OUTPUT ${programDir}/NOTICES.md ${programDir}/notices/kstars-data.copyright
            ${programDir}/notices/stellarium-data.copyright
        COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/NOTICES.md ${programDir}/NOTICES.md
        COMMAND ${CMAKE_COMMAND} -E copy ${kstarsData}/usr/share/doc/kstars-data/copyright
            ${programDir}/notices/kstars-data.copyright
        COMMAND ${CMAKE_COMMAND} -E copy ${stellariumData}/usr/share/doc/stellarium-data/copyright
            ${programDir}/notices/stellarium-data.copyright
        DEPENDS ${CMAKE_SOURCE_DIR}/NOTICES.md ${skyCopyrights}
        VERBATIM)
    list(APPEND noticeFiles ${programDir}/NOTICES.md)
endforeach()
add_custom_target(halvorn_catalog_notices DEPENDS ${noticeFiles})
add_dependencies(halvorn_catalog halvorn_catalog_notices)

# The generator's own tests, on small stand-ins for the packages' files that they write.
add_test(NAME catalog.TablesGenerator
    COMMAND ${HALVORN_PYTHON} -B -W error -m unittest discover -s ${CMAKE_SOURCE_DIR}/tests/catalog-tables)
set_tests_properties(catalog.TablesGenerator PROPERTIES LABELS engine
    ENVIRONMENT "PYTHONPATH=${CMAKE_SOURCE_DIR}/scripts:${CMAKE_SOURCE_DIR}/tests/catalog-tables")
