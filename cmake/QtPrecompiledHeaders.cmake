# A Qt source of the program spends about a third of its compile time reading the same Qt and standard headers:
# they are precompiled once per target. The precompiled headers come ahead of a source's own includes, and Qt's emit
# keyword would then rewrite the member of that name oneTBB declares: sources that include oneTBB, or that turn the
# keyword off, keep their own include order.
set(HALVORN_QT_PRECOMPILED_HEADERS
    <QObject> <QString> <QStringList> <QVariant> <QVariantList> <QVariantMap> <QImage> <QPointer>
    <functional> <memory> <optional> <string> <vector> <filesystem>)

function(halvorn_precompile_qt_headers target)
    target_precompile_headers(${target} PRIVATE ${HALVORN_QT_PRECOMPILED_HEADERS})
    halvorn_keep_include_order(${target})
endfunction()

# Marks the sources of the target that keep their own include order (above).
function(halvorn_keep_include_order target)
    get_target_property(sources ${target} SOURCES)
    get_target_property(sourceDir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
        if(NOT source MATCHES "\\.cpp$")
            continue()
        endif()
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${sourceDir})
        if(NOT EXISTS ${source})
            continue() # generated at build time, by Qt's own tools
        endif()
        get_source_file_property(definitions ${source} COMPILE_DEFINITIONS)
        file(STRINGS ${source} oneTbb REGEX "#include <(tbb|oneapi)/")
        if(oneTbb OR definitions MATCHES "QT_NO_EMIT")
            set_source_files_properties(${source} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        endif()
    endforeach()
endfunction()
