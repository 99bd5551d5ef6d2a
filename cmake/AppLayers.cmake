# One order line of a README, "<Word>: a < b, c < d.", from the lowest level up, names of one level joined by ", "
# (they may not use each other); the line may run on over the next lines. Sets <listVar> (lowest first) and
# <levelPrefix><name> (0 for the lowest level); <listVar> stays empty without the line.
function(halvorn_read_order readme word listVar levelPrefix)
    file(READ ${readme} content)
    set(names "")
    if(NOT content MATCHES "(^|\n)${word}: ([a-z, <\n]+)\\.")
        set(${listVar} "" PARENT_SCOPE)
        return()
    endif()
    string(REPLACE "\n" " " line "${CMAKE_MATCH_2}")
    string(REGEX REPLACE " +" " " line "${line}")
    string(REPLACE " < " ";" levels "${line}")
    set(level 0)
    foreach(group IN LISTS levels)
        string(REPLACE ", " ";" group "${group}")
        foreach(name IN LISTS group)
            list(APPEND names ${name})
            set(${levelPrefix}${name} ${level} PARENT_SCOPE)
        endforeach()
        math(EXPR level "${level} + 1")
    endforeach()
    set(${listVar} "${names}" PARENT_SCOPE)
endfunction()

# The program's layers in their order, read from app/README.md: one line "Layers: a < b, c < d." from the lowest
# layer up. Sets HALVORN_APP_LAYERS (lowest first) and HALVORN_APP_LEVEL_<layer> (0 for the lowest level);
# HALVORN_APP_LAYERS stays empty without the line.
macro(halvorn_read_app_layers readme)
    halvorn_read_order(${readme} Layers HALVORN_APP_LAYERS HALVORN_APP_LEVEL_)
endmacro()

# The view models' folders in their order, read from app/viewmodels/README.md: one line "Panels: a < b, c < d.".
# Sets HALVORN_PANELS (lowest first) and HALVORN_PANEL_LEVEL_<folder>; HALVORN_PANELS stays empty without the line.
macro(halvorn_read_panel_order readme)
    halvorn_read_order(${readme} Panels HALVORN_PANELS HALVORN_PANEL_LEVEL_)
endmacro()
