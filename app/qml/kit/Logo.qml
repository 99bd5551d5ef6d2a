import QtQuick
import Veldrin

// The program's picture: it fills its box keeping its shape (what overflows is cut off), aligned to the top. Night
// vision shows nothing here.
Image {
    source: "qrc:/Veldrin/assets/logo.jpg"
    fillMode: Image.PreserveAspectCrop
    verticalAlignment: Image.AlignTop
    opacity: Theme.Night ? 0 : 1
}
