import Veldrin

// A small capital heading ("label").
VText {
    kind: "label"
}
