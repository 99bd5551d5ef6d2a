#pragma once

#include <nlohmann/json.hpp>

#include <string>

class QObject;

namespace halvorn::app {

// The program's file and folder dialogs as the UI probe shows and answers them, so that scripts never click inside
// a dialog: each named dialog of the windows with its title, whether it is open, its folder and its file types; a
// request line "dialog-accept" followed by one line per path answers the open dialog as if the user had chosen
// those paths, a line "dialog-reject" cancels it.
class DialogProbe {
public:
    // Whether the object is one of the program's file or folder dialogs (the kit's FileChooser).
    static bool IsFileDialog(const QObject& object);
    // Every named dialog of the program's windows: name, title, visible, folder (a local path), nameFilters.
    static nlohmann::ordered_json List();
    // Carries out the request's dialog lines; a request without them changes nothing. The open dialog is the
    // visible one (the first, should several be).
    static void Answer(const std::string& request);
};

} // namespace halvorn::app
