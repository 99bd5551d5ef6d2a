# Runs CheckAreaDirection.cmake over small trees written below WORK_DIR with the READMEs of SOURCE_ROOT: a tree whose
# includes all go downwards must pass, and each case below plants one wrong include (or folder, or README line) in
# it and must fail, naming the planted file.
cmake_policy(VERSION 3.25)
set(check ${CMAKE_CURRENT_LIST_DIR}/CheckAreaDirection.cmake)

# A tree with an include between every neighbouring pair the order allows.
function(write_sound_tree root)
    file(REMOVE_RECURSE ${root})
    file(COPY ${SOURCE_ROOT}/engine/README.md DESTINATION ${root}/engine)
    file(COPY ${SOURCE_ROOT}/app/README.md DESTINATION ${root}/app)
    file(COPY ${SOURCE_ROOT}/app/viewmodels/README.md DESTINATION ${root}/app/viewmodels)
    file(WRITE ${root}/engine/common/Text.h "#pragma once\n")
    file(WRITE ${root}/engine/pictures/Reader.cpp "#include \"pictures/Reader.h\"\n#include \"common/Text.h\"\n")
    file(WRITE ${root}/gpu/Device.cpp "#include \"gpu/Device.h\"\n#include \"registration/Transform.h\"\n#include \"kernels/DeviceTypes.h\"\n")
    file(WRITE ${root}/engine/stacking/Stacker.cpp "#include \"gpu/Device.h\"\n#include \"registration/Transform.h\"\n")
    file(WRITE ${root}/stores/Store.cpp "#include \"workflow/FrameScan.h\"\n#include \"gpu/Device.h\"\n")
    file(WRITE ${root}/app/settings/Settings.cpp "#include \"stores/Store.h\"\n")
    file(WRITE ${root}/app/services/Service.cpp "#include \"settings/Settings.h\"\n")
    file(WRITE ${root}/app/decoders/Decoder.cpp "#include \"services/Service.h\"\n#include \"pictures/Reader.h\"\n")
    file(WRITE ${root}/app/export/Writer.cpp "#include \"stores/Store.h\"\n")
    file(WRITE ${root}/app/viewmodels/common/Plumbing.h "#pragma once\n")
    file(WRITE ${root}/app/viewmodels/records/Row.h "#include \"viewmodels/common/Plumbing.h\"\n")
    file(WRITE ${root}/app/viewmodels/stack/Model.cpp
        "#include \"decoders/Decoder.h\"\n#include \"export/Writer.h\"\n#include \"viewmodels/records/Row.h\"\n")
    file(WRITE ${root}/app/viewmodels/rail/Panel.cpp "#include \"viewmodels/stack/Model.h\"\n")
    file(WRITE ${root}/app/window/View.cpp "#include \"viewmodels/rail/Panel.h\"\n")
    file(WRITE ${root}/app/main/main.cpp "#include \"window/View.h\"\n#include \"stacking/Stacker.h\"\n")
    file(WRITE ${root}/app/qml/Main.qml "import QtQuick\n")
endfunction()

function(run_check root result output)
    execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_ROOT=${root} -P ${check}
        RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(${result} ${code} PARENT_SCOPE)
    # CMake wraps a long message at spaces: the words are compared, not the line breaks.
    string(REGEX REPLACE "[ \t\r\n]+" " " text "${out}${err}")
    set(${output} "${text}" PARENT_SCOPE)
endfunction()

set(failures "")
set(root ${WORK_DIR}/sound)
write_sound_tree(${root})
run_check(${root} code text)
if(NOT code EQUAL 0)
    list(APPEND failures "the sound tree fails:\n${text}")
endif()

# Each case: a name, the file planted (below the tree), its text, and what the check must say.
set(cases
    "area uses a higher area|engine/common/Fold.h|#include \"pictures/Reader.h\"|common may not use pictures"
    "area uses a lower area its line leaves out|engine/install/Fetch.cpp|#include \"measure/Stars.h\"|install may not use measure"
    "gpu uses the stacker above it|gpu/Upward.cpp|#include \"stacking/Stacker.h\"|gpu may not use stacking"
    "engine uses the stores|engine/workflow/Scan.cpp|#include \"stores/Store.h\"|the engine may not use the program's stores"
    "gpu uses a view model|gpu/Model.h|  #  include \"viewmodels/panel/Model.h\"|the engine may not use the program's viewmodels"
    "stores use the settings|stores/Upward.h|#include \"settings/Settings.h\"|stores may not use settings"
    "a service uses a view model|app/services/Upward.cpp|#include \"viewmodels/panel/Model.h\"|services may not use viewmodels"
    "a decoder uses its neighbour on one level|app/decoders/Side.cpp|#include \"export/Writer.h\"|decoders may not use export"
    "the window uses the composition root|app/window/deep/Upward.cpp|#include \"main/App.h\"|window may not use main"
    "an engine folder without a line|engine/newarea/File.cpp|#include \"common/Text.h\"|engine/newarea: no line"
    "an app folder without a place|app/newlayer/File.cpp|#include \"stores/Store.h\"|app/newlayer: no place"
    "code beside the layers' folders|app/main.cpp|#include \"main/Program.h\"|app/main.cpp: outside the layers"
    "the stack card uses the rail above it|app/viewmodels/stack/Upward.cpp|#include \"viewmodels/rail/Panel.h\"|viewmodels/stack may not use viewmodels/rail"
    "a record uses a panel|app/viewmodels/records/Upward.h|  #  include \"viewmodels/stack/Model.h\"|viewmodels/records may not use viewmodels/stack"
    "plumbing uses a record on the level above|app/viewmodels/common/Upward.h|#include \"viewmodels/records/Row.h\"|viewmodels/common may not use viewmodels/records"
    "a panel uses its neighbour on one level|app/viewmodels/rail/Side.cpp|#include \"viewmodels/frames/List.h\"|viewmodels/rail may not use viewmodels/frames"
    "a panel uses a folder without a place|app/viewmodels/stack/Elsewhere.cpp|#include \"viewmodels/nowhere/Thing.h\"|viewmodels/nowhere has no place"
    "a view model folder without a place|app/viewmodels/newpanel/File.cpp|#include \"viewmodels/common/Plumbing.h\"|app/viewmodels/newpanel: no place"
    "code beside the view models' folders|app/viewmodels/Loose.cpp|#include \"viewmodels/common/Plumbing.h\"|app/viewmodels/Loose.cpp: outside the panels' folders")
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 name)
    list(GET case 1 planted)
    list(GET case 2 line)
    list(GET case 3 expected)
    write_sound_tree(${root})
    file(WRITE ${root}/${planted} "${line}\n")
    run_check(${root} code text)
    string(FIND "${text}" "${expected}" at)
    if(code EQUAL 0 OR at EQUAL -1)
        list(APPEND failures "${name}: expected a failure saying \"${expected}\", got ${code}:\n${text}")
    elseif(NOT planted MATCHES "^app/(newlayer|main.cpp|viewmodels/newpanel|viewmodels/Loose.cpp)|^engine/newarea")
        string(FIND "${text}" "${planted}" at)
        if(at EQUAL -1)
            list(APPEND failures "${name}: the failure does not name ${planted}:\n${text}")
        endif()
    endif()
endforeach()

# READMEs whose order is unsound fail before any include is read.
set(readmeCases
    "engine/README.md|Uses: nothing.|Uses: pictures.|common uses pictures, which is not listed before it"
    "engine/README.md|Uses: nothing.|Uses: nowhere.|common uses nowhere, which has no line"
    "app/README.md|Layers: |Order: |no line \"Layers:"
    "app/viewmodels/README.md|Panels: |Order: |no line \"Panels:"
    "app/viewmodels/README.md|common < records <|common < records < common <|common has two places")
foreach(case IN LISTS readmeCases)
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 readme)
    list(GET case 1 from)
    list(GET case 2 to)
    list(GET case 3 expected)
    write_sound_tree(${root})
    file(READ ${root}/${readme} content)
    string(FIND "${content}" "${from}" at)
    if(at EQUAL -1)
        list(APPEND failures "${readme} no longer holds \"${from}\": this case tests nothing")
        continue()
    endif()
    string(SUBSTRING "${content}" 0 ${at} head)
    string(LENGTH "${from}" length)
    math(EXPR rest "${at} + ${length}")
    string(SUBSTRING "${content}" ${rest} -1 tail)
    file(WRITE ${root}/${readme} "${head}${to}${tail}")
    run_check(${root} code text)
    string(FIND "${text}" "${expected}" at)
    if(code EQUAL 0 OR at EQUAL -1)
        list(APPEND failures "${readme} with \"${to}\": expected a failure saying \"${expected}\", got ${code}:\n${text}")
    endif()
endforeach()
file(REMOVE_RECURSE ${root})

if(failures)
    list(JOIN failures "\n" text)
    message(FATAL_ERROR "The layering check missed:\n${text}")
endif()
message(STATUS "the layering check finds every planted upward include")
